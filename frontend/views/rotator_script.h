#pragma once
// Turns its object about an axis through a pivot, `Speed` degrees a second: the pivot is the
// centre of the object's renderer bounds in BoundsCenterMode (the object's position without a
// renderer), else the object's position.
#include "platform/base/math.h"
#include "platform/core/component.h"

class RotatorScript : public platform::ComponentOf<RotatorScript> {
public:
    bool BoundsCenterMode = false;
    float Speed = 1;                         // degrees a second
    platform::Vec3 RotateVector{0, 1, 0};    // the axis, world space

    void update() override;
};
