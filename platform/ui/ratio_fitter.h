#pragma once
// Keeps its RectTransform at an aspect ratio (width / height): one side follows the other, or the
// rectangle fits inside, or covers, its parent (then anchored to the parent's whole rectangle and
// centred on it). Applied when enabled, when its settings change, and after every frame's updates,
// so it follows the screen and its parent.
#include "platform/core/component.h"

namespace platform {

class RectTransform;

class AspectRatioFitter : public ComponentOf<AspectRatioFitter> {
public:
    enum class Mode { none, width_controls_height, height_controls_width, fit_in_parent, envelope_parent };

    Mode mode() const { return mode_; }  // none
    void set_mode(Mode m);
    float aspect_ratio() const { return ratio_; }  // width / height, at least 0.001; 1
    void set_aspect_ratio(float r);

    void apply();

    void awake() override;
    void on_enable() override { apply(); }
    void late_update() override { apply(); }

private:
    Mode mode_ = Mode::none;
    float ratio_ = 1;
};

}  // namespace platform
