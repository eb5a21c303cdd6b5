// The level loop frame by frame: preparation, the starting tap, travel, turns, pause, progress and
// best result, respawn points, and levels that cannot be read.
#include "game/core_level.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "frontend/offset_calibration.h"
#include "level_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/audio_test_util.h"
#include "platform/audio/null_audio_device.h"
#include "platform/prefs/preference_store.h"

namespace {

using level_testing::LevelTest;
using platform::Vec3;

const std::string straight = "!" + std::string(40, '.');  // tile k at (k, -2, 0)

class CoreLevelTest : public LevelTest {};

TEST(CoreLevelNearest, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float v;
        int n;
    };
    for (const Case c : {Case{0.5f, 0},
                         {1.5f, 2},
                         {2.5f, 2},
                         {-0.5f, 0},
                         {-1.5f, -2},
                         {2.49f, 2},
                         {2.51f, 3},
                         {7.6f, 8},
                         {-3.4f, -3}})
        EXPECT_EQ(core_level::nearest(c.v), c.n) << c.v;
}

TEST(CoreLevelNearest, TileUnderTheObjectCorrectsWhenBothCoordinatesAreOff) {
    EXPECT_EQ(core_level::tile_under(Vec3(7.6f, 0, 3.4f)), 11);  // 8 + 3, f = 0
    EXPECT_EQ(core_level::tile_under(Vec3(7.4f, 0, 3.4f)), 9);   // 7 + 3, f = 0.8
    EXPECT_EQ(core_level::tile_under(Vec3(5.3f, 0, 0)), 5);
    EXPECT_EQ(core_level::tile_under(Vec3(4.5f, 0, 0)), 4);  // half a tile before 5 still counts for 4
}

TEST_F(CoreLevelTest, PreparationPlacesTheObjectAndTheFirstTapStartsSongAndTravel) {
    write_level(straight);
    ASSERT_TRUE(start_level());
    EXPECT_EQ(user_pos(), Vec3(0, -1, 0));
    EXPECT_FLOAT_EQ(level->_timeStep, 0.0625f);
    EXPECT_FLOAT_EQ(level->_timeMoved, 16.0f);
    EXPECT_EQ(level->BPMtrack, 120);
    EXPECT_EQ(level->_stateEffects.size(), straight.size());
    EXPECT_TRUE(level->_FirstClick);
    EXPECT_TRUE(level->_isDoneCreateMap);
    EXPECT_FALSE(level->last_prepare_failed());
    EXPECT_EQ(level->last_build_status(), track_status::built);
    EXPECT_EQ(sky_main->material(), sky_level);
    EXPECT_TRUE(display->active_self());
    EXPECT_EQ(progress->text(), "0%");
    ASSERT_TRUE(level->_player);
    EXPECT_EQ(level->_player->clip(), clip);
    EXPECT_FALSE(level->_player->is_playing());

    // Standing until the tap; the spawn effect appears under the object.
    engine.run_frames(30);
    EXPECT_NEAR(user_pos().x, 0, 1e-5);
    EXPECT_NEAR(user_pos().y, -1, 1e-3);
    EXPECT_EQ(children_named(*user, "spawnFx(Clone)").size(), 1u);

    tap();
    EXPECT_TRUE(level->_player->is_playing());
    EXPECT_TRUE(core_panel::_iRun);
    EXPECT_FALSE(level->_FirstClick);
    EXPECT_TRUE(level->_side);  // the starting tap does not turn

    engine.run_frames(30);  // half a second: four tiles at 0.125 s a tile
    EXPECT_NEAR(user_pos().x, 4.0f, 1e-3);
    EXPECT_NEAR(user_pos().z, 0.0f, 1e-5);
    EXPECT_NEAR(user_pos().y, -1.0f, 1e-3);
    EXPECT_NEAR(level->_player->time(), 0.5, 1.0 / 60);
    EXPECT_EQ(level->_lostPoint, 4);
    EXPECT_NEAR(camera->transform().local_position().x, user_pos().x, 1e-5);
    EXPECT_FLOAT_EQ(camera->transform().local_position().y, 8);
}

