#pragma once
// Pulses and sways a picture or button: its local scale goes back and forth between two ends, and so
// does its rotation about z, each over a duration drawn once when the object starts. Runs in game
// time (frame time), so a time scale of 0 holds it; deactivating the object ends it for good.
#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace platform {
class Transform;
}

class animtionPuzzle : public platform::ComponentOf<animtionPuzzle> {
public:
    float _durRotate = 0;                            // seconds of one sway in one direction; drawn at start
    float _durScale = 0;                             // seconds of one pulse in one direction; drawn at start
    platform::Vec3 _fromRotate{0}, _toRotate{0};     // Euler degrees, the two ends of the sway
    platform::Vec3 _fromScale{0}, _toScale{0};       // the two ends of the pulse
    platform::Transform* _trGO_animation = nullptr;  // the animated transform (the object's own)
    bool _isAnimScale = false;                       // scene switch: pulse on; off by default
    bool _isAnimRotate = false;                      // scene switch: sway on; off by default

    // Draws the durations, sets the ends from them (fixed ends for the reward icon) and starts the
    // pulse and the sway that are switched on.
    void start() override;
    void remap_references(const platform::ObjectRemap& remap) override;

private:
    // One back-and-forth of the scale, then a new pulse.
    platform::Routine pulse();
    // One back-and-forth of the rotation, then a new sway.
    platform::Routine sway();
};
