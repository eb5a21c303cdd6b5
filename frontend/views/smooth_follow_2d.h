#pragma once
// Follows a target in x and y with critically damped smoothing at every physics step; z stays.
#include "platform/core/component.h"
#include "platform/core/tracked.h"

namespace platform {
class Transform;
}

class SmoothFollow2D : public platform::ComponentOf<SmoothFollow2D> {
public:
    platform::Ref<platform::GameObject> target;  // scene
    float damperX = 0.3f, damperY = 0.3f;        // smoothing times, seconds; scene
    float curVelX = 0, curVelY = 0;              // current velocities, units a second

    void fixed_update() override;
    void remap_references(const platform::ObjectRemap& remap) override;

    // Critically damped smoothing from `current` towards `goal` over about `smooth_time` seconds,
    // stepped by `dt`, with no speed limit; `velocity` is carried from step to step.
    static float smooth_damp(float current, float goal, float& velocity, float smooth_time, float dt);
};
