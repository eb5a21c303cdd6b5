#pragma once
// An engine on the simulated clock (60 frames a second) for the scenery animations, with the
// random draws scripted by the test and a measure of the angle between two rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/scenery_random.h"
#include "platform/base/log.h"
#include "platform/base/math.h"
#include "platform/core/engine.h"

namespace scenery_testing {

class SceneryTest : public ::testing::Test {
protected:
    SceneryTest() { platform::Log::instance().set_echo_to_stderr(false); }

    // Draws answer these values in order (then each draw answers its minimum); every draw's range
    // is recorded in `asked`.
    void script_draws(std::vector<float> values) {
        scenery_random::of(engine).set_source([this, values = std::move(values)](float min, float max) {
            asked.emplace_back(min, max);
            return asked.size() <= values.size() ? values[asked.size() - 1] : min;
        });
    }
    // Runs frames until the engine's game time reaches `t` seconds.
    void run_until_time(double t) {
        for (int guard = 0; engine.time().time + 1e-9 < t && guard < 1000000; ++guard) engine.step();
    }

    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    std::vector<std::pair<float, float>> asked;
};

// Degrees between two rotations, accurate also for small angles.
inline float degrees_between(const platform::Quat& a, const platform::Quat& b) {
    const platform::Quat c = glm::dot(a, b) < 0 ? -b : b;
    return glm::degrees(2 * std::atan2(glm::length(a - c), glm::length(a + c)));
}

}  // namespace scenery_testing
