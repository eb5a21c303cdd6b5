#pragma once
// The root of a widget tree, drawn over the 3D view and covering the screen. A root canvas (one
// with no canvas above it) drives its object's RectTransform: pivot at the screen's centre, size =
// screen size / scale, local scale = scale, so every world position below it is in screen pixels
// from the lower-left corner. A canvas below another canvas is an ordinary part of its tree (its
// own sort order and scale are not used).
//
// Scale: a constant factor, or one following the screen against a reference resolution, blending
// the width and height ratios geometrically (`match` 0: width alone, 1: height alone).
// Canvases with a higher sort order are drawn, and hit by the pointer, above lower ones.
#include "platform/base/math.h"
#include "platform/core/component.h"

namespace platform {

class RectTransform;

class Canvas : public ComponentOf<Canvas> {
public:
    enum class ScaleMode { constant_pixel_size, scale_with_screen_size };

    int sort_order() const { return sort_order_; }  // 0
    void set_sort_order(int order) { sort_order_ = order; }
    ScaleMode scale_mode() const { return scale_mode_; }  // constant_pixel_size
    void set_scale_mode(ScaleMode mode);
    float scale_factor() const { return scale_factor_; }  // constant mode: pixels per canvas unit, 1
    void set_scale_factor(float factor);
    Vec2 reference_resolution() const { return reference_resolution_; }  // pixels, 800 x 600
    void set_reference_resolution(Vec2 resolution);
    float match_width_or_height() const { return match_; }  // 0 to 1, 0
    void set_match_width_or_height(float match);

    float scale() const;       // the factor in use now, for the current screen
    Vec2 screen_size() const;  // pixels, from the event system
    bool is_root() const;      // no canvas above
    RectTransform& rect_transform() const;

    // Lays the canvas out for the current screen again (the event system calls it on a resize).
    void refresh();

    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    int sort_order_ = 0;
    ScaleMode scale_mode_ = ScaleMode::constant_pixel_size;
    float scale_factor_ = 1;
    Vec2 reference_resolution_{800, 600};
    float match_ = 0;
};

}  // namespace platform
