#pragma once
// A button's press effect: it takes `pressedScale` while the pointer is down on it and its own
// scale back when the pointer goes up. OnPress and OnRelease are bound to the object's pointer down
// and up (an EventTrigger); bind() does that.
#include "platform/base/math.h"
#include "platform/core/component.h"

class ButtonEventControl : public platform::ComponentOf<ButtonEventControl> {
public:
    platform::Vec3 pressedScale{0.92f, 0.92f, 1};  // scene
    platform::Vec3 startScale{1};                  // the object's scale when it woke

    void awake() override;
    void OnPress();
    void OnRelease();

    // The effect on `button`'s object: the component, scaled to `factor` of its scale while
    // pressed, bound to the object's pointer down and up.
    static ButtonEventControl& bind(platform::GameObject& button, float factor = 0.92f);
};