// A song opened from a file decodes on the audio worker, as in the window: the preparation builds
// the path meanwhile and then waits frames for the song instead of decoding it within one frame.
TEST_F(CoreLevelTest, ThePreparationWaitsFramesForASongDecodingOnTheWorker) {
    write_level(straight);
    const std::string song = (content / "song.wav").string();
    ASSERT_TRUE(platform::test::write_sound_file(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, sample_rate,
                                                 sample_rate * 20, [](int, int) { return 0.25f; }));
    level->_clipLevel = platform::AudioClip::open(song).clip;
    ASSERT_TRUE(level->_clipLevel);
    auto gate = std::make_shared<platform::test::DecodeGate>();
    engine.system<platform::AudioSystem>().use_decoder(std::make_unique<platform::ClipDecoder>(
        platform::ClipDecoder::Mode::background, platform::test::DecodeGate::hook(gate)));

    gate->hold(song);
    level_object->set_active(true);
    engine.run_frames(60);  // far longer than the preparation takes with its song at hand
    EXPECT_EQ(level->last_build_status(), track_status::built);
    EXPECT_FALSE(level->_inGame);
    ASSERT_TRUE(level->_player);
    EXPECT_EQ(level->_player->clip(), nullptr);  // not given the song yet

    gate->open();
    for (int i = 0; i < 5000 && !level->_inGame; ++i) {
        engine.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(level->_inGame);
    EXPECT_EQ(level->_player->clip(), level->_clipLevel);
    EXPECT_EQ(gate->decoded(), std::vector<std::string>{song});  // decoded once, by the worker
    EXPECT_FALSE(level->last_prepare_failed());
    tap();
    engine.run_frames(30);
    EXPECT_TRUE(level->_player->is_playing());
    EXPECT_NEAR(level->_player->time(), 0.5, 1.0 / 60);
    EXPECT_NEAR(user_pos().x, 4.0f, 1e-3);
}

TEST_F(CoreLevelTest, TapsAreIgnoredUnlessTheLevelIsInPlayAndTheSetFlagIsOn) {
    write_level(straight);
    level_object->set_active(true);
    engine.step();  // preparing: not in play yet
    tap();
    EXPECT_TRUE(level->_FirstClick);
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 60));
    core_panel::_setLevel = false;
    tap();
    EXPECT_TRUE(level->_FirstClick);
    EXPECT_FALSE(level->_player->is_playing());
    core_panel::_setLevel = true;
    core_panel::_setVibrate = true;
    tap();
    EXPECT_FALSE(level->_FirstClick);
    EXPECT_EQ(engine.device().vibration_count(), 1u);
}

TEST_F(CoreLevelTest, TurnTapOnATurnTileKeepsTheObjectOnThePath) {
    write_level("!....!" + std::string(20, '.'));  // tile 5 turns; then along +z at x = 5
    ASSERT_TRUE(start_level());
    tap();
    ASSERT_TRUE(run_until_tile_centre(5));
    tap();
    EXPECT_FALSE(level->_side);
    engine.run_frames(30);  // four tiles
    EXPECT_NEAR(user_pos().x, 5.0f, tile_per_frame());
    EXPECT_NEAR(user_pos().z + user_pos().x, 9.0f, tile_per_frame() + 1e-3f);
    EXPECT_NEAR(user_pos().y, -1.0f, 1e-3);
    EXPECT_EQ(user->transform().local_euler_angles(), Vec3(0, 270, 0));
}

TEST_F(CoreLevelTest, TapOnAPlainTileTurnsTheObjectOffThePath) {
    write_level(straight);
    ASSERT_TRUE(start_level());
    tap();
    ASSERT_TRUE(run_until_tile_centre(3));
    tap();
    EXPECT_FALSE(level->_side);
    level->hasExtraLife = false;
    ASSERT_TRUE(engine.run_until([&] { return user_pos().y < -4; }, 200));
    EXPECT_NEAR(user_pos().x, 3.0f, tile_per_frame());
}

class LateTapTest : public LevelTest {
protected:
    LateTapTest() : LevelTest(1.0 / 80.0) {}  // a tenth of a tile per frame
};

TEST_F(LateTapTest, ATapThreeTenthsOfATileLateTurnsWhereTheObjectIs) {
    write_level("!....!" + std::string(20, '.'));
    ASSERT_TRUE(start_level());
    tap();
    engine.run_frames(53);
    ASSERT_NEAR(user_pos().x, 5.3f, 1e-3);
    tap();
    EXPECT_FALSE(level->_side);
    engine.run_frames(20);  // two tiles along +z
    EXPECT_NEAR(user_pos().x, 5.3f, 1e-3);
    EXPECT_NEAR(user_pos().z, 2.0f, 1e-3);
}

