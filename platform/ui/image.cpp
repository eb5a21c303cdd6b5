/*
 * Keeps the fill amount within 0 to 1 and fits the widget to its picture.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"

namespace platform {

void Image::set_fill_amount(float amount) {
    // std::clamp would hand NaN back unchanged, so it becomes 0 first.
    fill_amount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::set_native_size() {
    if (!picture_) return;
    RectTransform& rt = rect_transform();
    rt.set_anchor_max(rt.anchor_min());
    rt.set_size_delta(picture_->size());
}

}  // namespace platform
