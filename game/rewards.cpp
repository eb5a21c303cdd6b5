#include "game/rewards.h"

#include <string>
#include <utility>

#include "game/core_level.h"
#include "game/core_panel.h"
#include "platform/core/engine.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/events/ad.h"

using VoxEvents::Ad;

void Rewards::start() {
    Ad::RewardedVideo::Success.Add(this, &Rewards::SuccessRewardVideo);
    Ad::RewardedVideo::Closed.Add(this, &Rewards::_closeReward);
}

void Rewards::on_destroy() {
    // Entries are matched by this object, so one that never registered removes nothing.
    Ad::RewardedVideo::Success.Remove(this, &Rewards::SuccessRewardVideo);
    Ad::RewardedVideo::Closed.Remove(this, &Rewards::_closeReward);
}

void Rewards::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(_cLevel);
    remap.remap(_cPanel);
}

void Rewards::SuccessRewardVideo(std::int32_t) { _isSuccess = true; }

void Rewards::_closeReward() {
    if (!_cLevel) return;  // no level has ended by a fall: nothing to continue
    start_routine(decide_continue());
}

platform::Routine Rewards::decide_continue() {
    // The success event may arrive just after the close; give it a moment.
    float t = 0;
    for (;;) {
        t += engine().time().delta_time;
        if (t >= 0.2f) break;
        co_await platform::next_frame();
    }
    if (!_cLevel) co_return;  // the level went away meanwhile
    // One video, one decision: a later video closed early must not continue on this one's success.
    if (std::exchange(_isSuccess, false)) {
        _cLevel->level_start();
        _closeRewardVideo();
    } else {
        Statlane::EventManager::LogEvent("LogDeadOnLevel(progress:" + std::to_string(_cLevel->_progressInt) +
                                         ";_" + _cLevel->name() + ")");
        _closeRewardVideo();
        if (_cPanel) _cPanel->_endGame();
    }
}

void Rewards::_closeRewardVideo() {
    transform().set_local_scale(platform::Vec3(0, 0, 0));
    if (_cPanel) _cPanel->_endGame();
}
