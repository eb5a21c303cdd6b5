/*
 * Replays a list of game-clock times as presses of the tap area. read turns the text into a
 * non-decreasing list, and late_update walks it with next_, comparing each time plus `waited` with
 * the level's clock. Due taps go to press_tap_area, which uses the pointer input or, when the
 * area's centre is covered, calls its handler directly. A tap the level cannot take yet stays next
 * in line, and the delay is added to `waited`, which shifts the taps after it.
 */
#include "app/tap_script.h"

#include <charconv>
#include <istream>

#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/press.h"
#include "platform/base/log.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"

namespace app {

bool press_tap_area(platform::Engine& engine, std::optional<double> at, bool* injected) {
    auto* panel = core_panel::Instance.get();
    press* area = panel ? panel->_press.get() : nullptr;
    if (!area) return false;
    if (auto* rt = area->game_object().get_component<platform::RectTransform>()) {
        // Corners 0 and 2 are diagonally opposite, so their mean is the centre.
        const auto c = rt->world_corners();
        const platform::Vec2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        if (engine.system<platform::EventSystem>().raycast(centre) == &area->game_object()) {
            auto& input = engine.system<platform::Input>();
            input.inject_pointer_down(centre.x, centre.y, at);
            input.inject_pointer_up(centre.x, centre.y, at);
            if (injected) *injected = true;
            return true;
        }
    }
    platform::PointerEvent e;
    const platform::Time& t = engine.time();
    // Turns real seconds into engine time, which runs at time_scale. With time 20, real time 60
    // and scale 0.5, a press at 60.02 gets 20 + 0.02 x 0.5 = 20.01.
    if (at) e.time = t.time + (*at - t.realtime_since_startup) * t.time_scale;
    area->on_pointer_down(e);
    if (injected) *injected = false;
    return true;
}

std::optional<std::vector<double>> tap_script::read(std::istream& in, std::string& error) {
    std::vector<double> out;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t\r");
        const std::string word = line.substr(first, last - first + 1);
        double t = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), t);
        // The number must fill the whole word, so "1.5s" is refused. Writing !(t >= 0) instead of
        // t < 0 also refuses NaN, which from_chars can parse.
        if (ec != std::errc{} || end != word.data() + word.size() || !(t >= 0)) {
            error = "line " + std::to_string(number) + ": \"" + word + "\" is not a time in seconds";
            return std::nullopt;
        }
        // Equal times pass; late_update relies on the order, as it stops at the first tap that is
        // not due.
        if (!out.empty() && t < out.back()) {
            error = "line " + std::to_string(number) + ": " + word + " s comes before the tap above it";
            return std::nullopt;
        }
        out.push_back(t);
    }
    return out;
}

void tap_script::late_update() {
    auto* panel = core_panel::Instance.get();
    core_level* level = panel ? panel->_currentLvl.get() : nullptr;
    const platform::Time& time = engine().time();
    // the level's clock at the next frame, as this frame's step advanced it
    const double clock = level ? level->_TimeInGame : time.time;
    const double step = time.delta_time;
    // Several taps can go in on one frame. With the clock at 10 and a step of 0.02, precise taps
    // are taken up to and including 10.02, frame taps only below 10.01.
    while (!done()) {
        double due = times[next_] + waited;
        // precise taps go in before the frame that passes them and carry their moment; frame taps
        // act at the clock of the frame before the one that sees them, so they go in on the frame
        // nearest to them
        if (core_level::_preciseTaps ? due > clock + step : due >= clock + step / 2) break;
        // next_ stays put here, so the same tap is tried again next frame; holding_ keeps the
        // message to one per wait.
        if (!level || !level->_inGame || !core_panel::_setLevel) {
            if (!holding_)
                platform::Log::instance().info("taps: the tap at " + std::to_string(times[next_]) +
                                               " s waits for the level to take taps");
            holding_ = true;
            break;
        }
        // A tap due at 12 that gets in at clock 12.5 adds 0.5 to `waited`, so one listed at 13 is
        // now due at 13.5.
        if (holding_ && due < clock) {
            waited += clock - due;
            due = clock;
        }
        holding_ = false;
        ++next_;
        // The level's clock leaves out pauses, so they are added back to get engine time. The next
        // step is the reverse of the conversion in press_tap_area; a time scale of 0 counts as 1
        // to avoid dividing by zero.
        const double engine_time = due + level->_timeInPause;
        const double moment = time.realtime_since_startup +
                              (engine_time - time.time) / (time.time_scale > 0 ? time.time_scale : 1.0f);
        press_tap_area(engine(), core_level::_preciseTaps ? std::optional<double>(moment) : std::nullopt);
    }
}

}  // namespace app
