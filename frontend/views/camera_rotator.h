#pragma once
// The camera's shake: Rotate() (the level sends it on a fall) vibrates the device (unless the
// player switched vibration off: `vibration_allowed`) and rolls the object about its own z axis, `Speed` degrees a second: out by `Angle` one way, over to `Angle`
// the other way, and back, then it stops.
//
// The roll is measured from the pose at Rotate(), as an angle in [0, 360), and is what the steps
// compare: a turn about the own z axis leaves the Euler x angle as it is, so a shake that watched
// that angle would never end. At the end the object takes the pose it had at Rotate() back, so
// shakes never add up.
#include <functional>

#include "platform/base/math.h"
#include "platform/core/component.h"

class CameraRotator : public platform::ComponentOf<CameraRotator> {
public:
    float Speed = 0.5f;     // degrees a second
    float Angle = 2;        // degrees
    float Treshold = 1;     // read by no operation
    bool enable = false;    // a shake is running
    int mode = 0;           // 1 out, 2 over, 3 back, 4 done
    // The player's vibration switch, as the scene tells it; none: always allowed.
    static inline std::function<bool()> vibration_allowed;

    void awake() override;
    void update() override;
    void Rotate();

    // The roll since Rotate(), degrees in [0, 360).
    float roll() const;

private:
    platform::Quat start_{1, 0, 0, 0};
    float roll_ = 0;  // degrees, signed
};
