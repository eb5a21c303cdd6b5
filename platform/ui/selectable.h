#pragma once
// The base of controls (buttons, sliders): they react only while interactable, which takes their
// own flag and every canvas group above them. A control that does not react still takes the
// pointer: a press on a disabled button ends there, it does not fall through to what lies behind.
#include "platform/core/component.h"
#include "platform/ui/pointer_events.h"

namespace platform {

class RectTransform;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    Selectable() = default;
    Selectable(const Selectable& other) : Component(other), interactable_(other.interactable_) {}

    bool interactable() const { return interactable_; }  // true
    void set_interactable(bool on);
    // The own flag and the canvas groups above, on an active, enabled control.
    bool is_interactable() const;
    bool is_pressed() const { return pressed_; }  // held down by the pointer now

    RectTransform& rect_transform() const;

    void on_pointer_down(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;
    void awake() override;
    void on_disable() override { pressed_ = false; }

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace platform
