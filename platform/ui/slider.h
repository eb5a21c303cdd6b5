#pragma once
// A slider: a value between a minimum and a maximum, set by code or by the pointer (pressing sets
// it at once, dragging follows without a threshold). The value is clamped to the range and, with
// whole numbers, rounded (halves to even). `on_value_changed` is called with the new value when a
// change of value, by code or pointer, actually changes it.
//
// Its parts are optional: the fill rectangle is stretched from the start to the value (or, when it
// holds a filled Image, that image's fill amount follows), and the handle rectangle is anchored at
// the value. The pointer is measured along the handle's parent rectangle, else the fill's parent,
// else the slider's own.
#include "platform/core/engine.h"
#include "platform/core/tracked.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace platform {

class RectTransform;

class Slider : public ComponentOf<Slider, Selectable>, public DragHandler {
public:
    enum class Direction { left_to_right, right_to_left, bottom_to_top, top_to_bottom };

    float min_value() const { return min_; }  // 0
    void set_min_value(float v);
    float max_value() const { return max_; }  // 1
    void set_max_value(float v);
    bool whole_numbers() const { return whole_; }  // false
    void set_whole_numbers(bool on);
    Direction direction() const { return direction_; }  // left_to_right
    void set_direction(Direction d);

    float value() const { return value_; }  // 0
    void set_value(float v) { set(v, true); }
    void set_value_without_notify(float v) { set(v, false); }
    float normalized_value() const;  // 0 to 1 along the range
    void set_normalized_value(float t);

    RectTransform* fill_rect() const { return fill_.get(); }
    void set_fill_rect(RectTransform* rt);
    RectTransform* handle_rect() const { return handle_.get(); }
    void set_handle_rect(RectTransform* rt);

    UiEvent<float> on_value_changed;

    void on_pointer_down(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;
    bool uses_drag_threshold() const override { return false; }
    void on_enable() override { update_visuals(); }
    void remap_references(const ObjectRemap& remap) override;

private:
    void set(float v, bool notify);
    float clamp_value(float v) const;
    void set_from_pointer(Vec2 screen);
    void update_visuals();
    int axis() const;
    bool reversed() const;

    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    Direction direction_ = Direction::left_to_right;
    float value_ = 0;
    Ref<RectTransform> fill_;
    Ref<RectTransform> handle_;
};

}  // namespace platform
