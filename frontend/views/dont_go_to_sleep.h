#pragma once
// Keeps the screen awake while its object is active (a level being played); the system's own
// setting comes back when the object is deactivated.
#include "platform/core/component.h"

class DontGoToSleep : public platform::ComponentOf<DontGoToSleep> {
public:
    void start() override;
    void on_enable() override;
    void on_disable() override;
};
