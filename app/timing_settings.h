#pragma once
// The settings panel's "Precise taps" switch: shows and flips core_level::_preciseTaps and stores
// it under core_level::precise_taps_key.
#include <array>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/tracked.h"
#include "platform/ui/image.h"
#include "platform/ui/picture.h"

namespace app {

class precise_taps_switch : public platform::ComponentOf<precise_taps_switch> {
public:
    platform::Ref<platform::Image> on_off;                         // the switch; scene
    std::array<std::shared_ptr<const platform::Picture>, 2> look;  // off, on; scene

    void on_enable() override { show(); }
    void toggle();  // flips the switch and stores it
    void show();
    void remap_references(const platform::ObjectRemap& remap) override { remap.remap(on_off); }
};

}  // namespace app
