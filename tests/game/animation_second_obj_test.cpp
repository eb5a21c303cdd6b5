/*
 * Checks the rocking of a scenery object about x, about y or both, in steps separated by a drawn
 * wait. Each test scripts the random draws, builds the object with its switches and starting
 * angles, and runs one frame to start it. The time of that frame is the zero point for the rest:
 * the tests run the simulated clock to moments between two steps and compare the rotation with the
 * angle worked out for that step. Scripting and switches must therefore come before the first
 * frame.
 */
#include "game/animation_second_obj.h"

#include <string>

#include "platform/core/transform.h"
#include "scenery_fixture.h"

namespace {

using platform::quat_from_euler;
using platform::Vec3;
using scenery_testing::degrees_between;

class AnimationSecondObjTest : public scenery_testing::SceneryTest {
protected:
    // Angles and switches are set before any frame runs, since the first frame reads them to work
    // out the ends and to choose which rockings to start.
    _animationSecondObj& make(bool rotate1, bool rotate2, Vec3 euler) {
        auto& o = engine.create_object("scenery");
        o.transform().set_local_euler_angles(euler);
        auto& a = o.add_component<_animationSecondObj>();
        a._rotate1 = rotate1;
        a._rotate2 = rotate2;
        return a;
    }
    double start() {
        engine.step();
        return engine.time().time;
    }
    // Expects the object's rotation to be these Euler angles.
    void expect_angles(const _animationSecondObj& a, Vec3 euler, const std::string& where) {
        // Compares the rotations themselves and not their Euler angles, as -76.5 and 283.5 degrees
        // are the same turn.
        EXPECT_LT(degrees_between(a.transform().local_rotation(), quat_from_euler(euler)), 0.01f)
            << where << ": expected (" << euler.x << ", " << euler.y << ", " << euler.z << ")";
    }
};

TEST_F(AnimationSecondObjTest, StartDrawsFourWaitsInOrder) {
    script_draws({0.5f, 7, 8, 9});
    auto& a = make(false, false, Vec3(10, 30, 40));
    start();
    // Four draws, each asked for with the range 0.5 to 20. The four different scripted values then
    // show which field takes which draw.
    EXPECT_EQ(asked, (std::vector<std::pair<float, float>>(4, {0.5f, 20})));
    EXPECT_EQ(a._rndRotate1, 0.5f);
    EXPECT_EQ(a._rndRotate2, 7);
    EXPECT_EQ(a._rndMovedUp, 8);
    EXPECT_EQ(a.__rndMovedHorizontal, 9);
    EXPECT_TRUE(a._start);
    EXPECT_EQ(a._tr, &a.transform());
    // no switch on: nothing rocks
    engine.run_frames(120);
    expect_angles(a, Vec3(10, 30, 40), "unswitched");
    EXPECT_EQ(engine.routines().active_count(), 0u);
}

// `from` and `to` are the expected ends. The first swing runs from `to` to `from`, so it starts at
// the `to` end.
struct RockCase {
    std::string name;
    bool rotate1, rotate2;
    Vec3 initial, from, to;
};

TEST_F(AnimationSecondObjTest, RocksInTwentyStepsTowardFromFirstThenBack) {
    const std::vector<RockCase> cases = {
        {"about x", true, false, {10, 30, 40}, {-105, 30, 40}, {-75, 30, 40}},
        {"about y", false, true, {20, 0, 40}, {20, 0, 40}, {20, 360, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one engine and one record of draws, so each begins with an empty record.
        asked.clear();
        script_draws({0.5f});
        auto& a = make(c.rotate1, c.rotate2, c.initial);
        const double t0 = start();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a._from[k], c.from[k], 1e-3f);
            EXPECT_NEAR(a._to[k], c.to[k], 1e-3f);
        }
        // mid-way between steps, which come every 0.5 s: step k + 1 of the first swing, then the
        // second swing from `_from` toward `_to`
        for (int k = 0; k < 26; ++k) {
            // The first step falls in the starting frame itself, so a quarter second in, one step
            // is already done: -75 - 30 / 20 = -76.5 about x, or 360 - 18 = 342 about y.
            run_until_time(t0 + 0.25 + 0.5 * k);
            const Vec3 expected = k < 20 ? c.to + (c.from - c.to) * (static_cast<float>(k + 1) / 20)
                                         : c.from + (c.to - c.from) * (static_cast<float>(k - 19) / 20);
            expect_angles(a, expected, "step " + std::to_string(k));
            // `side` flips with the first step of the second swing: at k = 19 the object stands at
            // `_from`, and at k = 20 it is back at -103.5 about x.
            EXPECT_EQ(a.side, k >= 20);
        }
        // Ends this case's rocking before the next case builds its own object. The extra frame
        // lets the removal take effect.
        engine.destroy(a.game_object());
        engine.step();
    }
}

TEST_F(AnimationSecondObjTest, BothSwitchesTakeTheSecondEndsAndRunTwoRockings) {
    script_draws({0.5f});
    auto& a = make(true, true, Vec3(10, 30, 40));
    const double t0 = start();
    EXPECT_EQ(engine.routines().active_count(), 2u);
    // the y pair was read after the x rocking's first step had turned the object to -76.5 about x
    EXPECT_NEAR(a._from.x, 360 - 76.5f, 1e-3f);
    EXPECT_NEAR(a._from.y, 0, 1e-3f);
    EXPECT_NEAR(a._from.z, 40, 1e-3f);
    EXPECT_NEAR(a._to.y, 360, 1e-3f);
    for (int k = 0; k < 20; ++k) {
        run_until_time(t0 + 0.25 + 0.5 * k);
        // x stays at -76.5 because the y ends have replaced the x ends in the `_from` and `_to`
        // that both rockings use.
        expect_angles(a, Vec3(-76.5f, 360 - 18.0f * static_cast<float>(k + 1), 40),
                      "step " + std::to_string(k));
    }
    // Past the 10 s of the first swing, neither rocking has ended.
    run_until_time(t0 + 12);
    EXPECT_EQ(engine.routines().active_count(), 2u);
}

TEST_F(AnimationSecondObjTest, TimeScaleZeroHoldsTheRocking) {
    script_draws({0.5f});
    auto& a = make(true, false, Vec3(0, 0, 0));
    const double t0 = start();
    // Steps at 0, 0.5 and 1 s have run: -75 - 3 * 1.5 = -79.5.
    run_until_time(t0 + 1.25);  // third step
    expect_angles(a, Vec3(-79.5f, 0, 0), "before the pause");
    engine.set_time_scale(0);
    engine.run_frames(600);
    expect_angles(a, Vec3(-79.5f, 0, 0), "paused");
    engine.set_time_scale(1);
    // 30 frames are 0.5 s, enough for exactly one more step, to -81. A wait that had gone on
    // counting during the pause would have taken it further.
    engine.run_frames(30);
    expect_angles(a, Vec3(-81, 0, 0), "resumed");
}

TEST_F(AnimationSecondObjTest, DeactivationEndsTheRocking) {
    script_draws({0.5f});
    auto& a = make(true, false, Vec3(0, 0, 0));
    start();
    a.game_object().set_active(false);
    engine.run_frames(120);
    a.game_object().set_active(true);
    // Two seconds would bring four more steps, but the object keeps the angle of its very first
    // step: becoming active again does not restart the rocking.
    engine.run_frames(120);
    expect_angles(a, Vec3(-76.5f, 0, 0), "after");
}

}  // namespace
