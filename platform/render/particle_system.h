#pragma once
// Particle effects as data: a system emits particles from a shape at its object, moves them with
// their speed and gravity and lets them die after their lifetime; the window draws each as a
// camera-facing sprite of its size and colour. Settings live in modules named as in the usual
// engines (main, emission, shape, colour over lifetime); game code changes them freely and the
// changes apply to particles emitted afterwards.
//
// Live systems are stepped by their engine's RenderSystem once per frame (see render_system.h).
// Everything is deterministic: each system draws from its own generator, reseeded with
// random_seed whenever it starts playing from a stop.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/render_link.h"

namespace platform {

enum class SimulationSpace {
    local,  // particles move with the object
    world,  // particles stay where they were emitted
};
enum class EmitterShape {
    sphere,  // from inside a ball of the shape's radius, outwards
    cone,    // from a disc of the shape's radius facing the object's +z, spreading up to the shape's angle
};
enum class StopBehavior { stop_emitting, stop_emitting_and_clear };
// What happens to the object when a non-looping system has finished and its last particle died.
enum class StopAction { none, disable, destroy };

// A start value drawn uniformly from [min, max] for each particle; a single number is constant.
struct MinMax {
    float min = 0;
    float max = 0;
    MinMax() = default;
    MinMax(float value) : min(value), max(value) {}
    MinMax(float lo, float hi) : min(lo), max(hi) {}
};

struct Particle {
    Vec3 position{0.0f};  // in the simulation space
    Vec3 velocity{0.0f};  // units per second, in the simulation space
    Color start_color;
    Color color;                   // now: the start colour times the colour over lifetime
    float size = 1;                // diameter, world units
    float start_lifetime = 1;      // seconds
    float remaining_lifetime = 1;  // seconds
};

class ParticleSystem : public ComponentOf<ParticleSystem> {
public:
    struct MainModule {
        float duration = 5;        // seconds of one emission cycle (at least 0.01)
        bool looping = true;       // start a new cycle when one ends; else stop emitting
        MinMax start_lifetime{5};  // seconds
        MinMax start_speed{5};     // units per second, along the shape's direction
        MinMax start_size{1};      // world units
        Color start_color{1, 1, 1, 1};
        float gravity_modifier = 0;  // multiples of gravity, 9.81 units/s² along the world's −y
        SimulationSpace simulation_space = SimulationSpace::local;
        bool play_on_awake = true;       // play whenever the component becomes live
        bool use_unscaled_time = false;  // step with real frame time, ignoring the time scale
        // emission stops at this many, or at the engine's particle budget when that is lower
        // (platform/core/quality_settings.h); a lower limit drops the oldest
        int max_particles = 1000;
        StopAction stop_action = StopAction::none;
    };
    struct Burst {
        float time = 0;          // seconds into the cycle
        int count = 30;          // particles per burst
        int cycles = 1;          // bursts per cycle
        float interval = 0.01f;  // seconds between them
    };
    struct EmissionModule {
        bool enabled = true;
        float rate_over_time = 10;  // particles per second
        std::vector<Burst> bursts;
    };
    struct ShapeModule {
        EmitterShape shape = EmitterShape::cone;
        float radius = 1;  // world units
        float angle = 25;  // cone: spread at the rim, degrees from the axis
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Color start{1, 1, 1, 1};  // multiplies the start colour at birth ...
        Color end{1, 1, 1, 0};    // ... blending to this at death
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    ColorOverLifetimeModule color_over_lifetime;
    std::shared_ptr<Material> material;  // how the window draws the sprites; null: a plain soft dot
    std::uint32_t random_seed = 1;

    ParticleSystem() = default;
    // Copies the settings, not the particles or the playing state.
    ParticleSystem(const ParticleSystem& other);

    // Starts emitting from the beginning of a cycle, or resumes a paused system.
    void play();
    // Stops emitting; particles already out live on unless cleared.
    void stop(StopBehavior behavior = StopBehavior::stop_emitting);
    // Freezes the system as it is until play().
    void pause();
    void clear();          // removes every particle
    void emit(int count);  // emits at once, playing or not (up to max_particles)
    // Advances by dt seconds: what the engine calls every frame. Returns true when a non-looping
    // system has just finished (its last particle died after emission ended).
    bool simulate(float dt);

    bool is_playing() const { return playing_ && !paused_; }  // until a finished run's last particle dies
    bool is_paused() const { return paused_; }
    bool is_emitting() const { return playing_ && emitting_ && !paused_; }
    bool is_alive() const { return (playing_ && emitting_) || !particles_.empty(); }
    int particle_count() const { return static_cast<int>(particles_.size()); }
    float time() const { return time_; }  // seconds into the current cycle

    const std::vector<Particle>& particles() const { return particles_; }
    // Simulation space to world: the object's world matrix in local space, the identity in world space.
    glm::mat4 simulation_to_world() const;
    Vec3 world_position(const Particle& p) const {
        return Vec3(simulation_to_world() * glm::vec4(p.position, 1));
    }
    // What a particle's size is multiplied by in the world: the largest component of the object's
    // world scale, so an effect scaled down with its object shrinks its sprites too (in either
    // simulation space), as its positions and speeds shrink in local space.
    float size_scale() const;

    void on_enable() override;
    void on_disable() override;

private:
    friend class RenderSystem;
    struct Random {
        std::uint64_t state = 0;
        float next();  // uniform in [0, 1)
        float range(const MinMax& m) { return m.min + (m.max - m.min) * next(); }
    };
    void start_cycle();
    void emit_now(int count);
    void emit_over(float from, float to);  // the emission due between two times of the cycle

    std::vector<Particle> particles_;
    std::vector<int> bursts_fired_;  // per burst, the repeats done in this cycle
    Random random_;
    bool seeded_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    float time_ = 0;
    float rate_carry_ = 0;  // the fraction of a particle owed by the rate
    RenderLink link_;
};

}  // namespace platform
