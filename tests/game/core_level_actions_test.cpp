// Tile actions, the lookahead, the win, falls with the extra life and the slow-down, and the
// continue from a checkpoint, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/core_level.h"
#include "game/rewards.h"
#include "level_fixture.h"
#include "platform/base/math.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/preference_store.h"

namespace {

using level_testing::LevelTest;
using platform::Vec3;

class LevelActionsTest : public LevelTest {
protected:
    platform::Rigidbody& piece_body(int k) { return *piece_of(k)->get_component<platform::Rigidbody>(); }
    // The lowest height of the object over the next `frames` frames.
    float lowest_over(long frames, float* highest = nullptr) {
        float low = user_pos().y, high = low;
        for (long i = 0; i < frames; ++i) {
            engine.step();
            low = std::min(low, user_pos().y);
            high = std::max(high, user_pos().y);
        }
        if (highest) *highest = high;
        return low;
    }
};

float quat_gap(const platform::Quat& a, const platform::Quat& b) {
    return 1.0f - std::fabs(glm::dot(a, b));  // 0 when the rotations are the same
}

// --- jump over a dropped tile ---------------------------------------------------------------------

struct jump_case {
    const char* name;
    bool tap;
    float tap_at;  // position along x of the tap
};

class JumpTest : public LevelActionsTest, public ::testing::WithParamInterface<jump_case> {};

TEST_P(JumpTest, TheTileAfterAJumpTileDropsFiveTilesAheadAndAJumpCrossesTheGap) {
    const auto& c = GetParam();
    // J is tile 8, tile 9 drops. Without a tap the level runs slowly, so that the object spends long
    // enough over the gap to drop into it.
    write_level("!.......J" + std::string(20, '.'), c.tap ? 120 : 30);
    ASSERT_TRUE(start_level());
    tap();
    ASSERT_TRUE(run_until_tile(3));
    EXPECT_TRUE(piece_body(9).is_kinematic());
    ASSERT_TRUE(run_until_tile(4));  // the lookahead sees the jump tile four ahead
    EXPECT_FALSE(piece_body(9).is_kinematic());
    EXPECT_TRUE(piece_body(9).use_gravity());
    EXPECT_TRUE(piece_body(10).is_kinematic());
    level->hasExtraLife = false;

    if (c.tap) {
        ASSERT_TRUE(engine.run_until([&] { return user_pos().x >= c.tap_at - 1e-4f; }, 200));
        tap();
        EXPECT_TRUE(level->_side);  // a jump, not a turn
        float high = 0;
        const float low = lowest_over(40, &high);  // five tiles
        EXPECT_NEAR(high, -0.5f, 0.02f);
        EXPECT_GT(low, -1.2f);
        ASSERT_TRUE(run_until_tile(16));
        EXPECT_NEAR(user_pos().y, -1.0f, 1e-3);
        EXPECT_TRUE(level->_inGame);
    } else {
        ASSERT_TRUE(engine.run_until([&] { return user_pos().y < -4; }, 600));
        EXPECT_LT(user_pos().x, 11.0f);  // into the gap (the path goes on to tile 28)
    }
    EXPECT_LT(piece_of(9)->transform().position().y, -5.0f);  // the dropped tile has fallen away
}

INSTANTIATE_TEST_SUITE_P(Cases, JumpTest,
                         ::testing::Values(jump_case{"OnTheJumpTile", true, 8.0f},
                                           jump_case{"LateOnTheTileAfterIt", true, 8.55f},
                                           jump_case{"NoTap", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelActionsTest, JumpRisesHalfAUnitOverTwoTimeStepsAndComesDownOverTwo) {
    write_level("!..J" + std::string(20, '.'));
    ASSERT_TRUE(start_level());
    tap();
    ASSERT_TRUE(run_until_tile_centre(3));
    const float y0 = user_pos().y;
    tap();
    const float dt = 1.0f / 60;
    const float d = 2 * level->_timeStep;                 // 0.125 s
    EXPECT_NEAR(user_pos().y, y0 + 0.5f * dt / d, 1e-4);  // the first step runs in the tap
    // The rise reaches t = 0.133 >= 0.125 in its eighth step; the fall begins on the next resumption.
    engine.run_frames(7);
    EXPECT_NEAR(user_pos().y, y0 + 0.5f, 1e-3);
    engine.run_frames(1);
    EXPECT_NEAR(user_pos().y, y0 + 0.5f - 0.5f * dt / d, 1e-3);
    engine.run_frames(7);
    EXPECT_NEAR(user_pos().y, y0, 1e-3);
}

// --- slide ----------------------------------------------------------------------------------------

class SlideTest : public LevelActionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlideTest, ATapOnTheSlideTileMovesTheNextTwoTilesInOneAfterTheOther) {
    const bool tapped = GetParam();
    // tile 3 at (3, -2, -2), tile 4 at (4, -2, 2); untapped, slowly (see the jump above)
    write_level("!.S" + std::string(20, '.'), tapped ? 120 : 30);
    ASSERT_TRUE(start_level());
    EXPECT_EQ(tile(3)->transform().local_position(), Vec3(3, -2, -2));
    EXPECT_EQ(tile(4)->transform().local_position(), Vec3(4, -2, 2));
    level->hasExtraLife = false;
    tap();
    if (!tapped) {
        ASSERT_TRUE(engine.run_until([&] { return user_pos().y < -4; }, 600));
        EXPECT_LT(user_pos().x, 5.5f);  // where tiles 3 and 4 should be (the path goes on to 22)
        return;
    }
    ASSERT_TRUE(run_until_tile_centre(2));
    tap();
    EXPECT_TRUE(level->_side);
    const float d = 2 * level->_timeStep;
    const float dt = 1.0f / 60;
    // p = sqrt(t / d): fast at first
    EXPECT_NEAR(tile(3)->transform().local_position().z, -2 + 2 * std::sqrt(dt / d), 1e-4);
    EXPECT_EQ(tile(4)->transform().local_position(), Vec3(4, -2, 2));
    engine.run_frames(7);  // the eighth step reaches t >= d
    EXPECT_EQ(tile(3)->transform().local_position(), Vec3(3, -2, 0));
    EXPECT_EQ(tile(4)->transform().local_position(), Vec3(4, -2, 2));
    engine.run_frames(1);  // the first tile's slide ends on this resumption, and the second starts
    EXPECT_NEAR(tile(4)->transform().local_position().z, 2 - 2 * std::sqrt(dt / d), 1e-4);
    engine.run_frames(7);
    EXPECT_EQ(tile(4)->transform().local_position(), Vec3(4, -2, 0));
    ASSERT_TRUE(run_until_tile(8));
    EXPECT_NEAR(user_pos().y, -1.0f, 1e-3);
    EXPECT_TRUE(level->_inGame);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlideTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tapped" : "NotTapped"; });

// --- assembling -----------------------------------------------------------------------------------

TEST_F(LevelActionsTest, AnAssemblingTileTurnsIntoPlaceWhenItIsFourTilesAhead) {
    write_level("!......M" + std::string(20, '.'));  // M is tile 7
    ASSERT_TRUE(start_level());
    auto* ground = piece_of(7)->get_component<state_ground>();
    tap();
    ASSERT_TRUE(run_until_tile(2));
    EXPECT_FALSE(ground->_isDoneMove);
    const Vec3 from = piece_of(7)->transform().local_euler_angles();
    ASSERT_GT(quat_gap(piece_of(7)->transform().local_rotation(), platform::quat_from_euler(Vec3(-90, 0, 0))),
              1e-3f);
    ASSERT_TRUE(run_until_tile(3, 20));  // tile 3: the lookahead reaches tile 7
    EXPECT_TRUE(ground->_isDoneMove);
    const float p = std::sqrt((1.0f / 60) / (6 * level->_timeStep));
    const Vec3 expected = from + (Vec3(-90, 0, 0) - from) * p;
    EXPECT_LT(quat_gap(piece_of(7)->transform().local_rotation(), platform::quat_from_euler(expected)),
              1e-5f);
    engine.run_frames(23);  // 6 time steps = 0.375 s = 22.5 frames
    EXPECT_LT(quat_gap(piece_of(7)->transform().local_rotation(), platform::quat_from_euler(Vec3(-90, 0, 0))),
              1e-6f);
    EXPECT_EQ(tile(7)->transform().local_position(), Vec3(7, -2, 0));
}

// --- win ------------------------------------------------------------------------------------------

TEST_F(LevelActionsTest, EnteringTheTileFourBeforeTheFinishWinsTheLevel) {
    write_level("!.........E");  // 11 tiles, the finish is tile 10
    auto& alert_object = engine.create_object("alert");
    auto& alert = alert_object.add_component<AlertPanel>();
    auto& normal = engine.create_object("normal", &alert_object);
    auto& extra = engine.create_object("extra", &alert_object);
    normal.set_active(false);
    alert.normalSet = &normal;
    alert.extraLifeSet = &extra;
    engine.step();
    ASSERT_TRUE(start_level());
    EXPECT_TRUE(normal.active_self());  // the activation asked for the normal set
    EXPECT_FALSE(extra.active_self());
    normal.set_active(false);

    tap();
    ASSERT_TRUE(run_until_tile(5));
    EXPECT_TRUE(level->_inGame);
    ASSERT_TRUE(run_until_tile(6));
    EXPECT_EQ(level->_progressInt, 100);
    EXPECT_EQ(progress->text(), "100%");
    EXPECT_EQ(engine.prefs().get_int("best_spring"), 100);
    EXPECT_FALSE(level->_inGame);
    EXPECT_TRUE(normal.active_self());
    EXPECT_TRUE(level->_player->is_playing());
    EXPECT_TRUE(events().empty());
    const float x = user_pos().x;

    engine.run_frames(7);  // 0.1 s and the song stops
    EXPECT_FALSE(level->_player->is_playing());
    EXPECT_EQ(events(), std::vector<std::string>{"LogCompleteLevel_Spring"});
    EXPECT_EQ(children_named(*user, "winFx(Clone)").size(), 1u);
    engine.run_frames(60);
    EXPECT_FLOAT_EQ(user_pos().x, x);  // stopped where it won
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(LevelActionsTest, ATapOnTheFinishTileNeitherTurnsNorJumps) {
    write_level("!....E");  // the finish at 5 is under the object near the end
    ASSERT_TRUE(start_level());
    level->_userTrans->set_local_position(Vec3(5, -1, 0));
    level->_FirstClick = false;
    level->start_routine(level->_getState());
    EXPECT_TRUE(level->_side);
}

// --- falls ----------------------------------------------------------------------------------------

TEST_F(LevelActionsTest, TheFirstFallRespawnsAndTheSecondSlowsTheSongDownAndEndsTheRun) {
    write_level(std::string("!") + std::string(40, '.'));
    auto& rewards = engine.create_object("rewards").add_component<Rewards>();
    level->_rewards = &rewards;
    ASSERT_TRUE(start_level());
    EXPECT_TRUE(level->hasExtraLife);
    tap();
    ASSERT_TRUE(run_until_tile_centre(15));  // points were recorded on tiles 7 and 13
    tap();                                   // a turn on a straight stretch
    ASSERT_TRUE(engine.run_until([&] { return !level->_inGame; }, 300));
    // The extra life: back to the second-to-last respawn point (recorded on tile 7), song paused.
    EXPECT_NEAR(user->transform().position().x, 7.0f, 1e-4);
    EXPECT_NEAR(user->transform().position().z, 0.0f, 1e-4);
    EXPECT_GT(user_pos().y, 20.0f);
    EXPECT_FALSE(level->_player->is_playing());
    EXPECT_TRUE(level->_side);
    EXPECT_TRUE(level->_FirstClick);
    const double song = level->_player->time();
    engine.run_frames(13);
    EXPECT_TRUE(level->_inGame);
    EXPECT_FALSE(level->hasExtraLife);
    ASSERT_TRUE(engine.run_until([&] { return std::fabs(user_pos().y + 1) < 1e-3f; }, 400));  // landed
    EXPECT_TRUE(level->_inGame);  // standing in the ready state
    EXPECT_DOUBLE_EQ(level->_player->time(), song);
    EXPECT_TRUE(events().empty());

    tap();  // song and travel go on
    EXPECT_TRUE(level->_player->is_playing());
    ASSERT_TRUE(run_until_tile_centre(18));
    tap();
    ASSERT_TRUE(engine.run_until([&] { return user_pos().y < -4; }, 300));
    ASSERT_TRUE(engine.run_until([&] { return !level->_inGame; }, 2));
    EXPECT_FALSE(level->_setPosCam);
    const double song_at_fall = level->_player->time();
    // 0.1 s, then twenty pitch steps, one per frame at 60 frames a second
    std::vector<float> pitches;
    for (int i = 0; i < 40 && level->_player->is_playing(); ++i) {
        engine.step();
        if (pitches.empty() || pitches.back() != level->_player->pitch())
            pitches.push_back(level->_player->pitch());
    }
    ASSERT_EQ(pitches.size(), 21u);  // 1, then 0.95 ... 0
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(pitches[1 + i], 1.0f - (i + 1) / 20.0f, 1e-6) << i;
    EXPECT_FALSE(level->_player->is_playing());
    EXPECT_TRUE(user->get_component<platform::Rigidbody>()->is_kinematic());
    EXPECT_EQ(rewards._cLevel.get(), level);
    ASSERT_GT(level->_progressInt, 0);
    EXPECT_EQ(events(), std::vector<std::string>{
                            "LogDeadOnLevel(progress:" + std::to_string(level->_progressInt) + ";_Spring)"});
    // the percent of the last new tile entered, at most one tile before the fall was noticed
    EXPECT_NEAR(level->_progressInt, song_at_fall * 100 / song_seconds, 1.0);
}

TEST_F(LevelActionsTest, AFallIsNotDetectedBeforeTheTap) {
    write_level(std::string("!") + std::string(10, '.'));
    ASSERT_TRUE(start_level());
    level->_userTrans->set_local_position(Vec3(30, -1, 0));  // beside the path: falls in the ready state
    ASSERT_TRUE(engine.run_until([&] { return user_pos().y < -6; }, 200));
    EXPECT_TRUE(level->_inGame);
    EXPECT_TRUE(level->hasExtraLife);
    EXPECT_TRUE(events().empty());
}

// --- checkpoint and continue ----------------------------------------------------------------------

TEST_F(LevelActionsTest, TheMarkerRecordsItsSongTimeAndTheContinueGoesOnFromIt) {
    // tile 12 turns at (12, 0); the checkpoint is tile 19 at (12, 7); then along +x
    write_level("!" + std::string(11, '.') + "!" + std::string(6, '.') + "C" + std::string(12, '.'));
    ASSERT_TRUE(start_level());
    ASSERT_EQ(children_named(*tiles, "checkPoint(Clone)").size(), 1u);
    tap();
    ASSERT_TRUE(run_until_tile_centre(12));
    tap();
    ASSERT_TRUE(run_until_tile(17));
    EXPECT_FALSE(level->_stateCP._isGoToCheckPoint);
    ASSERT_TRUE(run_until_tile_centre(19));
    tap();
    engine.run_frames(3);
    EXPECT_TRUE(level->_stateCP._isGoToCheckPoint);
    EXPECT_EQ(level->_stateCP._checkPoint_position, Vec3(12, 0, 7));
    EXPECT_TRUE(level->_stateCP._side);
    EXPECT_FLOAT_EQ(level->_stateCP._timePlayerCheckPoint, 2.375f);
    ASSERT_TRUE(run_until_tile(24));

    // the rewarded continue starts the level again
    level->level_start();
    ASSERT_TRUE(engine.run_until([&] { return level->_isDoneCreateMap; }, 60));
    EXPECT_NEAR(user_pos().x, 12, 1e-4);
    EXPECT_NEAR(user_pos().z, 7, 1e-4);
    EXPECT_TRUE(level->_side);
    EXPECT_NEAR(level->_player->time(), 2.375, 1e-3);
    EXPECT_FALSE(level->_player->is_playing());
    EXPECT_EQ(progress->text(), std::to_string(static_cast<int>(2.375 * 100 / song_seconds)) + "%");
    ASSERT_TRUE(engine.run_until([&] { return std::fabs(user_pos().y + 1) < 1e-3f; }, 120));  // on the tile

    tap();
    engine.run_frames(30);
    EXPECT_NEAR(level->_player->time(), 2.375 + 0.5, 1.0 / 60 + 1e-3);
    EXPECT_NEAR(user_pos().x, 16, 1e-3);  // four tiles along +x
    EXPECT_NEAR(user_pos().z, 7, 1e-4);
    EXPECT_NEAR(user_pos().y, -1, 1e-3);
}

TEST_F(LevelActionsTest, WithoutAMarkerPassedTheContinueStartsFromTheBeginning) {
    write_level(std::string("!") + std::string(20, '.'));
    ASSERT_TRUE(start_level());
    tap();
    ASSERT_TRUE(run_until_tile(8));
    level->level_start();
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 60));
    EXPECT_EQ(user_pos(), Vec3(0, -1, 0));
    EXPECT_EQ(level->_player->time_samples(), 0);
    EXPECT_TRUE(level->_FirstClick);
}

}  // namespace
