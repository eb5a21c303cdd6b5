#pragma once
// A checkpoint marker above a checkpoint tile. When the player's object (the object named "_user")
// enters its trigger volume, the marker records itself in its level's checkpoint state and plays a
// short burst on its particle systems.
#include <vector>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/render/particle_system.h"

class core_level;

class checkPoint : public platform::ComponentOf<checkPoint> {
public:
    platform::Ref<core_level> _cLevel;  // the level controller; set by the track builder
    bool _side = false;       // travel axis after turning on the marker's tile (true: +x); set by the builder
    bool _FirstInput = true;  // kept with the marker; nothing reads it
    bool _sss = false;        // set in the scene: play the burst next frame, then clear
    // The particle system of each child, child i at index i (none where a child has none).
    std::vector<platform::Ref<platform::ParticleSystem>> _child_Particle;
    platform::Color _color{1};  // start colour the burst gives every particle system

    void start() override;  // collects `_child_Particle`
    void update() override;
    void on_trigger_enter(platform::Collider& other) override;
    void remap_references(const platform::ObjectRemap& remap) override;

    platform::Routine _burst();
};
