#pragma once
// Turns its object by `rotate` degrees (Euler, own space) every frame, whatever the frame time.
#include "platform/base/math.h"
#include "platform/core/component.h"

class Rotator : public platform::ComponentOf<Rotator> {
public:
    platform::Vec3 rotate{0};  // degrees a frame; scene

    void update() override { transform().rotate(rotate); }
};
