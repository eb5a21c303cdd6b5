#pragma once
// A step-wise spinner (the loading wheel): turns its object about z by -10 degrees, at most once per
// `_delta` seconds of game time and at most once a frame, keeping the x and y angles.
#include "platform/core/component.h"

namespace platform {
class Transform;
}

class rotateLoad : public platform::ComponentOf<rotateLoad> {
public:
    bool _true = false;                   // set when the component starts; nothing reads it
    float _r = 0;                         // degrees, the current z angle; 0 at first
    platform::Transform* _obj = nullptr;  // the object's own transform
    float _delta = 0;                     // seconds between two steps, from the scene; 0 by default
    float oldTime = 0;                    // engine time (seconds) of the last step, or of the start

    void start() override;
    // Takes one step once more than `_delta` seconds have passed since the last one.
    void update() override;
    void remap_references(const platform::ObjectRemap& remap) override;
};
