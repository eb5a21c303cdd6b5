#pragma once
// Turns an interface element by `SpeedVector` degrees a second (Euler, own space).
#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/rect_transform.h"

class NURotator : public platform::ComponentOf<NURotator> {
public:
    platform::Vec3 SpeedVector{0};           // degrees a second; scene
    platform::Ref<platform::RectTransform> rt;  // the object's, taken at start

    void start() override;
    void update() override;
};
