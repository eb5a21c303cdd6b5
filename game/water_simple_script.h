#pragma once
// Scrolls a water surface: every physics step the texture offset of the renderer's own material
// moves by `offestValue`. The renderer's own copy of the material is changed (taken on the first
// step), so other surfaces sharing the material keep theirs. Physics steps stop at time scale 0,
// and so does the water.
#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"

namespace platform {
class MeshRenderer;
}

class WaterSimpleScript : public platform::ComponentOf<WaterSimpleScript> {
public:
    platform::Ref<platform::MeshRenderer> rend;  // the object's renderer; none: the water stands still
    platform::Vec2 offestValue{0, 0};            // texture widths added per physics step, from the scene

    void start() override;
    void fixed_update() override;
    void remap_references(const platform::ObjectRemap& remap) override;
};
