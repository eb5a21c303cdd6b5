// The checkpoint marker on its own: what it collects, who triggers it, what it records, its burst.
#include "game/check_point.h"

#include <gtest/gtest.h>

#include "level_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace {

using platform::Vec3;

// Places markers and drops bodies through them, so that the trigger is reached by real physics and
// not by a direct call.
class CheckPointTest : public level_testing::LevelTest {
protected:
    // A live marker at `at` under the tile parent, given to the level.
    checkPoint& place_marker(const Vec3& at, bool side) {
        auto& copy = engine.instantiate(*marker, tiles);
        // The copy is switched on here, and the level and side are set before a frame runs, so the
        // marker has them before anything can touch it.
        copy.set_active(true);
        copy.transform().set_local_position(at);
        auto& cp = *copy.get_component<checkPoint>();
        cp._cLevel = level;
        cp._side = side;
        return cp;
    }
    // A falling body named `name` dropped through the marker at `at`.
    platform::GameObject& drop(const std::string& name, const Vec3& at) {
        auto& o = engine.create_object(name);
        // Three units above the marker, so that gravity carries the body down through the volume.
        o.transform().set_local_position(at + Vec3(0, 3, 0));
        o.add_component<platform::Rigidbody>();
        o.add_component<platform::BoxCollider>().set_size(Vec3(0.5f));
        return o;
    }
};

TEST_F(CheckPointTest, StartCollectsTheParticleSystemOfEachChild) {
    auto& cp = place_marker(Vec3(3, 0, 0), true);
    // The list is filled in the first frame, in the order of the children.
    engine.step();
    ASSERT_EQ(cp._child_Particle.size(), 2u);
    EXPECT_EQ(cp._child_Particle[0]->game_object().name(), "glow");
    EXPECT_EQ(cp._child_Particle[1]->game_object().name(), "sparks");
}

TEST_F(CheckPointTest, OnlyTheUserTriggersItAndItRecordsTheSongTimeOfItsTile) {
    level->_timeStep = 0.0625f;  // 120 quarter notes per minute
    // The fixture's own user object is switched off, so that only the dropped bodies can reach the
    // marker.
    user->set_active(false);
    auto& cp = place_marker(Vec3(12, 0, 7), false);
    engine.step();
    auto& stranger = drop("ball", Vec3(12, 0, 7));
    engine.run_frames(90);
    // Proves that the ball really passed the marker. Without this, a ball that missed would also
    // leave the record empty.
    ASSERT_LT(stranger.transform().position().y, -3.0f);  // it went through the volume
    EXPECT_FALSE(level->_stateCP._isGoToCheckPoint);

    // Same body, same path and another name, so the name alone makes the difference.
    drop("_user", Vec3(12, 0, 7));
    engine.run_frames(60);
    EXPECT_TRUE(level->_stateCP._isGoToCheckPoint);
    EXPECT_EQ(level->_stateCP._checkPoint_position, Vec3(12, 0, 7));
    EXPECT_FALSE(level->_stateCP._side);
    EXPECT_FLOAT_EQ(level->_stateCP._timePlayerCheckPoint, 2.375f);  // 0.0625 × 19 × 2
    // the burst
    EXPECT_EQ(cp._child_Particle[0]->main.start_color, cp._color);
    EXPECT_EQ(cp._child_Particle[1]->main.start_color, cp._color);
    EXPECT_EQ(cp._child_Particle[0]->main.max_particles, 200);
    EXPECT_FLOAT_EQ(cp._child_Particle[1]->main.start_speed.max, 12);
    EXPECT_FLOAT_EQ(cp._child_Particle[1]->main.start_size.max, 30);
}

// The times follow from the positions: (3 + 0) * 0.0625 * 2 = 0.375, then (5 + 2) * 0.0625 * 2 =
// 0.875. The second pass replaces position, side and time together.
TEST_F(CheckPointTest, TheLastMarkerPassedWins) {
    level->_timeStep = 0.0625f;
    user->set_active(false);
    place_marker(Vec3(3, 0, 0), true);
    place_marker(Vec3(5, 0, 2), false);
    engine.step();
    drop("_user", Vec3(3, 0, 0));
    engine.run_frames(60);
    EXPECT_FLOAT_EQ(level->_stateCP._timePlayerCheckPoint, 0.375f);
    drop("_user", Vec3(5, 0, 2));
    engine.run_frames(60);
    EXPECT_EQ(level->_stateCP._checkPoint_position, Vec3(5, 0, 2));
    EXPECT_FALSE(level->_stateCP._side);
    EXPECT_FLOAT_EQ(level->_stateCP._timePlayerCheckPoint, 0.875f);
}

TEST_F(CheckPointTest, TheSceneFlagPlaysTheBurstOnceAndClears) {
    auto& cp = place_marker(Vec3(3, 0, 0), true);
    engine.step();
    // The value before the burst. The burst lowers it to 200, which makes it a sign that the burst
    // has played.
    EXPECT_EQ(cp._child_Particle[0]->main.max_particles, 1000);
    // The marker looks at this flag during a frame, plays the burst and clears the flag itself, so
    // one setting gives one burst.
    cp._sss = true;
    engine.step();
    EXPECT_FALSE(cp._sss);
    EXPECT_EQ(cp._child_Particle[0]->main.max_particles, 200);
    EXPECT_FALSE(level->_stateCP._isGoToCheckPoint);  // a burst records nothing
}

}  // namespace
