#pragma once
// Draws the engine's widget model into an ImGui draw list: every visible graphic of every root
// canvas, back to front, at its world corners (screen pixels from the lower-left, y up; flipped to
// ImGui's top-left here). Corners, not rectangles, because widgets turn and scale.
#include <vector>

#include "platform/base/math.h"
#include "platform/ui/image.h"

struct ImDrawList;

namespace platform {

class EventSystem;
class FontSet;
class GlTextureCache;
class Graphic;

// The part of a unit square (0..1 both ways, y up) that a filled image shows, as a polygon that is
// a fan around its first point. Origins and directions as on Image; empty when nothing shows.
std::vector<Vec2> fill_polygon(Image::FillMethod method, int origin, bool clockwise, float amount);

class WidgetPainter {
public:
    // Both must outlive the painter.
    WidgetPainter(FontSet& fonts, GlTextureCache& textures) : fonts_(fonts), textures_(textures) {}

    // `screen_height`: pixels, for the flip (the event system's screen, the window's screen size).
    void paint(const EventSystem& events, ImDrawList& draw_list);
    void paint(const Graphic& graphic, ImDrawList& draw_list, float screen_height);

    std::size_t graphics_painted() const { return painted_; }  // in the last paint(events, ...)

private:
    FontSet& fonts_;
    GlTextureCache& textures_;
    std::size_t painted_ = 0;
    float screen_width_ = 0;  // of the last paint(events, ...); 0: nothing is left out as off the screen
};

}  // namespace platform