TEST_F(CoreLevelTest, PauseFreezesTheGameClockAndResumesFromTheSameSample) {
    write_level(straight);
    ASSERT_TRUE(start_level());
    tap();
    engine.run_frames(30);
    const float x = user_pos().x;
    const float clock = level->_TimeInGame;
    const int samples = level->_player->time_samples();
    ASSERT_GT(samples, 0);

    level->SetPause(true);
    EXPECT_TRUE(level->_pause);
    EXPECT_FALSE(level->_player->is_playing());
    EXPECT_EQ(level->_samplesPlay, samples);
    engine.run_frames(120);
    EXPECT_FLOAT_EQ(level->_TimeInGame, clock);
    EXPECT_FLOAT_EQ(user_pos().x, x);
    EXPECT_FALSE(level->_player->is_playing());

    level->SetPause(false);  // what the panel's resume does, then the next tap starts again
    level->_FirstClick = true;
    EXPECT_EQ(level->_player->time_samples(), samples);
    engine.run_frames(10);
    EXPECT_FLOAT_EQ(user_pos().x, x);
    tap();
    engine.run_frames(15);  // a quarter second: two tiles and 2000 samples
    EXPECT_NEAR(user_pos().x, x + 2.0f, 1e-3);
    EXPECT_NEAR(level->_player->time_samples(), samples + 2000, 1);
}

TEST_F(CoreLevelTest, PausingBeforeThePlayerExistsDoesNothing) {
    level->SetPause(true);
    EXPECT_TRUE(level->_pause);  // stands still from the start
    EXPECT_EQ(level->_samplesPlay, 0);
}

TEST_F(CoreLevelTest, BestResultIsNeverLowered) {
    write_level(straight);
    ASSERT_TRUE(start_level());
    auto& prefs = engine.prefs();
    EXPECT_TRUE(prefs.has_key("best_spring"));  // the preparation's progress of 0 was stored
    EXPECT_EQ(prefs.get_int("best_spring", -1), 0);
    struct Case {
        int stored;  // -1: no value
        double song_time;
        int progress;
        int best;
    };
    for (const Case c : {Case{-1, 0.0, 0, 0}, {40, 9.0, 30, 40}, {40, 12.0, 40, 40}, {40, 12.45, 41, 41}}) {
        prefs.delete_key("best_spring");
        if (c.stored >= 0) prefs.set_int("best_spring", c.stored);
        level->_player->set_time(c.song_time);
        level->SetProgress();
        EXPECT_EQ(level->_progressInt, c.progress) << c.song_time;
        EXPECT_EQ(progress->text(), std::to_string(c.progress) + "%");
        EXPECT_TRUE(prefs.has_key("best_spring"));
        EXPECT_EQ(prefs.get_int("best_spring", -1), c.best) << c.song_time;
    }
}

TEST_F(CoreLevelTest, RespawnPointsAreRecordedOnNewTiles7_13_19AndTheCounterCarriesOver) {
    write_level(straight);
    ASSERT_TRUE(start_level());
    ASSERT_EQ(level->lostPos.size(), 2u);
    EXPECT_EQ(level->lostPos[0], Vec3(0, 23, 0));
    tap();
    ASSERT_TRUE(run_until_tile(6));
    EXPECT_EQ(level->lostPos.size(), 2u);
    ASSERT_TRUE(run_until_tile(20));
    ASSERT_EQ(level->lostPos.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(level->lostPos[2 + i].x, 7.0f + 6.0f * static_cast<float>(i), 1e-4) << i;
        EXPECT_FLOAT_EQ(level->lostPos[2 + i].y, 23);
        EXPECT_NEAR(level->lostPos[2 + i].z, 0, 1e-4);
        EXPECT_TRUE(level->lostSide[2 + i]);
    }
    EXPECT_EQ(level->delay, 2);

    // A new preparation starts the points again but not the counter.
    level->start_routine(level->Init());
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 60));
    EXPECT_EQ(level->lostPos.size(), 2u);
    EXPECT_EQ(level->_lostPoint, 0);
    EXPECT_EQ(level->delay, 2);
    EXPECT_EQ(user_pos().x, 0);
}

TEST_F(CoreLevelTest, ALaterPreparationReplacesOneInProgress) {
    write_level(straight);
    level_object->set_active(true);
    engine.step();  // the level start has begun a preparation
    level->start_routine(level->Init());
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 60));
    engine.run_frames(5);
    EXPECT_EQ(children_named(*tiles, "plane(Clone)").size(), straight.size());
    EXPECT_EQ(children_named(*user, "spawnFx(Clone)").size(), 0u);
    engine.run_frames(10);
    EXPECT_EQ(children_named(*user, "spawnFx(Clone)").size(), 1u);
}

struct unreadable_case {
    const char* name;
    bool track;
    const char* track_text;
    bool map;
    const char* expect_in_error;
};

class UnreadableLevelTest : public LevelTest, public ::testing::WithParamInterface<unreadable_case> {};

