/*
 * Emits, moves and retires particles on the CPU, driven by simulate(). Each step trims to the
 * limit, ages and removes the dead, moves the survivors and only then emits, walking through as
 * many cycles as the step covers. play(), stop() and pause() only change the state flags that
 * simulate() reads, apart from the reseeding on a fresh start and the optional clearing. Random
 * draws come from one per-system generator, so their order is part of the result.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/quality_settings.h"
#include "platform/render/render_system.h"

namespace platform {
namespace {
constexpr float kGravity = 9.81f;  // units per second², along the world's −y
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

Color multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

float ParticleSystem::Random::next() {
    // splitmix64: tiny, fast and the same on every platform (unlike the standard distributions)
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24; the largest result
    // is 16777215/16777216, still below 1.
    return float(z >> 40) * (1.0f / 16777216.0f);
}

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : ComponentOf(o),
      main(o.main),
      emission(o.emission),
      shape(o.shape),
      color_over_lifetime(o.color_over_lifetime),
      material(o.material),
      random_seed(o.random_seed) {}

void ParticleSystem::play() {
    // A system paused in mid-run carries on with its time and particles untouched. One paused
    // while stopped falls through and starts afresh.
    if (paused_) {
        paused_ = false;
        if (playing_) return;  // resumed
    }
    if (playing_) return;
    random_.state = random_seed;
    seeded_ = true;
    playing_ = true;
    start_cycle();
}

void ParticleSystem::start_cycle() {
    time_ = 0;
    rate_carry_ = 0;
    // Clearing the counts lets the bursts fire again in the new cycle.
    bursts_fired_.assign(emission.bursts.size(), 0);
    emitting_ = true;
}

void ParticleSystem::stop(StopBehavior behavior) {
    playing_ = false;
    emitting_ = false;
    paused_ = false;
    if (behavior == StopBehavior::stop_emitting_and_clear) clear();
}

void ParticleSystem::pause() { paused_ = true; }

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int count) {
    // Covers emit() before the first play(); a later play() from a stop reseeds anyway.
    if (!seeded_) {
        random_.state = random_seed;
        seeded_ = true;
    }
    emit_now(count);
}

void ParticleSystem::emit_now(int count) {
    // Room turns negative when the limit has dropped below the live count; the n <= 0 test covers
    // that and a negative request.
    const int room = particle_limit(engine(), main.max_particles) - particle_count();
    const int n = std::min(count, room);
    if (n <= 0) return;
    const bool world = main.simulation_space == SimulationSpace::world;
    const glm::mat4 m = world ? transform().local_to_world() : glm::mat4(1.0f);
    // Velocities take only the rotation, so in world space the object's scale affects where
    // particles start but not how fast they move.
    const Quat rot = world ? transform().rotation() : quat_identity();
    const Color birth = color_over_lifetime.enabled ? multiply(main.start_color, color_over_lifetime.start)
                                                    : main.start_color;
    // Clamped below 90 degrees, where the tangent grows without bound.
    const float spread = std::tan(glm::radians(std::clamp(shape.angle, 0.0f, 89.9f)));
    for (int i = 0; i < n; ++i) {
        Vec3 pos, dir;
        if (shape.shape == EmitterShape::sphere) {
            // A uniform z with a uniform angle spreads directions evenly over the sphere. The cube
            // root then fills the ball evenly: a draw of 0.125 gives half the radius, which
            // encloses an eighth of the volume.
            const float z = random_.next() * 2 - 1, phi = kTwoPi * random_.next();
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = Vec3(r * std::cos(phi), r * std::sin(phi), z);
            pos = dir * (shape.radius * std::cbrt(random_.next()));
        } else {
            // a point spread evenly over the unit disc; the farther out, the more the direction tilts
            const float rr = std::sqrt(random_.next()), phi = kTwoPi * random_.next();
            const Vec2 q(rr * std::cos(phi), rr * std::sin(phi));
            pos = Vec3(q * shape.radius, 0);
            // At the rim q has length 1, so the tilt equals the shape's angle; at the centre the
            // direction is straight along +z.
            dir = glm::normalize(Vec3(q * spread, 1));
        }
        Particle p;
        // Speed, lifetime and size are drawn in this order, even when constant. Reordering them
        // would change the effect a given seed produces.
        const float speed = random_.range(main.start_speed);
        // The lower limit keeps the age calculation in simulate() from dividing by zero.
        p.start_lifetime = p.remaining_lifetime = std::max(random_.range(main.start_lifetime), 1e-4f);
        p.size = random_.range(main.start_size);
        p.position = Vec3(m * glm::vec4(pos, 1));
        p.velocity = rot * dir * speed;
        p.start_color = main.start_color;
        p.color = birth;
        particles_.push_back(p);
    }
}

void ParticleSystem::emit_over(float from, float to) {
    if (!emission.enabled) return;
    // At 10 per second and steps of 0.016 s each step adds 0.16; the seventh reaches 1.12, emits
    // one particle and carries 0.12 on.
    rate_carry_ += std::max(0.0f, emission.rate_over_time) * (to - from);
    const float whole = std::floor(rate_carry_);
    rate_carry_ -= whole;
    emit_now(static_cast<int>(std::min(whole, 1e6f)));
    // Game code may add or remove bursts in mid-cycle, so the counts are fitted to the list before
    // use.
    if (bursts_fired_.size() != emission.bursts.size()) bursts_fired_.resize(emission.bursts.size(), 0);
    for (std::size_t i = 0; i < emission.bursts.size(); ++i) {
        const Burst& b = emission.bursts[i];
        for (int& fired = bursts_fired_[i]; fired < b.cycles; ++fired) {
            // The stored count, not the step's start, decides what is still due. With time 1,
            // interval 0.5 and 3 cycles, a step ending at 1.6 fires the repeats due at 1 and 1.5
            // and leaves the one at 2.
            if (b.time + float(fired) * std::max(b.interval, 0.0f) > to) break;
            emit_now(b.count);
        }
    }
}

bool ParticleSystem::simulate(float dt) {
    // Written as a negated comparison so that NaN is refused along with negative steps.
    if (paused_ || !(dt >= 0)) return false;
    const auto cap = static_cast<std::size_t>(particle_limit(engine(), main.max_particles));
    // New particles are appended and removal keeps the order, so the front holds the oldest: 100
    // particles under a limit of 60 lose the first 40.
    if (particles_.size() > cap) particles_.erase(particles_.begin(), particles_.end() - std::ptrdiff_t(cap));

    for (Particle& p : particles_) p.remaining_lifetime -= dt;
    std::erase_if(particles_, [](const Particle& p) { return p.remaining_lifetime <= 0; });
    Vec3 g(0, -kGravity * main.gravity_modifier, 0);
    // Gravity points down in the world, so in local space it is turned by the inverse rotation;
    // otherwise it would tilt with the object.
    if (main.simulation_space == SimulationSpace::local && g.y != 0)
        g = glm::inverse(transform().rotation()) * g;
    for (Particle& p : particles_) {
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        if (color_over_lifetime.enabled) {
            // Runs from 0 at birth to 1 at death: a lifetime of 4 with 1 second left gives 0.75.
            const float age = 1 - p.remaining_lifetime / p.start_lifetime;
            p.color = multiply(p.start_color, lerp(color_over_lifetime.start, color_over_lifetime.end, age));
        }
    }

    // Emission comes after the movement, so new particles stay at their starting point until the
    // next step.
    if (playing_ && emitting_) {
        const float duration = std::max(main.duration, 0.01f);
        float left = std::min(dt, duration * 100);  // a long stall emits at most a hundred cycles' worth
        // Splits the step at cycle ends. With a duration of 5, a time of 4.9 and a step of 0.3, it
        // emits from 4.9 to 5, restarts, then emits from 0 to 0.2.
        for (;;) {
            const float to = std::min(time_ + left, duration);
            emit_over(time_, to);
            left -= to - time_;
            time_ = to;
            if (time_ < duration) break;
            if (!main.looping) {
                emitting_ = false;
                break;
            }
            start_cycle();
            // When a step ends exactly on the boundary, the new cycle's bursts at time 0 wait for
            // the next step.
            if (left <= 0) break;
        }
    }
    // Clearing playing_ makes this report true once per run. After stop() it isn't reached, so a
    // stopped system doesn't report finishing.
    if (playing_ && !emitting_ && particles_.empty()) {
        playing_ = false;
        return true;
    }
    return false;
}

glm::mat4 ParticleSystem::simulation_to_world() const {
    return main.simulation_space == SimulationSpace::world ? glm::mat4(1.0f) : transform().local_to_world();
}

void ParticleSystem::on_enable() {
    engine().system<RenderSystem>().add(*this);
    if (main.play_on_awake) play();
}

void ParticleSystem::on_disable() {
    if (link_) link_.system->remove(*this);
    // the effect goes with its object; it starts afresh when the object comes back
    stop(StopBehavior::stop_emitting_and_clear);
}

float ParticleSystem::size_scale() const {
    const Vec3 s = transform().lossy_scale();
    // Absolute values keep a mirrored object's sprites positive in size: a scale of (−2, 1, 1)
    // gives 2.
    return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
}

}  // namespace platform
