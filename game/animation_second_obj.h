#pragma once
// Slowly rocks a piece of scenery: in twenty steps from one end to the other, one step every
// `_rndRotate1` seconds of game time, then back. `_rotate1` rocks about x between -105 and -75
// degrees; `_rotate2` turns about y through a full circle. Both ends keep the other angles the
// object had when it started.
#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace platform {
class Transform;
}

class _animationSecondObj : public platform::ComponentOf<_animationSecondObj> {
public:
    bool _start = false;                 // set when the component starts; nothing reads it
    bool _rotate1 = false;               // scene switch: rock about the x axis; off by default
    bool _rotate2 = false;               // scene switch: turn about the y axis; off by default
    bool _movedUp = false;               // scene switch; nothing reads it
    bool _movedHorizontal = false;       // scene switch; nothing reads it
    float _rndRotate1 = 0;               // seconds between two steps of the rocking, drawn from 0.5 to 20
    float _rndRotate2 = 0;               // drawn at start like the first; nothing reads it
    float _rndMovedUp = 0;               // drawn at start; nothing reads it
    float __rndMovedHorizontal = 0;      // drawn at start; nothing reads it
    bool side = false;                   // true: the current swing runs from `_from` to `_to`
    platform::Transform* _tr = nullptr;  // the object's own transform
    platform::Vec3 _from{0}, _to{0};     // Euler degrees, the two ends of the rocking

    // Draws the waits and starts a rocking for each switch that is on; with both on, the second
    // pair of ends replaces the first and two rockings run at once.
    void start() override;
    void remap_references(const platform::ObjectRemap& remap) override;

private:
    // One swing of twenty steps, then the direction turns and a new swing starts.
    platform::Routine rocking();
};
