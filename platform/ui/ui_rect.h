#pragma once
// Rectangles of the interface widgets. Unlike the immediate-mode interface's `Rect`, these grow
// upwards: x to the right, y up, the way widget layout and screen positions of pointer input are
// measured (origin at the lower-left corner of the screen).
#include "platform/base/math.h"

namespace platform {

struct UiRect {
    float x = 0, y = 0;           // lower-left corner
    float width = 0, height = 0;  // may be negative for a rectangle squeezed past its anchors

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges included, so a point on the border of two touching widgets hits both.
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

enum class RectAxis { horizontal = 0, vertical = 1 };

}  // namespace platform
