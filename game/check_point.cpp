/*
 * Hands the level a place, travel axis and song time to continue from when the player's object
 * enters, then sets up the children's particle systems for a burst. The level's next preparation
 * reads that state to choose between the checkpoint and the beginning.
 */
#include "game/check_point.h"

#include <cmath>

#include "game/core_level.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

void checkPoint::start() {
    _child_Particle.clear();
    // A child without a particle system keeps an empty entry, so indices 0 and 1 in the burst
    // still mean the first and second child.
    for (const auto& child : game_object().children())
        _child_Particle.emplace_back(child->get_component<platform::ParticleSystem>());
}

void checkPoint::update() {
    if (!_sss) return;
    _sss = false;
    start_routine(_burst());
}

void checkPoint::on_trigger_enter(platform::Collider& other) {
    if (other.game_object().name() != "_user") return;
    core_level* level = _cLevel.get();
    if (!level) return;
    const platform::Vec3 at = transform().local_position();
    level->_stateCP._isGoToCheckPoint = true;
    level->_stateCP._checkPoint_position = at;
    level->_stateCP._side = _side;
    // The song time at which the object reaches the marker's tile: its index times a sixteenth.
    const int tile = std::abs(core_level::nearest(at.x)) + std::abs(core_level::nearest(at.z));
    // With `_timeStep` at 0.0625 (120 quarter notes a minute), a marker at x 6, z 4 gives tile 10
    // and 1.25 seconds.
    level->_stateCP._timePlayerCheckPoint = level->_timeStep * static_cast<float>(tile) * 2;
    start_routine(_burst());
}

void checkPoint::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(_cLevel);
    for (auto& ps : _child_Particle) remap.remap(ps);
}

platform::Routine checkPoint::_burst() {
    for (auto& ps : _child_Particle)
        if (ps) ps->main.start_color = _color;
    if (!_child_Particle.empty() && _child_Particle[0]) _child_Particle[0]->main.max_particles = 200;
    if (_child_Particle.size() > 1 && _child_Particle[1]) {
        _child_Particle[1]->main.start_speed = 12;
        _child_Particle[1]->main.start_size = 30;
    }
    co_await platform::next_frame();
}
