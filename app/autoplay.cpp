/*
 * Plays the current level by itself, once per frame after the level has moved. late_update() sorts
 * the frame into one of three cases: no usable level, a level waiting for its starting tap, or a
 * running level whose next target tile is compared with the object's position. targets_ holds the
 * tiles to tap and next_ the first one still ahead, rebuilt with a new map and aimed again at each
 * start.
 */
#include "app/autoplay.h"

#include <cmath>

#include "app/tap_script.h"

#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/press.h"
#include "game/track_layout.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"

namespace app {

std::vector<int> autoplay::tap_tiles(std::span<const std::int32_t> codes) {
    std::vector<int> out;
    for (std::size_t k = 1; k < codes.size(); ++k)
        if (codes[k] == tile_code::turn || codes[k] == tile_code::jump || codes[k] == tile_code::slide)
            out.push_back(static_cast<int>(k));
    return out;
}

void autoplay::aim(const core_level& level) {
    const platform::Vec3 p = level._userTrans ? level._userTrans->local_position() : platform::Vec3(0);
    // The half tile counts the tile under the object as passed: at s = 4.3 the limit is 4.8, so
    // target 4 is skipped and 5 comes next.
    const float s = p.x + p.z;
    next_ = 0;
    while (next_ < targets_.size() && static_cast<float>(targets_[next_]) <= s + 0.5f) ++next_;
}

float autoplay::centre(const core_level& level, int tile, const platform::Vec3& at) {
    // The tile's own centre on the axis of travel. Aiming at x + z = k instead would let the
    // sideways error of every turn carry into the next one, and the object would drift off the path
    // over a long song.
    const auto k = static_cast<std::size_t>(tile);
    if (k < level._groundEffects.size())
        if (const auto& t = level._groundEffects[k]) {
            const platform::Vec3 c = t->transform().local_position();
            return level._side ? c.x : c.z;
        }
    // Without a tile object, x + z = k is solved for the axis of travel: tile 10 with z = 4,
    // moving along x, gives 6.
    return static_cast<float>(tile) - (level._side ? at.z : at.x);
}

void autoplay::tap(core_level& level) {
    const platform::Vec3 p = level._userTrans ? level._userTrans->local_position() : platform::Vec3(0);
    // Recorded before the press is tried, so a tap that fails is listed here but counted in
    // neither injected nor direct.
    taps.push_back({level._TimeInGame, core_level::tile_under(p), p});

    bool through_input = false;
    if (!press_tap_area(engine(), std::nullopt, &through_input)) return;
    ++(through_input ? injected : direct);
}

void autoplay::late_update() {
    auto* panel = core_panel::Instance.get();
    core_level* level = panel ? panel->_currentLvl.get() : nullptr;
    if (!level || !level->game_object().active_in_hierarchy() || !level->_userTrans) {
        was_ready_ = was_built_ = false;
        return;
    }
    // A different level clears both flags, so its map and its start count as new even if the old
    // level was in the same state.
    if (level != level_.get()) {
        level_ = level;
        was_ready_ = was_built_ = false;
    }
    if (level->_isDoneCreateMap && !was_built_) {  // a new build: its own tap tiles
        targets_ = tap_tiles(level->_stateEffects);
        next_ = 0;
    }
    was_built_ = level->_isDoneCreateMap;

    const bool pause_shown = panel->pausePanel && panel->pausePanel->active_in_hierarchy();
    const bool ready = level->_inGame && level->_FirstClick && level->_isDoneCreateMap && !level->_pause &&
                       core_panel::_setLevel && !pause_shown;
    if (ready) {
        if (!was_ready_) aim(*level);
        was_ready_ = true;
        // Start once the object stands on its tile (after a respawn it drops from above first).
        const float y = level->_userTrans->local_position().y;
        // Standing means a local height within 0.05 of -1: -1.04 passes, -0.9 does not.
        const bool standing = std::fabs(y + 1.0f) < 0.05f;
        // After a tap on frame 100 the next is allowed on 102, which gives the injected press
        // frame 101 to take effect.
        if (standing && engine().time().frame_count > last_tap_frame_ + 1) {
            last_tap_frame_ = engine().time().frame_count;
            tap(*level);
        }
        return;
    }
    was_ready_ = false;
    if (!level->_inGame || level->_FirstClick || level->_pause || level->_timeStep <= 0) return;

    const platform::Vec3 p = level->_userTrans->local_position();
    const float along = level->_side ? p.x : p.z;
    // Tiles travelled per frame: 0.02 s with a _timeStep of 0.05 gives 0.2. The return above keeps
    // the divisor positive.
    const float step = engine().time().delta_time / (2 * level->_timeStep);
    // More than half a tile past the centre is too late; skipping the target keeps it from
    // blocking those after it.
    while (next_ < targets_.size() && along > centre(*level, targets_[next_], p) + 0.5f) {
        ++missed;
        platform::Log::instance().warning("autoplay: passed tile " + std::to_string(targets_[next_]) +
                                          " without tapping it");
        ++next_;
    }
    // With the centre at 7 and a step of 0.2, 6.85 waits because 7.05 will be nearer, and 7.05
    // taps.
    if (next_ < targets_.size() && nearest_now(along, step, centre(*level, targets_[next_], p))) {
        last_tap_frame_ = engine().time().frame_count;
        tap(*level);
        ++next_;
    }
}

}  // namespace app
