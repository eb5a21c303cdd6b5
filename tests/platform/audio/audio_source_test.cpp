/*
 * Runs AudioSource components inside an Engine on a simulated clock, so sound moves on with
 * run_frames() and positions can be compared as sample counts. The tests cover playback control,
 * the listener pause shared through AudioSystem, copying of settings, and how long decoded samples
 * stay in memory. Sources belong to game objects, so activating, copying or destroying an object
 * acts on its sources too.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() { Log::instance().set_echo_to_stderr(false); }
    // Each frame is 1/60 s, which is 735 samples at 44100 Hz: 60 frames give 44100 samples, 30
    // give 22050 and 6 give 4410.
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
    std::shared_ptr<const AudioClip> song = test::constant_clip(44100, 2, 10.0, 0.25f);
};

TEST_F(AudioSourceTest, PlaysWithTheEngineClockThroughPauseAndResume) {
    auto& src = engine.create_object("level").add_component<AudioSource>();
    src.set_play_on_start(false);
    src.set_clip(song);
    src.play();
    engine.run_frames(30);  // half a second
    EXPECT_EQ(src.time_samples(), 22050);
    src.pause();
    engine.run_frames(30);
    EXPECT_EQ(src.time_samples(), 22050);
    EXPECT_FALSE(src.is_playing());
    src.play();
    engine.set_time_scale(0);  // game time stands still; the song doesn't
    engine.run_frames(60);
    EXPECT_EQ(src.time_samples(), 22050 + 44100);
    // 66150 samples at 44100 Hz are 1.5 s.
    EXPECT_NEAR(src.time(), 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(src.length(), 10.0);

    // the level's pause: save the sample, stop, set it again, play on the next tap
    const int saved = src.time_samples();
    src.stop();
    // Must follow stop(), which rewinds the position; set before it, the saved sample would be
    // lost.
    src.set_time_samples(saved);
    engine.run_frames(10);
    src.play();
    engine.run_frames(6);
    EXPECT_EQ(src.time_samples(), saved + 4410);
}

TEST_F(AudioSourceTest, PitchIsSpeedAndZeroStandsStill) {
    auto& src = engine.create_object("level").add_component<AudioSource>();
    src.set_clip(song);
    src.play();
    src.set_pitch(0.5f);
    engine.run_frames(60);
    EXPECT_EQ(src.time_samples(), 22050);
    src.set_pitch(0);
    engine.run_frames(60);
    // The position reached at half speed is kept: pitch 0 neither rewinds nor stops the source.
    EXPECT_EQ(src.time_samples(), 22050);
    EXPECT_TRUE(src.is_playing());
}

TEST_F(AudioSourceTest, ListenerPauseHoldsEverySource) {
    auto& a = engine.create_object("a").add_component<AudioSource>();
    auto& b = engine.create_object("b").add_component<AudioSource>();
    a.set_clip(song);
    b.set_clip(song);
    a.play();
    b.play();
    // Set after both play() calls but before a frame runs, so neither source may get past sample
    // 0. Lifting the pause lets them go on without another play().
    engine.system<AudioSystem>().set_listener_paused(true);
    engine.run_frames(60);
    EXPECT_EQ(a.time_samples(), 0);
    EXPECT_EQ(b.time_samples(), 0);
    engine.system<AudioSystem>().set_listener_paused(false);
    engine.run_frames(60);
    EXPECT_EQ(a.time_samples(), 44100);
}

TEST_F(AudioSourceTest, PlayOnStartFollowsEnablingAndCopiesKeepSettings) {
    auto& tmpl = engine.create_object("fx");
    // Inactive before the source is added, so play-on-start doesn't set off the template itself.
    // The copy is inactive too until it is activated below.
    tmpl.set_active(false);
    auto& src = tmpl.add_component<AudioSource>();
    src.set_clip(song);
    src.set_volume(0.5f);
    src.set_loop(true);
    auto& copy = engine.instantiate(tmpl);
    auto* c = copy.get_component<AudioSource>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->is_playing());
    copy.set_active(true);  // play-on-start is on by default
    EXPECT_TRUE(c->is_playing());
    EXPECT_FLOAT_EQ(c->volume(), 0.5f);
    EXPECT_TRUE(c->loop());
    // Activating the copy must leave the template it was made from silent.
    EXPECT_FALSE(src.is_playing());
    copy.set_active(false);
    EXPECT_FALSE(c->is_playing());
}

TEST_F(AudioSourceTest, AnOpenedClipDecodesWhenSetPlaysExactlyAndIsFreedWithItsSources) {
    const test::TempDir dir("source");
    const auto path = dir.file("song.wav");
    ASSERT_TRUE(test::write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100,
                                       [](int i, int c) { return test::chord(i, c, 44100); }));
    const auto clip = AudioClip::open(path).clip;
    ASSERT_NE(clip, nullptr);
    // The cast to a reference throws if the engine runs on another device, so the test can't go on
    // without a capture.
    auto& device = dynamic_cast<NullAudioDevice&>(engine.system<AudioSystem>().device());
    device.set_capture(true);

    auto& src = engine.create_object("level").add_component<AudioSource>();
    auto& idle = engine.create_object("menu").add_component<AudioSource>();
    src.set_play_on_start(false);
    engine.run_frames(10);  // the mixer is running
    EXPECT_FALSE(clip->resident());
    src.set_clip(clip);
    EXPECT_TRUE(clip->resident());  // decoded now, so play() has nothing to decode
    idle.set_clip(clip);            // a source without a player holds them too
    // Throws away what the mixer put out in the ten frames before, so that heard[0] is the clip's
    // first sample.
    device.clear_capture();
    src.play();
    engine.run_frames(30);

    // what the device heard is the clip from its first frame
    {
        const auto& heard = device.captured();
        ASSERT_EQ(heard.size(), 2u * 22050);
        // Holds the samples in memory, so it has to stay in this inner scope: still alive further
        // down, it would keep the clip resident after the sources are gone.
        const auto buffer = clip->acquire();
        // The capture interleaves two channels, so index 5 is frame 2, channel 1.
        for (std::size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], buffer->sample(std::int64_t(i / 2), int(i % 2))) << "sample " << i;
        // Index 2000 is the first channel of frame 1000. The tolerance covers rounding to 16 bits,
        // where one step is about 0.00003.
        EXPECT_NEAR(heard[2 * 1000], test::chord(1000, 0, 44100), 1e-4);
        EXPECT_EQ(src.time_samples(), 22050);
    }

    idle.set_clip(nullptr);
    EXPECT_TRUE(clip->resident());  // the playing source still holds them
    engine.destroy(src.game_object());
    engine.run_frames(2);  // destroyed at the end of the first; the mixer lets go in the second
    EXPECT_FALSE(clip->resident());
}

}  // namespace
}  // namespace platform
