/*
 * Checks an animation that pulses an object's scale and sways it about z, each between two ends
 * and with its own drawn duration. The tests script or seed the draws, build named objects with
 * the two switches, and take the first frame as time zero. Expected values come from a triangle
 * wave over the elapsed game time, compared within a few frames of lag. The other tests cover the
 * ends chosen at the start, the switches, a stopped clock and deactivation.
 */
#include "game/animtion_puzzle.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/transform.h"
#include "scenery_fixture.h"

namespace {

using platform::Quat;
using platform::quat_from_euler;
using platform::Vec3;
using scenery_testing::degrees_between;

class AnimtionPuzzleTest : public scenery_testing::SceneryTest {
protected:
    // The name matters: an object called `_iconRwewardAfterDie` gets its own durations and ends.
    // The switches must be set before the first frame, which starts the animations.
    animtionPuzzle& make(const std::string& name, bool scale, bool rotate) {
        auto& o = engine.create_object(name);
        auto& p = o.add_component<animtionPuzzle>();
        p._isAnimScale = scale;
        p._isAnimRotate = rotate;
        return p;
    }
    // Starts the component (the first frame) and returns the game time of that frame.
    double start() {
        engine.step();
        return engine.time().time;
    }
};

// The back-and-forth position: 0 at the `from` end, 1 at the `to` end, `duration` seconds each way.
float triangle(double t, double duration) {
    // Folds the time into one cycle there and back. With 5 s each way, t = 6 gives phase 6 and (10
    // - 6) / 5 = 0.8, and t = 12.5 gives phase 2.5 and 0.5.
    const double phase = std::fmod(t, 2 * duration);
    return static_cast<float>(phase < duration ? phase / duration : (2 * duration - phase) / duration);
}

struct EndsCase {
    std::string name;
    std::vector<std::pair<float, float>> ranges;  // the draws asked for, in order
    float dur_rotate, dur_scale;
    Vec3 from_rotate, to_rotate, from_scale, to_scale;
};

// Both cases script the same four values. The ordinary object uses the first two, 3.5 and 5; the
// icon draws those as well and then replaces them with 1.5 and 1.25.
TEST_F(AnimtionPuzzleTest, EndsFollowTheDrawnDurationsAndTheRewardIconHasItsOwn) {
    const std::vector<EndsCase> cases = {
        {"puzzle",
         {{3, 4}, {4, 6}},
         3.5f,
         5,
         {0, 0, -31.5f},
         {0, 0, 35},
         {0.86f, 0.86f, 0},
         {0.62f, 0.62f, 0}},
        {"_iconRwewardAfterDie",
         {{3, 4}, {4, 6}, {1, 2}, {0.9f, 2}},
         1.5f,
         1.25f,
         {0, 0, -10},
         {0, 0, 10},
         {1, 1, 1},
         {0.8f, 0.8f, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        script_draws({3.5f, 5, 1.5f, 1.25f});
        // With both switches off only the durations and ends are worked out, and nothing moves.
        auto& p = make(c.name, false, false);
        start();
        EXPECT_EQ(asked, c.ranges);
        EXPECT_FLOAT_EQ(p._durRotate, c.dur_rotate);
        EXPECT_FLOAT_EQ(p._durScale, c.dur_scale);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(p._fromRotate[k], c.from_rotate[k]);
            EXPECT_FLOAT_EQ(p._toRotate[k], c.to_rotate[k]);
            EXPECT_FLOAT_EQ(p._fromScale[k], c.from_scale[k]);
            EXPECT_FLOAT_EQ(p._toScale[k], c.to_scale[k]);
        }
        EXPECT_EQ(p._trGO_animation, &p.transform());
    }
}

TEST_F(AnimtionPuzzleTest, DurationsAreDrawnFromTheirRanges) {
    // Real draws instead of scripted ones; the fixed seed makes every run the same.
    scenery_random::of(engine).seed(7);
    std::vector<animtionPuzzle*> all;
    for (int i = 0; i < 50; ++i) all.push_back(&make("p" + std::to_string(i), false, false));
    start();
    // Both start outside the range of 4 to 6, so the first object replaces them.
    float lowest = 10, highest = 0;
    for (auto* p : all) {
        EXPECT_GE(p->_durRotate, 3);
        EXPECT_LE(p->_durRotate, 4);
        EXPECT_GE(p->_durScale, 4);
        EXPECT_LE(p->_durScale, 6);
        lowest = std::min(lowest, p->_durScale);
        highest = std::max(highest, p->_durScale);
    }
    EXPECT_GT(highest - lowest, 0.5f);  // drawn, not one value for all
}

TEST_F(AnimtionPuzzleTest, BothSwitchesOffLeaveTheObjectAlone) {
    auto& p = make("still", false, false);
    // Unequal scales and a tilt that no end of the animation has, so that even a single write by
    // it would show.
    p.transform().set_local_scale(Vec3(2, 3, 4));
    p.transform().set_local_euler_angles(Vec3(0, 0, 25));
    const Quat rotation = p.transform().local_rotation();
    start();
    engine.run_frames(600);
    EXPECT_EQ(p.transform().local_scale(), Vec3(2, 3, 4));
    EXPECT_EQ(p.transform().local_rotation(), rotation);
    EXPECT_EQ(engine.routines().active_count(), 0u);
}

TEST_F(AnimtionPuzzleTest, PulseDrawnAsFiveRunsBetweenTheTwoScalesFiveSecondsEachWay) {
    script_draws({3.5f, 5});
    auto& p = make("puzzle", true, false);
    const double t0 = start();
    float highest = 0, lowest = 10;
    // a few frames of lag build up over the cycles (the first frame adds no time)
    const float tolerance = 4 * (0.86f - 0.62f) / 5 / 60;
    // Both ends and points between them on each way: 5 and 15 s are at the small end, 10 s at the
    // large one, and 12.5 s is half way at 0.74.
    const std::vector<double> checks = {1, 2.5, 4, 5, 6, 7.5, 9, 10, 11, 12.5, 15, 17.5};
    std::size_t next = 0;
    // 20 s are two full cycles of 5 s out and 5 s back.
    while (engine.time().time - t0 < 20) {
        engine.step();
        const Vec3 s = p.transform().local_scale();
        // Both scale ends have z = 0, so the object is flat from the first animated frame on.
        EXPECT_EQ(s.z, 0);
        EXPECT_EQ(s.x, s.y);
        highest = std::max(highest, s.x);
        lowest = std::min(lowest, s.x);
        const double t = engine.time().time - t0;
        // The small margin absorbs rounding in the summed frame times. The expected value is taken
        // at the time actually reached, not at the nominal check time.
        if (next < checks.size() && t + 1e-9 >= checks[next]) {
            EXPECT_NEAR(s.x, 0.86f + (0.62f - 0.86f) * triangle(t, 5), tolerance) << "at " << t << " s";
            ++next;
        }
    }
    // Guards against checks that were never reached and so never compared.
    EXPECT_EQ(next, checks.size());
    // The pulse touches both ends exactly and never overshoots them, which the tolerance above
    // would let pass.
    EXPECT_FLOAT_EQ(highest, 0.86f);
    EXPECT_FLOAT_EQ(lowest, 0.62f);
    EXPECT_EQ(p.transform().local_rotation(), platform::quat_identity());  // the sway is off
}

TEST_F(AnimtionPuzzleTest, SwayTurnsAboutZBetweenItsEnds) {
    script_draws({3.5f, 5});
    auto& p = make("puzzle", false, true);
    const double t0 = start();
    // The sway covers 35 + 31.5 = 66.5 degrees in 3.5 s, or 19 degrees a second, so four frames
    // allow about 1.27 degrees.
    const float tolerance = 4 * 66.5f / 3.5f / 60;  // degrees, a few frames of lag
    // The times must rise, because the clock only runs forward. 1.75 s is half way at 1.75
    // degrees, 3.5 s is the far end at 35, and 7 s is back at -31.5.
    for (double at : {0.5, 1.75, 3.5, 4.0, 6.0, 7.0, 8.75, 12.0}) {
        run_until_time(t0 + at);
        const double t = engine.time().time - t0;
        const float z = -31.5f + 66.5f * triangle(t, 3.5);
        EXPECT_LT(degrees_between(p.transform().local_rotation(), quat_from_euler(Vec3(0, 0, z))), tolerance)
            << "at " << t << " s";
    }
    EXPECT_EQ(p.transform().local_scale(), Vec3(1, 1, 1));  // the pulse is off
}

TEST_F(AnimtionPuzzleTest, TimeScaleZeroHoldsPulseAndSway) {
    script_draws({3.5f, 5});
    auto& p = make("puzzle", true, true);
    start();
    engine.run_frames(60);
    const Vec3 scale = p.transform().local_scale();
    const Quat rotation = p.transform().local_rotation();
    engine.set_time_scale(0);
    // Five seconds of frames with no game time: pulse and sway must hold exactly, without any
    // tolerance.
    engine.run_frames(300);
    EXPECT_EQ(p.transform().local_scale(), scale);
    EXPECT_EQ(p.transform().local_rotation(), rotation);
    engine.set_time_scale(1);
    engine.run_frames(60);
    // 1 s on from 1 s in: both still on their first way out
    EXPECT_NEAR(p.transform().local_scale().x, 0.86f - 0.24f * 2 / 5, 0.24f / 5 / 60 * 3);
    // After 2 s of game time the sway is at -31.5 + 38 = 6.5 degrees and the pulse at 0.86 - 0.096
    // = 0.764. The tolerance is three frames, 0.95 degrees.
    EXPECT_LT(degrees_between(p.transform().local_rotation(),
                              quat_from_euler(Vec3(0, 0, -31.5f + 66.5f * 2 / 3.5f))),
              3 * 66.5f / 3.5f / 60);
}

TEST_F(AnimtionPuzzleTest, DeactivationEndsTheAnimationForGood) {
    script_draws({3.5f, 5});
    auto& p = make("puzzle", true, true);
    start();
    engine.run_frames(30);
    const Vec3 scale = p.transform().local_scale();
    p.game_object().set_active(false);
    engine.run_frames(30);
    // Deactivation has ended the routines and activation does not start them again, so the scale
    // stays where it was caught, part of the way through a pulse.
    p.game_object().set_active(true);
    engine.run_frames(120);
    EXPECT_EQ(p.transform().local_scale(), scale);
    EXPECT_EQ(engine.routines().active_count(), 0u);
}

}  // namespace
