/*
 * Turns a value in a range into anchors or a fill amount for the fill and handle parts, and
 * pointer positions back into values. Changes of the value pass through set(), which clamps,
 * compares, updates the parts and then notifies; the pointer gets there through
 * set_normalized_value(). Range, rounding and direction also affect the drawing, so their setters
 * call update_visuals() themselves.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace platform {

int Slider::axis() const {
    return direction_ == Direction::left_to_right || direction_ == Direction::right_to_left ? 0 : 1;
}

bool Slider::reversed() const {
    return direction_ == Direction::right_to_left || direction_ == Direction::top_to_bottom;
}

float Slider::clamp_value(float v) const {
    // NaN would pass through std::clamp unchanged, so it is turned into the minimum first.
    if (std::isnan(v)) v = min_;
    // The bounds are sorted because std::clamp needs the low one first; a range from 10 to 0 is
    // allowed.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    if (whole_) v = std::nearbyint(v);
    return v;
}

void Slider::set(float v, bool notify) {
    const float next = clamp_value(v);
    if (next == value_) return;
    value_ = next;
    update_visuals();
    if (notify) on_value_changed.invoke(value_);
}

void Slider::set_min_value(float v) {
    min_ = v;
    set(value_, true);
    // set() returns early when the value stays, yet its place in the range may move: with value 0
    // and maximum 1, a minimum going from 0 to -1 takes it from 0 to 0.5.
    update_visuals();
}

void Slider::set_max_value(float v) {
    max_ = v;
    set(value_, true);
    update_visuals();
}

void Slider::set_whole_numbers(bool on) {
    whole_ = on;
    set(value_, true);
    update_visuals();
}

void Slider::set_direction(Direction d) {
    direction_ = d;
    update_visuals();
}

float Slider::normalized_value() const {
    if (min_ == max_) return 0;
    // Holds for a descending range too: 7 between 10 and 0 is -3 / -10 = 0.3.
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t) { set_value(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::set_fill_rect(RectTransform* rt) {
    fill_ = Ref<RectTransform>(rt);
    update_visuals();
}

void Slider::set_handle_rect(RectTransform* rt) {
    handle_ = Ref<RectTransform>(rt);
    update_visuals();
}

void Slider::update_visuals() {
    const float t = normalized_value();
    const int a = axis();
    if (RectTransform* fill = fill_.get()) {
        Image* image = fill->game_object().get_component<Image>();
        if (image && image->type() == Image::Type::filled) {
            image->set_fill_amount(t);
        } else {
            Vec2 lo(0, 0), hi(1, 1);
            // At t = 0.25 a reversed fill spans 0.75 to 1, a normal one 0 to 0.25.
            if (reversed())
                lo[a] = 1 - t;
            else
                hi[a] = t;
            fill->set_anchors(lo, hi);
        }
    }
    if (RectTransform* handle = handle_.get()) {
        Vec2 lo = handle->anchor_min(), hi = handle->anchor_max();
        lo[a] = hi[a] = reversed() ? 1 - t : t;
        handle->set_anchors(lo, hi);
    }
}

void Slider::set_from_pointer(Vec2 screen) {
    const RectTransform* area = &rect_transform();
    auto parent_rect = [](RectTransform* rt) -> RectTransform* {
        GameObject* p = rt ? rt->game_object().parent() : nullptr;
        return p ? p->get_component<RectTransform>() : nullptr;
    };
    if (auto* p = parent_rect(handle_.get()))
        area = p;
    else if (auto* q = parent_rect(fill_.get()))
        area = q;
    const auto local = area->screen_to_local(screen);
    if (!local) return;
    const UiRect r = area->local_rect();
    const int a = axis();
    const float length = a == 0 ? r.width : r.height;
    if (length == 0) return;
    // In an area that starts at -50 and is 200 long, local 0 gives 0.25, or 0.75 once reversed.
    float t = std::clamp(((*local)[a] - r.min()[a]) / length, 0.0f, 1.0f);
    if (reversed()) t = 1 - t;
    set_normalized_value(t);
}

void Slider::on_pointer_down(const PointerEvent& e) {
    Selectable::on_pointer_down(e);
    if (is_interactable()) set_from_pointer(e.position);
}

void Slider::on_drag(const PointerEvent& e) {
    if (is_interactable()) set_from_pointer(e.position);
}

void Slider::remap_references(const ObjectRemap& remap) {
    remap.remap(fill_);
    remap.remap(handle_);
    on_value_changed.remap(remap);
}

}  // namespace platform
