/*
 * Measures the frame rate in an endless routine and shows the latest result as text. awake() works
 * out the pixel rectangle, start() launches measure(), which writes label, and on_gui() draws
 * whatever label holds at that moment.
 */
#include "frontend/views/simple_fps_counter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/gui/gui.h"

void SimpleFpsCounter::awake() {
    const auto& d = engine().device();
    // Both axes scale by the shorter side, so the box keeps its proportions in either orientation:
    // on 1920 x 1080 a width of 0.25 becomes 270 pixels.
    const float side = static_cast<float>(std::min(d.screen_width(), d.screen_height()));
    infoRect = {InfoRect.x * side, InfoRect.y * side, InfoRect.width * side, InfoRect.height * side};
    style.font_size = 32;
}

void SimpleFpsCounter::start() { start_routine(measure()); }

// The waits are in real time: a wait in game time would never end while time stands still, and
// the display would never say so.
platform::Routine SimpleFpsCounter::measure() {
    for (;;) {
        if (engine().time().time_scale != 1) {
            label = "Pause";
            co_await platform::wait_real_seconds(RefreshRate);
            continue;
        }
        co_await platform::wait_real_seconds(RefreshRate);
        const float dt = engine().time().unscaled_delta_time;
        // A frame time of zero cannot be divided by, so the old label stays; 0.02 s gives 50.
        if (dt > 0) {
            count = static_cast<int>(std::lround(1.0 / dt));
            // The INT_MAX and INT_MIN starting values make the first measure set both bounds.
            min = std::min(count, min);
            max = std::max(count, max);
            label = "FPS: " + std::to_string(count) + " (" + std::to_string(min) + "-" + std::to_string(max) + ")";
        }
        co_await platform::wait_real_seconds(RefreshRate);
    }
}

void SimpleFpsCounter::on_gui(platform::Gui& gui) { gui.label(infoRect, label, style); }
