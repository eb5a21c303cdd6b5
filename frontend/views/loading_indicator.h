#pragma once
// A loading spinner: turns its object `speed` degrees a second about its forward direction.
#include "platform/core/component.h"

namespace platform {
class Transform;
}

class LoadingIndicator : public platform::ComponentOf<LoadingIndicator> {
public:
    float speed = 0;                       // degrees a second; scene
    platform::Transform* tform = nullptr;  // the object's own, taken at start

    void start() override;
    void update() override;
    void remap_references(const platform::ObjectRemap& remap) override;
};
