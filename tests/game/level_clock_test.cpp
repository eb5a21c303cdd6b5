#include "game/level_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double dt = 1.0 / 60;

// Steps the clock frame by frame and checks on every step that it never runs backwards and never
// leaves the engine's step by more than the bounded correction.
struct Stepper {
    LevelClock clock;
    double now = 10;
    void step(bool paused, const LevelClock::Song& song) {
        const double before = clock.time();
        now += dt;
        clock.update(now, paused, song);
        const double moved = clock.time() - before;
        ASSERT_GE(moved, 0);
        if (paused) {
            ASSERT_EQ(moved, 0);
        } else {
            ASSERT_LE(moved, dt * (1 + LevelClock::max_correction) + 1e-12);
        }
    }
};

TEST(LevelClock, WithoutASongItIsTheEngineClockMinusThePauses) {
    Stepper s;
    s.clock.reset(s.now);
    LevelClock::Song none;
    for (int i = 0; i < 60; ++i) s.step(false, none);
    EXPECT_NEAR(s.clock.time(), s.now, 1e-9);
    for (int i = 0; i < 30; ++i) s.step(true, none);
    EXPECT_NEAR(s.clock.paused_seconds(), 0.5, 1e-9);
    // a song on the engine's clock changes nothing without an offset
    s.clock.song_started(0);
    LevelClock::Song engine_song{true, false, true, 0};
    for (int i = 0; i < 60; ++i) s.step(false, engine_song);
    EXPECT_NEAR(s.clock.time(), s.now - 0.5, 1e-9);
}

TEST(LevelClock, TheOffsetIsTakenInGraduallyWhileTheSongPlays) {
    Stepper s;
    s.clock.reset(s.now);
    s.clock.set_offset_seconds(0.040);
    LevelClock::Song none;
    for (int i = 0; i < 30; ++i) s.step(false, none);
    EXPECT_NEAR(s.clock.time(), s.now, 1e-9);  // nothing to shift against before the song
    s.clock.song_started(0);
    LevelClock::Song song{true, false, true, 0};
    s.step(false, song);
    EXPECT_GT(s.clock.time(), s.now - 0.040 + 0.030);  // no jump
    for (int i = 0; i < 240; ++i) s.step(false, song);
    EXPECT_NEAR(s.clock.time(), s.now - 0.040, 1e-4);
}

TEST(LevelClock, StandsStillUntilTheSongIsHeardThenFollowsItsDriftingClock) {
    Stepper s;
    s.clock.reset(s.now);
    const double start_clock = s.clock.time();
    s.clock.song_started(12.0);
    const double started_at = s.now;
    const double latency = 0.010;
    const double drift = 1 + 500e-6;  // the device runs fast
    for (int frame = 0; frame < 60 * 120; ++frame) {
        const double heard = (s.now + dt - started_at) * drift - latency;  // seconds heard at the update
        LevelClock::Song song{true, true, heard > 0, 12.0 + std::max(heard, 0.0)};
        s.step(false, song);
        if (heard <= 0) {
            ASSERT_EQ(s.clock.time(), start_clock);
        }
        if (frame > 60) {
            ASSERT_NEAR(s.clock.time(), start_clock + heard, 0.001) << frame;
        }
    }
}

// An ad's mute holds the song where it is (the listener's pause) while the level's clock keeps
// being updated: the clock stands with the song, then goes on with it, without a jump either way.
TEST(LevelClock, StandsWithTheSongWhileAnAdHoldsItAndGoesOnWithIt) {
    Stepper s;
    s.clock.reset(s.now);
    const double start_clock = s.clock.time();
    s.clock.song_started(0);
    double song = 0;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        const bool held = frame >= 240 && frame < 360;  // two seconds of an ad from the fourth second
        if (!held) song += dt;
        s.step(false, {true, true, !held, song});
        if (frame > 30) {
            ASSERT_NEAR(s.clock.time(), start_clock + song, 0.001) << frame;
        }
    }
}

}  // namespace
