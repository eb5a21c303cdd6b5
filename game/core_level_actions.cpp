// The tap action, the jump, the slide of displaced tiles, the per-tile lookahead and the win.
#include <cmath>

#include "frontend/alert_panel.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/state_ground.h"
#include "game/track_layout.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody.h"
#include "sdk/analytics/event_manager.h"

using platform::Vec3;

namespace {

// The tile's visible piece (the template tile's one child), or null.
platform::GameObject* piece_of(platform::GameObject* tile) {
    if (!tile || tile->children().empty()) return nullptr;
    return tile->children().front().get();
}

// Fast at first, slowing toward the end.
float ease_sqrt(float t, float d) { return std::clamp(std::sqrt(d > 0 ? t / d : 1.0f), 0.0f, 1.0f); }

}  // namespace

// The tile code under the object decides what a tap does. An index outside the path, negative or
// past the end, counts as a plain tile, so the tap changes `_side` and nothing is read out of
// range. Turn and assembling tiles always change `_side`, while the finish tile ignores the tap.
platform::Routine core_level::_getState() {
    if (!_userTrans) co_return;
    const int cg = tile_under(_userTrans->local_position());
    const int count = static_cast<int>(_stateEffects.size());
    // Beyond the path there is nothing but a turn off it.
    const std::int32_t code = cg >= 0 && cg < count ? _stateEffects[cg] : tile_code::plain;
    switch (code) {
        case tile_code::plain:
            // A tap one tile late still jumps: with a jump tile at 5, a tap on plain tile 6 starts
            // the jump instead of a turn. The test is on `cg - 1`, so it also holds just past the
            // end, where `cg` equals `count` and the last entry is still readable.
            if (cg >= 1 && cg - 1 < count && _stateEffects[cg - 1] == tile_code::jump)
                start_routine(jump());  // a late jump
            else
                _side = !_side;
            break;
        case tile_code::turn:
        case tile_code::assembling:
            _side = !_side;
            break;
        case tile_code::jump:
            // The jump runs as its own routine and is not awaited, so this one ends after a frame
            // while the object is still in the air.
            start_routine(jump());
            break;
        case tile_code::slide:
            co_await slide(cg);
            co_return;
        default:  // the finish tile
            co_return;
    }
    co_await platform::next_frame();
}

// Moves the two tiles after `from_tile` to their `_posTo`, one after the other, each over two time
// steps. The second starts only when the first has arrived, and a missing tile, piece or
// `state_ground` ends the whole slide.
platform::Routine core_level::slide(int from_tile) {
    const float d = 2 * _timeStep;
    for (int i = 1; i <= 2; ++i) {
        const int k = from_tile + i;
        if (k >= static_cast<int>(_groundEffects.size())) co_return;
        platform::Ref<platform::GameObject> tile = _groundEffects[k];
        auto* piece = piece_of(tile.get());
        auto* ground = piece ? piece->get_component<state_ground>() : nullptr;
        if (!tile || !ground) co_return;
        const Vec3 from = tile->transform().local_position();
        const Vec3 to = ground->_posTo;
        float t = 0;
        do {
            // The tile may have been destroyed during the wait, so it is tested again before each
            // use.
            if (!tile) co_return;
            t += engine().time().delta_time;
            // The square root puts the tile halfway after a quarter of the time: t/d of 0.25 gives
            // 0.5. The last frame usually passes `d`, and the clamp to 1 then stops the tile at
            // its target. With `d` at 0 a single pass places it there.
            tile->transform().set_local_position(from + (to - from) * ease_sqrt(t, d));
            co_await platform::next_frame();
        } while (t < d);
    }
}

// Raises the object by 0.5 over two time steps and lowers it again over two more, at an even speed
// each way.
platform::Routine core_level::jump() {
    if (!_userTrans) co_return;
    const float d = 2 * _timeStep;
    const float y0 = _userTrans->local_position().y;
    const float y1 = y0 + 0.5f;
    auto set_height = [this](float y) {
        if (!_userTrans) return;
        // The position is read anew on each call and only y is replaced, so movement along x and z
        // during the jump is kept.
        Vec3 p = _userTrans->local_position();
        p.y = y;
        _userTrans->set_local_position(p);
    };
    // With precise taps the height follows the game clock from the tap's moment, so it is the same
    // at any frame rate; otherwise it adds up frame times from the frame of the tap.
    const bool by_clock = _preciseTaps;
    const float began = _TimeInGame;
    float t = 0;
    do {
        t = by_clock ? _TimeInGame - began : t + engine().time().delta_time;
        set_height(y0 + (y1 - y0) * std::min(d > 0 ? t / d : 1.0f, 1.0f));
        co_await platform::next_frame();
    } while (t < d);
    t = 0;
    do {
        // By the clock, what the rise ran over is carried into the fall: with `d` at 0.4, a frame
        // at 0.43 is already 0.03 into the fall. By frame times the fall starts from 0. The lower
        // clamp keeps the height from exceeding `y1` if the clock reads less than `began + d`.
        t = by_clock ? _TimeInGame - began - d : t + engine().time().delta_time;
        set_height(y1 + (y0 - y1) * std::clamp(d > 0 ? t / d : 1.0f, 0.0f, 1.0f));
        co_await platform::next_frame();
    } while (t < d);
    if (_userTrans && _jumpArc && _jumpArcTile >= 0) {
        const Vec3 p = _userTrans->local_position();
        // The arc goes only once its own jump tile is reached. If the lookahead has already moved
        // it to a later jump, say tile 12 while the object lands on 9, it stays visible.
        if (nearest(p.x) + nearest(p.z) >= _jumpArcTile) hide_jump_arc();
    }
    co_await platform::next_frame();
}

