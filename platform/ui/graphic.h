#pragma once
// The base of widgets that draw something (texts, images, raw images). A graphic with
// `raycast_target` set is what the pointer hits; widgets below it see the pointer through it only
// when it is unset. Graphics draw in tree order: later siblings and children over earlier ones.
#include "platform/base/math.h"
#include "platform/core/component.h"

namespace platform {

class Canvas;
class RectTransform;

// A colour from 8-bit channels, as picked in a paint program.
inline Color color32(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

class Graphic : public Component {
public:
    Color color() const { return color_; }  // opaque white
    void set_color(Color c) { color_ = c; }
    bool raycast_target() const { return raycast_target_; }  // true
    void set_raycast_target(bool on) { raycast_target_ = on; }

    RectTransform& rect_transform() const;
    Canvas* canvas() const;     // the root canvas that draws it; null outside any canvas
    float group_alpha() const;  // the canvas groups' alpha above it, 0 to 1

    void awake() override;

private:
    Color color_{1, 1, 1, 1};
    bool raycast_target_ = true;
};

}  // namespace platform
