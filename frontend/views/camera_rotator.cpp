/*
 * Rolls the object out, over and back as a small state machine. Rotate() arms it, and update()
 * makes one step of the current mode per frame, using roll() to decide when to move on. The last
 * mode puts the saved pose back and disarms it.
 */
#include "frontend/views/camera_rotator.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

void CameraRotator::awake() { register_method("Rotate", &CameraRotator::Rotate); }

void CameraRotator::Rotate() {
    // A call during a running shake keeps the saved pose and the roll so far; saving again here
    // would make a tilted pose the one to return to.
    if (!enable) {
        start_ = transform().local_rotation();
        roll_ = 0;
    }
    enable = true;
    mode = 1;
    if (!vibration_allowed || vibration_allowed()) engine().device().vibrate();
}

float CameraRotator::roll() const {
    const float e = std::fmod(roll_, 360.0f);
    return e < 0 ? e + 360 : e;
}

void CameraRotator::update() {
    if (!enable) return;
    const float d = Speed * engine().time().delta_time;
    const auto turn = [&](float degrees) {
        roll_ += degrees;
        transform().rotate({0, 0, degrees});
    };
    switch (mode) {
        case 1:
            turn(-d);
            if (roll() < 360 - Angle) mode = 2;
            break;
        case 2:
            turn(d);
            // The 180 test keeps out rolls still on the first side: -2 degrees reads as 358, which
            // is above Angle too.
            if (roll() < 180 && roll() > Angle) mode = 3;
            break;
        case 3:
            if (roll() > 0 && roll() < 180)
                turn(-d);
            else
                mode = 4;
            break;
        default:
            enable = false;
            transform().set_local_rotation(start_);
            roll_ = 0;
            break;
    }
}