// An arc needs both its jump tile and the landing tile two further on; if either is missing, the
// current arc is left as it is.
void core_level::show_jump_arc(int tile) {
    auto* arc = _jumpArc.get();
    const int count = static_cast<int>(_groundEffects.size());
    if (!arc || tile < 0 || tile + 2 >= count || !_groundEffects[tile] || !_groundEffects[tile + 2]) return;
    // from where the object stands on the jump tile to where it lands, two tiles on
    auto stand = [](const platform::GameObject& t) {
        const Vec3 c = t.transform().position();
        // Both ends get the same fixed height, so a tile that sits higher or lower does not tilt
        // the arc.
        return Vec3(c.x, -1, c.z);
    };
    const Vec3 from = stand(*_groundEffects[tile]);
    arc->transform().set_position(from);
    arc->startPos = from;
    arc->ShowPreview();
    arc->targetPos = stand(*_groundEffects[tile + 2]);
    arc->targetLastPosition = Vec3(SplineMove::far_away);  // placed again even where it was last time
    _jumpArcTile = tile;
}

void core_level::hide_jump_arc() {
    if (_jumpArc) _jumpArc->HidePreview();
    _jumpArcTile = -1;
}

// Looks four tiles ahead of the object and prepares what it finds there. The rounded x and z add
// up to the tile index, so x 5 and z 4 mean tile 9.
platform::Routine core_level::_getStateUpdate() {
    if (_player && _player->is_playing() && _player->clip()) SetProgress();
    save_best(_progressInt);
    const int count = static_cast<int>(_stateEffects.size());
    if (!_userTrans || count == 0) co_return;
    const Vec3 p = _userTrans->local_position();
    int cg = nearest(p.x) + nearest(p.z);
    // An index before tile 1 or past the end falls back to 0, which keeps the lookups below in
    // range.
    if (cg < 1 || cg >= count) cg = 0;
    // Near the end the object's own tile is examined instead. On a path of 20 tiles, index 15
    // looks at 19, the last one, but index 16 looks at 16. A finish on tile 19 therefore starts
    // the win from tile 15.
    const int look = cg + 4 < count ? 4 : 0;
    const int target = cg + look;
    switch (_stateEffects[target]) {
        case tile_code::finish:
            co_await win_sequence();
            break;
        case tile_code::jump:
            show_jump_arc(target);
            // The tile after a jump tile falls away and leaves the gap to jump.
            if (target + 1 < count) {
                auto* piece = piece_of(_groundEffects[target + 1].get());
                if (auto* body = piece ? piece->get_component<platform::Rigidbody>() : nullptr) {
                    body->set_use_gravity(true);
                    body->set_kinematic(false);
                }
            }
            break;
        case tile_code::assembling:
            co_await assemble(target);
            break;
        default:
            break;
    }
    co_await platform::next_frame();
}

// Brings a displaced tile to `_posTo` over six time steps while its piece turns to its final
// angles. The caller must pass an index within `_groundEffects`, as it is not checked here.
platform::Routine core_level::assemble(int index) {
    platform::Ref<platform::GameObject> tile = _groundEffects[index];
    platform::GameObject* piece_object = piece_of(tile.get());
    auto* ground = piece_object ? piece_object->get_component<state_ground>() : nullptr;
    if (!ground || ground->_isDoneMove) co_return;
    // Set before the first wait, so that a further lookahead at the same tile returns at once
    // instead of starting a second movement.
    ground->_isDoneMove = true;
    platform::Ref<platform::GameObject> piece = piece_object;
    const float d = 6 * _timeStep;
    const Vec3 from = tile->transform().local_position();
    const Vec3 to = ground->_posTo;
    // The angles are interpolated as plain numbers from what the engine reports (0 to 360).
    const Vec3 from_angles = piece->transform().local_euler_angles();
    // As plain numbers, a reported x of 270 runs down through 90 at the halfway point to -90: a
    // full turn, although both ends are the same orientation.
    const Vec3 to_angles(-90, 0, 0);
    float t = 0;
    do {
        if (!tile || !piece) co_return;
        t += engine().time().delta_time;
        const float k = ease_sqrt(t, d);
        tile->transform().set_local_position(from + (to - from) * k);
        piece->transform().set_local_euler_angles(from_angles + (to_angles - from_angles) * k);
        co_await platform::next_frame();
    } while (t < d);
}

platform::Routine core_level::win_sequence() {
    hide_jump_arc();
    // Must be set before `_endGame` is called below, because the panel takes 100 or more as a win
    // when it picks title, images and the continue button.
    _progressInt = 100;
    if (_textProgress) _textProgress->set_text("100%");
    if (auto* alert = AlertPanel::Instance()) {
        alert->ChangeViewSet(true);
        alert->SetWinImages();
    }
    save_best(_progressInt);
    // With `_inGame` off, `core_panel::setPause` does nothing, so losing focus during the
    // following wait cannot open the pause panel over the win.
    _inGame = false;
    _onGround = false;
    _setPosCam = false;
    co_await platform::wait_seconds(0.1);
    if (_player) _player->stop();
    Statlane::EventManager::LogEvent("LogCompleteLevel_" + name());
    start_routine(CreateEffect(winEffect, _userTrans, 0));
    if (core_panel::Instance) core_panel::Instance->_endGame();
    co_await platform::next_frame();
}
