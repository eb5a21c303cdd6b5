#pragma once
// The "tap to start" hint of the game panel: its `hint` object is shown while the current level is
// ready and waits for the tap that starts song and travel (after Play, Replay, Resume, a respawn or
// a continue), and hidden from that tap on, while paused and whenever taps do not reach the level.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/tracked.h"

class tap_hint : public platform::ComponentOf<tap_hint> {
public:
    platform::Ref<platform::GameObject> hint;  // scene: shown while the level waits for its tap

    void late_update() override;  // after the level's frame and its routines, so it shows in that frame
    void remap_references(const platform::ObjectRemap& remap) override;
};
