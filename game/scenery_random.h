#pragma once
// The random draws of the scenery animations. One generator per engine, so a run seeded the same
// way repeats; tests seed it, or put a source of their own in its place to choose the draws.
#include <cstdint>
#include <functional>
#include <random>

#include "platform/core/engine.h"

class scenery_random : public platform::EngineSystem {
public:
    // Answers one draw: a float from `min` to `max`.
    using Source = std::function<float(float min, float max)>;

    explicit scenery_random(platform::Engine&) {}

    // A uniform float from `min` to `max`.
    float range(float min, float max);
    void seed(std::uint32_t value) { rng_.seed(value); }
    // Draws come from `source` instead of the generator; an empty source brings the generator back.
    void set_source(Source source) { source_ = std::move(source); }

    // The generator of the component's engine.
    static scenery_random& of(platform::Engine& engine) { return engine.system<scenery_random>(); }

private:
    std::mt19937 rng_{std::random_device{}()};
    Source source_;
};
