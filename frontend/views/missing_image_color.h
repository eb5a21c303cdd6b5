#pragma once
// An image of the object without a picture shows `color` instead of a white rectangle.
#include "platform/base/math.h"
#include "platform/core/component.h"

class MissingImageColor : public platform::ComponentOf<MissingImageColor> {
public:
    platform::Color color{0, 0, 0, 1};

    void awake() override;
};
