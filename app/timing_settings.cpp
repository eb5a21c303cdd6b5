#include "app/timing_settings.h"

#include "game/core_level.h"
#include "platform/prefs/preference_store.h"

namespace app {

void precise_taps_switch::toggle() {
    core_level::_preciseTaps = !core_level::_preciseTaps;
    engine().prefs().set_int(core_level::precise_taps_key, core_level::_preciseTaps ? 1 : 0);
    show();
}

void precise_taps_switch::show() {
    if (on_off) on_off->set_picture(look[core_level::_preciseTaps ? 1 : 0]);
}

}  // namespace app
