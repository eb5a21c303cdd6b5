#pragma once
// Turns its object by `vectorRotation` degrees a second (Euler, own space).
#include "platform/base/math.h"
#include "platform/core/component.h"

class SampleRotation : public platform::ComponentOf<SampleRotation> {
public:
    platform::Vec3 vectorRotation{0};  // degrees a second; scene

    void update() override;
};
