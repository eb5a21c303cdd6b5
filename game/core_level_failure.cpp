// A fall: the extra life that puts the object back on a recent respawn point, the slow-down that
// ends the run, and the continue from the last checkpoint passed.
#include <string>

#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/rewards.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "sdk/analytics/event_manager.h"

using platform::Vec3;

void core_level::UseExtraLife() {
    if (_player) _player->set_pitch(1);
    start_routine(Restart());
}

platform::Routine core_level::Restart() {
    hide_jump_arc();
    _inGame = false;
    _onGround = false;
    _setPosCam = true;
    if (!_userTrans || lostPos.size() < 2 || lostSide.size() < 2) co_return;

    // The second-to-last point: the last one may lie just before the place of the fall.
    const std::size_t at = lostPos.size() - 2;
    _userTrans->set_position(lostPos[at]);
    _side = lostSide[at];
    const Vec3 p = _userTrans->local_position();
    _UserFrom = _side ? p.x : p.z;
    _UserTo = _UserFrom + static_cast<float>(_lenghtForward);
    _userTrans->set_local_euler_angles(_side ? Vec3(0, 0, 0) : Vec3(0, -90, 0));

    if (auto* body = user_body()) {
        body->set_kinematic(true);
        body->set_use_gravity(false);
    }
    if (core_panel::Instance) core_panel::Instance->close_end_panel();
    if (auto* body = user_body()) {
        body->set_kinematic(false);
        body->set_use_gravity(true);
        body->set_velocity(Vec3(0));
    }
    // The song keeps its place and goes on with the next tap.
    if (_player) _player->pause();
    _FirstClick = true;

    co_await platform::wait_seconds(0.2);
    _inGame = true;
    _onGround = true;
    hasExtraLife = false;
    show_progress_display();
    start_routine(CreateEffect(spawnEffect, _userTrans, EFFECT_DELAY));
    co_await platform::next_frame();
}

platform::Routine core_level::_pitchDown() {
    hide_jump_arc();
    _inGame = false;
    _onGround = false;
    _setPosCam = false;
    co_await platform::wait_seconds(0.1);
    for (int i = 0; i < 20; ++i) {
        if (_player) _player->set_pitch(1.0f - static_cast<float>(i + 1) / 20.0f);
        co_await platform::wait_seconds(0.015);
    }
    if (_player) _player->pause();
    if (_rewards) {
        _rewards->_cLevel = this;
        _rewards->_isSuccess = false;  // only a video shown for this end of run buys its continue
    }
    if (auto* body = user_body()) {
        body->set_kinematic(true);
        body->set_use_gravity(false);
    }
    Statlane::EventManager::LogEvent("LogDeadOnLevel(progress:" + std::to_string(_progressInt) + ";_" +
                                     name() + ")");
    if (core_panel::Instance) core_panel::Instance->_endGame();
    co_await platform::next_frame();
}

void core_level::_goToChechPoint() {
    if (!_userTrans) return;
    _userTrans->set_local_position(_stateCP._checkPoint_position);
    _currentTimeMoved = _TimeInGame;
    const Vec3 p = _userTrans->local_position();
    _UserFrom = _side ? p.x : p.z;
    _UserTo = _UserFrom + static_cast<float>(_lenghtForward);
    SetPositionUser();
    SetProgress();
    // Stopping the player and giving it its clip again (later in the preparation) rewinds it; the
    // preparation sets this time once more after that.
    if (_player) _player->set_time(_stateCP._timePlayerCheckPoint);
    _inGame = true;
    _onGround = true;
    restart_clock();
    _setPosCam = true;
    _side = _stateCP._side;
    _stateCP._isGoToCheckPoint = false;
}
