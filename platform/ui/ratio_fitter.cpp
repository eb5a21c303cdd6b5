/*
 * Sizes a rectangle by its ratio of width to height. Both setters store their value and end in
 * apply, which recomputes the RectTransform from the current mode, so repeated calls under an
 * unchanged parent settle on the same size.
 */
#include "platform/ui/ratio_fitter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"

namespace platform {

void AspectRatioFitter::awake() { rect_transform_of(game_object()); }

void AspectRatioFitter::set_mode(Mode m) {
    mode_ = m;
    apply();
}

void AspectRatioFitter::set_aspect_ratio(float r) {
    // std::max would let NaN through, so it is caught first; the lower bound keeps the divisions
    // by ratio_ in apply away from zero.
    ratio_ = std::isnan(r) ? 1.0f : std::max(r, 0.001f);
    apply();
}

void AspectRatioFitter::apply() {
    RectTransform& rt = rect_transform_of(game_object());
    switch (mode_) {
        case Mode::none:
            return;
        case Mode::width_controls_height:
            rt.set_size_with_current_anchors(RectAxis::vertical, rt.size().x / ratio_);
            return;
        case Mode::height_controls_width:
            rt.set_size_with_current_anchors(RectAxis::horizontal, rt.size().y * ratio_);
            return;
        case Mode::fit_in_parent:
        case Mode::envelope_parent: {
            const Vec2 parent = rt.parent_size();
            rt.set_anchors({0, 0}, {1, 1});
            rt.set_anchored_position({0, 0});
            // the parent is wider than the ratio: fitting follows its height, enveloping its width
            const bool parent_wider = parent.y * ratio_ < parent.x;
            Vec2 delta(0, 0);
            // For a 200 x 100 parent and ratio 1, fitting sets delta.x to 100 - 200 = -100 (100 x
            // 100); enveloping sets delta.y to 200 - 100 = 100 (200 x 200).
            if (parent_wider != (mode_ == Mode::fit_in_parent))
                delta.y = parent.x / ratio_ - parent.y;
            else
                delta.x = parent.y * ratio_ - parent.x;
            rt.set_size_delta(delta);
            return;
        }
    }
}

}  // namespace platform
