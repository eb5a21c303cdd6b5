#pragma once
// Removes its object on the first frame after more than `LifeTime` seconds have been counted.
#include "platform/core/component.h"

class LifetimeDestroyer : public platform::ComponentOf<LifetimeDestroyer> {
public:
    float LifeTime = 0;  // seconds; scene
    float timer = 0;     // seconds counted so far

    void update() override;
};
