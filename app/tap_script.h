#pragma once
// Plays a run from a list of tap times: seconds of the level's game clock, one a line, as a run's
// report gives its taps, so a report is a replay. Each tap is a press of the tap area through the
// engine's pointer input, stamped with its moment: with precise taps it acts at exactly that time;
// with frame taps it goes in on the frame whose clock is nearest to it, as the report's frame taps
// were taken.
//
// Every tap of a report is one the level took. One that comes while the level takes none (still
// being prepared, or putting the object back after a fall, which take their own number of frames
// at each frame rate) waits for the level, and the rest of the list moves on by as much.
//
// The script follows core_panel::Instance->_currentLvl and works in late_update, after the level's
// own step. Put it on an object of its own.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace app {

// Presses the in-game tap area at its centre through the engine's pointer input, at the moment
// `at` (the clock's real seconds; none: no time stamp); when something covers the area there, hands
// the press to the area's handler with the same moment in engine time. False when there is no area;
// `injected` tells which way it went.
bool press_tap_area(platform::Engine& engine, std::optional<double> at, bool* injected = nullptr);

class tap_script : public platform::ComponentOf<tap_script> {
public:
    std::vector<double> times;  // game-clock seconds, not decreasing
    double waited = 0;          // seconds the list has moved on by, waiting for the level to take taps

    void late_update() override;
    bool done() const { return next_ >= times.size(); }

    // The times of a tap list; blank lines and lines starting with '#' are skipped. On a line that
    // is not a time of 0 seconds or more, or a time earlier than the one before, none, and `error`
    // says which line and why.
    static std::optional<std::vector<double>> read(std::istream& in, std::string& error);

private:
    std::size_t next_ = 0;
    bool holding_ = false;  // the next tap is due and waits for the level
};

}  // namespace app
