/*
 * Keeps the precise-taps flag, its stored value and its picture in step, and fits a full-screen
 * panel to the screen's shape. The flag is static in core_level, so a flip reaches its readers at
 * once.
 */
#include "app/timing_settings.h"

#include <algorithm>

#include "game/core_level.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/event_system.h"

namespace app {

void precise_taps_switch::toggle() {
    core_level::_preciseTaps = !core_level::_preciseTaps;
    engine().prefs().set_int(core_level::precise_taps_key, core_level::_preciseTaps ? 1 : 0);
    show();
}

void precise_taps_switch::show() {
    if (on_off) on_off->set_picture(look[core_level::_preciseTaps ? 1 : 0]);
}

void upright_panel::update() {
    const platform::Vec2 screen = engine().system<platform::EventSystem>().screen_size();
    // Runs every frame but lays out only after a size change; an empty screen size is not
    // remembered.
    if (screen == laid_out_ || screen.x <= 0 || screen.y <= 0) return;
    laid_out_ = screen;
    auto& rt = platform::rect_transform_of(game_object());
    const float scale = std::min(screen.x / width, screen.y / height);
    if (screen.x * height <= screen.y * width || scale <= 0) {
        // as tall as the upright screen or taller: the panel covers it as it was built
        rt.set_anchors({0, 0}, {1, 1});
        rt.set_size_delta({0, 0});
        transform().set_local_scale({1, 1, 1});
        if (backdrop) backdrop->set_size_delta({0, 0});
        return;
    }
    rt.set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.set_anchored_position({0, 0});
    rt.set_size_delta({width, height});
    transform().set_local_scale({scale, scale, 1});
    // The backdrop is scaled with the panel, so its extra size is in unscaled units: on 1920 x
    // 1080 the scale is 0.5625 and the extra width 1920 / 0.5625 - 1080 = 2333.3.
    if (backdrop) backdrop->set_size_delta({screen.x / scale - width, screen.y / scale - height});
}

}  // namespace app
