#pragma once
// A small scene that exercises the engine layer end to end until the game's own scenes exist:
// a ball drops onto a row of tiles, rolls along them under a routine's control, passes a trigger
// and comes to rest, while a generated tone plays. Each frame's state goes to a callback.
#include <functional>
#include <string>

#include "platform/core/engine.h"

namespace app {

struct DemoFrame {
    long frame;
    double time;
    float ball_x, ball_y;
    double audio_seconds;
    std::string event;  // what happened this frame, if anything
};

// Registers the scene "demo" on the engine; `report` sees every frame.
void register_demo_scene(platform::Engine& engine, std::function<void(const DemoFrame&)> report);

}  // namespace app
