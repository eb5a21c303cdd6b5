/*
 * Checks that the spinner turns by -10 degrees about z each time more than its interval of scaled
 * time has passed, and holds still while time is stopped. Each test builds a spinner on a tilted
 * object, lets one step start it, then advances the engine and watches the angle. The frame-rate
 * cases share one engine, so each sets its own frame time and destroys its spinner before the next
 * begins.
 */
#include "game/rotate_load.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/transform.h"
#include "scenery_fixture.h"

namespace {

using platform::quat_from_euler;
using platform::Vec3;
using scenery_testing::degrees_between;

class RotateLoadTest : public scenery_testing::SceneryTest {
protected:
    rotateLoad& make(float delta) {
        auto& o = engine.create_object("load");
        o.transform().set_local_euler_angles(Vec3(20, 50, 0));
        auto& r = o.add_component<rotateLoad>();
        r._delta = delta;
        return r;
    }
};

struct RateCase {
    double frame_time;    // seconds
    // At 1/64 s, 6 frames give 0.094 s and 7 give 0.109 s, so the count is 7.
    int frames_per_step;  // the first frame count whose time exceeds 0.1 s
};

TEST_F(RotateLoadTest, StepsTenDegreesAtMostOncePerIntervalWhateverTheFrameRate) {
    const std::vector<RateCase> cases = {{1.0 / 64, 7}, {0.03, 4}, {0.045, 3}, {0.25, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("frame time " + std::to_string(c.frame_time));
        engine.sim_clock()->set_frame_time(c.frame_time);
        auto& r = make(0.1f);
        engine.step();
        EXPECT_TRUE(r._true);
        EXPECT_EQ(r._obj, &r.transform());
        const double t0 = engine.time().time;
        EXPECT_FLOAT_EQ(r.oldTime, static_cast<float>(t0));
        EXPECT_EQ(r._r, 0);
        std::vector<double> steps;
        float last = r._r;
        while (engine.time().time - t0 < 5) {
            engine.step();
            if (r._r != last) {
                EXPECT_EQ(r._r, last - 10);
                last = r._r;
                steps.push_back(engine.time().time);
            }
        }
        // The wait restarts at the frame of the last step, with no catching up: at 0.25 s a frame
        // there is still one step per frame.
        const double interval = c.frame_time * c.frames_per_step;
        ASSERT_FALSE(steps.empty());
        EXPECT_NEAR(steps[0] - t0, interval, 1e-6);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            EXPECT_GT(steps[i] - steps[i - 1], 0.1);
            EXPECT_NEAR(steps[i] - steps[i - 1], interval, 1e-6);
        }
        // The small margin keeps a whole quotient from rounding down, as with 5 s / 0.25 s = 20
        // steps.
        EXPECT_EQ(static_cast<double>(steps.size()), std::floor((engine.time().time - t0) / interval + 1e-6));
        // the x and y angles stay; z follows the steps
        EXPECT_LT(degrees_between(r.transform().local_rotation(), quat_from_euler(Vec3(20, 50, r._r))),
                  0.01f);
        engine.destroy(r.game_object());
        engine.step();
    }
}

TEST_F(RotateLoadTest, TimeScaleZeroHoldsTheSpinner) {
    auto& r = make(0.1f);
    engine.run_frames(30);
    const float before = r._r;
    EXPECT_LT(before, 0);
    engine.set_time_scale(0);
    engine.run_frames(300);
    EXPECT_EQ(r._r, before);
    engine.set_time_scale(1);
    engine.run_frames(30);
    EXPECT_LT(r._r, before);
}

}  // namespace
