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
#include "platform/ui/rect_transform.h"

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

// Keeps a full-screen panel laid out as on an upright screen of 1080 x 1920: on a wider screen the
// panel is that screen scaled down to the height it has, centred, so its rows keep their spacing;
// its backdrop still covers the whole screen (and keeps the pointer from what lies behind).
class upright_panel : public platform::ComponentOf<upright_panel> {
public:
    static constexpr float width = 1080, height = 1920;  // the upright screen, canvas units
    platform::Ref<platform::RectTransform> backdrop;     // a child covering the panel; scene

    void update() override;
    void remap_references(const platform::ObjectRemap& remap) override { remap.remap(backdrop); }

private:
    platform::Vec2 laid_out_{0, 0};
};

}  // namespace app