TEST_P(UnreadableLevelTest, DoesNotStartAndLogsOneError) {
    const auto& c = GetParam();
    if (c.track) write_track(c.track_text);
    if (c.map) write_map("!.....");
    // With the panel there, the player is sent back to the menu.
    auto& panel_object = engine.create_object("panel");
    auto& panel = panel_object.add_component<core_panel>();
    auto& menu = engine.create_object("menu");
    menu.set_active(false);
    panel.menuPanel = &menu;
    panel._cLevel[0] = level;
    engine.step();

    level_object->set_active(true);
    engine.run_frames(60);
    EXPECT_FALSE(level->_inGame);
    EXPECT_FALSE(level->_isDoneCreateMap);
    EXPECT_TRUE(level->last_prepare_failed());
    const auto errs = errors();
    ASSERT_EQ(errs.size(), 1u) << (errs.empty() ? "" : errs[0]);
    EXPECT_NE(errs[0].find("Spring"), std::string::npos) << errs[0];
    EXPECT_NE(errs[0].find(c.expect_in_error), std::string::npos) << errs[0];
    EXPECT_FALSE(level_object->active_self());
    EXPECT_TRUE(menu.active_self());
    EXPECT_TRUE(children_named(*tiles, "plane(Clone)").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableLevelTest,
    ::testing::Values(unreadable_case{"MissingMap", true, "96 0 120 4\n0 On n=60 v=9\n24 Off n=60 v=0\n",
                                      false, "maps/state_groundFixtureSpring"},
                      unreadable_case{"NoNotes", true, "96 0 120 4\n", true, "midi/FixtureSpring"},
                      unreadable_case{"MissingTrack", false, "", true, "midi/FixtureSpring"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreLevelTest, AMissingMapIsReportedAsSuchWithoutThePanel) {
    write_track(level_testing::note_track_text(4));
    ASSERT_FALSE(start_level(60));
    EXPECT_EQ(level->last_build_status(), track_status::missing_map);
    EXPECT_TRUE(level->last_prepare_failed());
    EXPECT_EQ(errors().size(), 1u);
}

}  // namespace

namespace {

// On a device whose clock runs 2 % fast the object travels with the song as heard, not with the
// engine's clock, before and after a pause: within 0.05 tiles (6 ms), what the clock's smoothing
// lags behind a drift this large.
TEST_F(CoreLevelTest, TheObjectTravelsWithTheSongAsHeardOnADeviceWithItsOwnClock) {
    auto& device = static_cast<platform::NullAudioDevice&>(engine.system<platform::AudioSystem>().device());
    device.set_clock({20000, 0, 256});
    write_level("!" + std::string(120, '.'));
    ASSERT_TRUE(start_level());
    const float start_x = user_pos().x;
    const auto heard = [&] { return level->_player->heard().seconds; };
    tap();
    engine.run_frames(300);  // five seconds of the engine's clock
    const float tiles_per_second = 1 / (2 * level->_timeStep);
    EXPECT_NEAR(user_pos().x, start_x + heard() * tiles_per_second, 0.05);
    EXPECT_GT(user_pos().x - start_x, 5 * tiles_per_second + 0.5f);  // ahead of the engine's clock

    level->SetPause(true);
    engine.run_frames(60);
    level->SetPause(false);
    level->_FirstClick = true;
    const float paused_x = user_pos().x;
    const double paused_song = heard();
    tap();
    engine.run_frames(120);
    EXPECT_NEAR(user_pos().x, paused_x + (heard() - paused_song) * tiles_per_second, 0.05);
}

// The audio offset the calibration stored holds the object back by as much against the song: after
// a few seconds of play (the offset taken in at its bounded rate) it stands 40 ms of travel behind
// where the song is, on a device that follows the engine's clock and on one with its own.
class StoredOffsetTest : public CoreLevelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoredOffsetTest, HoldsTheObjectBehindTheSong) {
    const bool own_clock = GetParam();
    auto& device = static_cast<platform::NullAudioDevice&>(engine.system<platform::AudioSystem>().device());
    if (own_clock) device.set_clock({0, 1, 256});
    engine.prefs().set_int(offset_calibration::audio_key, 40);
    write_level("!" + std::string(120, '.'));
    ASSERT_TRUE(start_level());
    EXPECT_NEAR(level->clock().offset_seconds(), 0.040, 1e-9);
    const float start_x = user_pos().x;
    tap();
    engine.run_frames(300);
    const float tiles_per_second = 1 / (2 * level->_timeStep);
    const double song = own_clock ? level->_player->heard().seconds : level->_player->time();
    EXPECT_NEAR(user_pos().x, start_x + (song - 0.040) * tiles_per_second, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Devices, StoredOffsetTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OwnClock" : "EngineClock"; });

}  // namespace
