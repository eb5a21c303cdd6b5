#include "platform/audio/sound_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_test_util.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace platform {
namespace {

class SoundOutputTest : public ::testing::Test {
protected:
    SoundOutputTest() {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
    }
    ~SoundOutputTest() override { Log::instance().set_echo_to_stderr(true); }

    static int lines(LogLevel level, const std::string& part) {
        int n = 0;
        for (const auto& r : Log::instance().history())
            n += r.level == level && r.message.find(part) != std::string::npos;
        return n;
    }

    // Steps the engine (the device's main-thread upkeep) while SDL's thread plays, until `done` or
    // ten seconds of real time.
    bool play_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void play_for(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    AudioSource& source(float pitch = 1) {
        auto& s = engine.create_object("song").add_component<AudioSource>();
        s.set_play_on_start(false);
        s.set_clip(test::constant_clip(22050, 1, 20.0, 0.25f));
        s.set_pitch(pitch);
        return s;
    }

    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
};

TEST_F(SoundOutputTest, ADriverThatCannotOpenKeepsTheNullDeviceAndSaysSoOnce) {
    auto& audio = engine.system<AudioSystem>();
    SdlAudioDevice::Options options;
    options.driver = "no_such_driver";
    EXPECT_FALSE(open_sound_output(audio, options));
    EXPECT_EQ(audio.device().name(), "null");
    ASSERT_EQ(Log::instance().history().size(), 1u);
    const auto line = Log::instance().history().front();
    EXPECT_EQ(line.level, LogLevel::warning);
    // SDL's own reason names the driver it could not find
    EXPECT_NE(line.message.find("no_such_driver"), std::string::npos) << line.message;
    EXPECT_NE(line.message.find("null audio device"), std::string::npos) << line.message;

    // the null device still plays, on the engine's clock
    auto& song = source();
    song.play();
    engine.run_frames(30);
    EXPECT_NEAR(song.time(), 0.5, 0.02);
}

// SDL's "dummy" driver has no hardware behind it but consumes on its own thread at the real pace.
TEST_F(SoundOutputTest, SongsKeepTheirTimeOnTheSdlDevice) {
    auto& audio = engine.system<AudioSystem>();
    SdlAudioDevice::Options options;
    options.driver = "dummy";
    options.buffer_frames = 4096;  // asked for too much: 256 at most
    ASSERT_TRUE(open_sound_output(audio, options));
    EXPECT_EQ(audio.device().name(), "sdl");
    EXPECT_EQ(lines(LogLevel::log, "dummy, 48000 Hz, 256 frames a buffer granted, 256 asked"), 1);
    EXPECT_EQ(lines(LogLevel::warning, ""), 0);

    // the device's consumption, not the engine's frames, moves the song
    auto& song = source();
    song.play();
    const auto playing = [&] { return song.time() >= 0.3; };
    ASSERT_TRUE(play_until(playing)) << song.time();
    EXPECT_TRUE(song.is_playing());
    // a quarter second of the device's time with one engine frame: the song moves on with the
    // device (on the null device it would move one frame), however busy the machine is
    const double before = song.time(), engine_before = engine.time().time;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    engine.step();
    EXPECT_NEAR(engine.time().time - engine_before, 1.0 / 60.0, 1e-9);
    EXPECT_GT(song.time() - before, 0.1);

    // paused, it holds its place; resumed, it goes on from there
    song.pause();
    play_for(50);  // the device has taken the pause by now
    const double held = song.time();
    const int held_samples = song.time_samples();
    play_for(150);
    EXPECT_EQ(song.time_samples(), held_samples);
    EXPECT_FALSE(song.is_playing());
    song.play();
    const auto moved_on = [&] { return song.time() > held + 0.1; };
    ASSERT_TRUE(play_until(moved_on));
    EXPECT_LT(song.time(), held + 0.5);

    // the level's own pause: the sample read, the song stopped, set back and played again
    const int samples = song.time_samples();
    song.stop();
    song.set_time_samples(samples);
    play_for(100);
    EXPECT_EQ(song.time_samples(), samples);
    song.play();
    const auto resumed = [&] { return song.time_samples() > samples; };
    ASSERT_TRUE(play_until(resumed));
    EXPECT_LT(song.time_samples(), samples + 22050 / 2);
}

TEST_F(SoundOutputTest, ASlowedSongStillPlaysOnTheSdlDevice) {
    auto& audio = engine.system<AudioSystem>();
    SdlAudioDevice::Options options;
    options.driver = "dummy";
    ASSERT_TRUE(open_sound_output(audio, options));
    // two songs side by side: one at its speed, one slowed as a fall slows it
    auto& normal = source(1.0f);
    auto& slow = source(0.5f);
    normal.play();
    slow.play();
    const auto started = [&] { return normal.time() > 0.05; };
    ASSERT_TRUE(play_until(started));
    const double n0 = normal.time(), s0 = slow.time();
    const auto later = [&] { return normal.time() > n0 + 0.4; };
    ASSERT_TRUE(play_until(later));
    const double ratio = (slow.time() - s0) / (normal.time() - n0);
    EXPECT_NEAR(ratio, 0.5, 0.1);
    EXPECT_TRUE(slow.is_playing());
}

}  // namespace
}  // namespace platform
