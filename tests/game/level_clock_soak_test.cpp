// Ten minutes of song on the null device given a sound card's clock (200 ppm fast, readings off by up
// to 2 ms), with a pause and a continue from a checkpoint on the way, the way the level drives its
// clock: the level's time stays within 2 ms of the song as heard, and within 5 ms in the half
// second after each resume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/level_clock.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/null_audio_device.h"

namespace {

constexpr double dt = 1.0 / 60;
constexpr int clip_rate = 4000;  // a quiet, small song: the clock is what matters here
constexpr double song_seconds = 600;

struct Soak {
    platform::NullAudioDevice device{48000};
    platform::AudioPlayer player{device.mixer()};
    LevelClock clock;
    double now = 0;
    bool paused = false;
    double anchor_clock = 0, anchor_song = 0;   // where the level's time meets the song, as at the tap
    double steady_error = 0, resume_error = 0;  // the largest, seconds
    double resumed_at = -1;
    double song_heard = 0;  // seconds of song heard in all

    Soak() {
        device.set_clock({200, 2, 256});
        player.set_clip(platform::AudioClip::from_samples(
                            "soak", 1, clip_rate,
                            std::vector<float>(static_cast<std::size_t>(clip_rate * song_seconds), 0.05f))
                            .clip);
        clock.reset(now);
    }

    // the starting tap: the song plays from where it stands
    void tap() {
        clock.song_started(player.time());
        anchor_clock = clock.time();
        anchor_song = player.time();
        player.play();
        resumed_at = now;
    }

    void frame() {
        now += dt;
        device.advance(dt);
        const double before = clock.time();
        const platform::AudioPlayer::Heard heard = player.heard(device.played_frames());
        clock.update(now, paused, {player.is_playing(), true, heard.playing && heard.heard, heard.seconds});
        // never backwards, and never more than a frame plus the largest correction forwards
        ASSERT_GE(clock.time(), before);
        ASSERT_LE(clock.time() - before, dt * (1 + LevelClock::max_correction) + 1e-9);
        if (!player.is_playing()) return;
        // the truth: what the speaker plays, without the readings' jitter
        const double truth = player.heard(static_cast<double>(device.frames_mixed() - 256)).seconds;
        const double error = std::fabs(clock.time() - (anchor_clock + truth - anchor_song));
        if (now - resumed_at < 0.5)
            resume_error = std::max(resume_error, error);
        else
            steady_error = std::max(steady_error, error);
        song_heard += dt;
    }
    void run(double seconds) {
        for (double until = now + seconds; now < until && !testing::Test::HasFatalFailure();) frame();
    }
};

TEST(LevelClockSoak, TenMinutesOnADriftingJitteringDeviceStayOnTheHeardSong) {
    Soak s;
    s.run(1);
    s.tap();
    s.run(200);

    // a pause as the level makes it: the song stopped where it was, the clock stands still
    const int samples = s.player.time_samples();
    s.player.stop();
    s.paused = true;
    s.run(5);
    s.paused = false;
    s.player.set_time_samples(samples);
    s.run(1);
    s.tap();
    s.run(200);

    // a continue from a checkpoint: the song back to 150 s, the clock started again, then the tap
    s.player.stop();
    s.player.set_time(150);
    s.clock.reset(s.now);
    s.run(1);
    s.tap();
    while (s.player.is_playing() && !testing::Test::HasFatalFailure()) s.frame();

    EXPECT_GT(s.song_heard, 600);
    EXPECT_LT(s.steady_error, 0.002);
    EXPECT_LT(s.resume_error, 0.005);
    RecordProperty("steady_error_ms", std::to_string(1e3 * s.steady_error));
    RecordProperty("resume_error_ms", std::to_string(1e3 * s.resume_error));
}

}  // namespace
