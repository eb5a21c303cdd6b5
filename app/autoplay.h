#pragma once
// A bot that plays the current level as a perfect player would, through the tap area: the starting
// tap once the level is ready (and the object stands on its tile), then one tap on every turn,
// checkpoint, jump and slide tile after tile 0, on the frame at which the object is nearest to the
// tile's centre. Tile k's centre lies where x + z = k on the path's centre line; the bot measures
// along the axis of travel to the tile's own centre, so the sideways error of one turn (at most half
// a frame's travel) does not add up over the next ones. The object moves at one tile per sixteenth
// note (2 × `_timeStep` seconds), so the bot taps on the frame whose position is nearer to the
// centre than the next frame's would be.
//
// A tap is a pointer press injected at the centre of the tap area; it reaches the area at the start
// of the next frame, before the object moves again, so it acts where the object stood when the bot
// decided. When something covers the area at that point the bot calls the area's handler itself,
// which acts at the same position.
//
// The bot follows core_panel::Instance->_currentLvl, and works in late_update, after the level's
// own step. Put it on an object of its own.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"

class core_level;

namespace app {

struct autoplay_tap {
    float time = 0;              // the level's game clock when the bot tapped, seconds
    int tile = 0;                // the tile under the object then (as the level finds it for a tap)
    platform::Vec3 position{0};  // the object's local position then
};

class autoplay : public platform::ComponentOf<autoplay> {
public:
    std::vector<autoplay_tap> taps;  // every tap so far, in order
    int injected = 0;                // taps that went through the engine's pointer input
    int direct = 0;                  // taps handed to the area's handler because it was covered
    int missed = 0;                  // tap tiles passed before the bot could tap them

    void late_update() override;

    // The tiles a perfect player taps, after the starting tap: every turn or checkpoint, jump and
    // slide tile with index 1 or more.
    static std::vector<int> tap_tiles(std::span<const std::int32_t> codes);
    // Whether to tap now for a tile centred at `target`: the object is at `s` (x + z) and moves
    // `step` tiles by the next frame.
    static bool nearest_now(float s, float step, float target) {
        const float here = s - target, next = s + step - target;
        return (here < 0 ? -here : here) <= (next < 0 ? -next : next);
    }

private:
    void tap(core_level& level);
    void aim(const core_level& level);  // the next tap tile ahead of the object
    // Where tile `tile`'s centre lies on the axis the object travels along (the object is at `at`).
    static float centre(const core_level& level, int tile, const platform::Vec3& at);

    std::vector<int> targets_;
    std::size_t next_ = 0;
    bool was_ready_ = false;
    bool was_built_ = false;
    long last_tap_frame_ = -10;  // at most one tap every other frame while a start is pending
    platform::Ref<core_level> level_;
};

}  // namespace app
