/*
 * Drives AudioPlayer objects over a NullAudioDevice, where advance() moves the mixer on by a given
 * number of seconds, so positions can be compared as sample counts. Player calls are read back at
 * once, but the mixer sees them only when it next runs, so many tests check a value both before
 * and after an advance. Position is counted in the clip's own frames, whatever rate the device
 * has. The fixture's player is built on the fixture's mixer and holds a voice there even when a
 * test adds players of its own.
 */
#include "platform/audio/audio_player.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_test_util.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        player.set_clip(clip);
    }
    // Members are built in this order and destroyed in reverse: the player needs the device's
    // mixer to exist first, and it is gone before the device is. The clip lasts 4 s, which is
    // 176400 frames.
    NullAudioDevice device{44100};
    std::shared_ptr<const AudioClip> clip = test::constant_clip(44100, 1, 4.0, 0.25f);
    AudioPlayer player{device.mixer()};
};

TEST_F(AudioPlayerTest, PlayPauseResumeStop) {
    EXPECT_FALSE(player.is_playing());
    EXPECT_DOUBLE_EQ(player.length(), 4.0);
    player.play();
    EXPECT_TRUE(player.is_playing());
    device.advance(0.5);
    EXPECT_EQ(player.time_samples(), 22050);
    EXPECT_DOUBLE_EQ(player.time(), 0.5);

    player.pause();
    EXPECT_FALSE(player.is_playing());
    device.advance(0.3);
    // The 0.3 s that passed while paused must not count, so the position is still 0.5 * 44100 =
    // 22050.
    EXPECT_EQ(player.time_samples(), 22050);

    player.play();  // resumes at the sample where it paused
    device.advance(0.25);
    EXPECT_EQ(player.time_samples(), 22050 + 11025);

    player.stop();
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.time_samples(), 0);
    player.play();  // after a stop: from the start
    device.advance(0.1);
    EXPECT_EQ(player.time_samples(), 4410);
}

TEST_F(AudioPlayerTest, PositionSetWhileStoppedIsWhereThePlayStarts) {
    player.play();
    device.advance(1.0);
    player.stop();
    player.set_time_samples(10000);
    EXPECT_EQ(player.time_samples(), 10000);  // reads back before the mixer has seen it
    device.advance(0.2);
    EXPECT_EQ(player.time_samples(), 10000);
    EXPECT_FALSE(player.is_playing());
    player.play();
    device.advance(0.1);
    // The start point of 10000 plus 0.1 s, which is 4410 frames.
    EXPECT_EQ(player.time_samples(), 14410);

    // the way a level pauses: save the samples, stop, set them again, play later
    const int saved = player.time_samples();
    player.stop();
    device.advance(0.5);
    player.set_time_samples(saved);
    device.advance(0.5);
    player.play();
    device.advance(0.1);
    EXPECT_EQ(player.time_samples(), saved + 4410);
}

TEST_F(AudioPlayerTest, SettingTheTimeWhilePlayingJumpsAndIsClamped) {
    player.play();
    device.advance(0.2);
    player.set_time(2.0);
    EXPECT_DOUBLE_EQ(player.time(), 2.0);
    device.advance(0.1);
    EXPECT_DOUBLE_EQ(player.time(), 2.1);
    EXPECT_TRUE(player.is_playing());

    player.set_time(-3);
    EXPECT_EQ(player.time_samples(), 0);
    // Paused here so that the jump past the end is checked without the clip finishing and
    // rewinding.
    player.pause();
    player.set_time(99);
    EXPECT_DOUBLE_EQ(player.time(), 4.0);
}

TEST_F(AudioPlayerTest, PitchIsSpeed) {
    struct Case {
        float pitch;
        int expected;  // clip frames after one second
    };
    // Zero and negative pitch both hold the position at 0, yet the player still counts as playing.
    // At pitch 2 one second covers 88200 frames, well inside the 176400 of the clip, so no case
    // reaches the end.
    for (const Case c : {Case{1, 44100}, Case{0.5f, 22050}, Case{2, 88200}, Case{0, 0}, Case{-1, 0}}) {
        player.stop();
        player.set_pitch(c.pitch);
        player.play();
        device.advance(1.0);
        EXPECT_EQ(player.time_samples(), c.expected) << "pitch " << c.pitch;
        EXPECT_TRUE(player.is_playing()) << "pitch " << c.pitch;
    }
    player.stop();
    player.set_pitch(0.7f);
    player.play();
    device.advance(1.0);
    // 0.7 has no exact float value, so the expected 0.7 * 44100 = 30870 may be off by a frame.
    EXPECT_NEAR(player.time_samples(), 30870, 1);
}

TEST_F(AudioPlayerTest, SlowDownToZeroStandsStillAndGoesSilent) {
    device.set_capture(true);
    player.play();
    device.advance(0.1);
    for (int i = 0; i < 20; ++i) {  // 0.95, 0.90, ... 0, a step every 15 ms
        player.set_pitch(1.0f - static_cast<float>(i + 1) / 20.0f);
        device.advance(0.015);
    }
    const int reached = player.time_samples();
    EXPECT_GT(reached, 4410);
    // The 20 steps of 15 ms make 0.3 s, or 13230 frames at full speed. Each step runs below pitch
    // 1, so the distance must come out smaller.
    EXPECT_LT(reached, 4410 + 13230);  // less than 0.3 s more at full speed
    // Drops what was heard during the slowdown, so the silence check covers just the time at pitch
    // 0.
    device.clear_capture();
    device.advance(0.5);
    EXPECT_EQ(player.time_samples(), reached);
    // The capture holds two interleaved channels: 0.5 s is 22050 frames, hence 44100 floats.
    ASSERT_EQ(device.captured().size(), 2u * 22050);
    for (float s : device.captured()) ASSERT_EQ(s, 0.0f);
}

TEST_F(AudioPlayerTest, EndOfClipStopsAndRewindsUnlessLooping) {
    player.play();
    device.advance(3.9);
    EXPECT_TRUE(player.is_playing());
    // 3.9 s and 0.2 s add up to 4.1 s, just past the end of the 4 s clip.
    device.advance(0.2);
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.time_samples(), 0);

    player.set_loop(true);
    player.play();
    device.advance(5.25);  // once round the 4 s clip, and 1.25 s on
    EXPECT_TRUE(player.is_playing());
    // 5.25 s less one 4 s round leaves 1.25 s, and 1.25 * 44100 = 55125.
    EXPECT_EQ(player.time_samples(), 55125);
}

TEST_F(AudioPlayerTest, NewClipStopsAndRewinds) {
    player.play();
    device.advance(1.0);
    player.set_clip(test::constant_clip(22050, 2, 1.0, 0.5f));
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.time_samples(), 0);
    EXPECT_DOUBLE_EQ(player.length(), 1.0);
    device.advance(0.2);
    EXPECT_EQ(player.time_samples(), 0);

    player.set_clip(nullptr);
    player.play();  // nothing to play
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(player.length(), 0);
}

TEST_F(AudioPlayerTest, ClipsOfOtherRatesKeepTimeInTheirOwnSamples) {
    player.set_clip(test::constant_clip(22050, 1, 2.0, 0.5f));
    player.play();
    device.advance(0.5);
    // Half a second of a 22050 Hz clip is 11025 of its frames, although the device mixes 22050
    // frames in that time.
    EXPECT_EQ(player.time_samples(), 11025);
    EXPECT_DOUBLE_EQ(player.time(), 0.5);

    NullAudioDevice device48(48000);
    AudioPlayer other(device48.mixer());
    other.set_clip(clip);
    other.play();
    device48.advance(1.0);
    EXPECT_NEAR(other.time(), 1.0, 1e-9);
}

TEST_F(AudioPlayerTest, DestroyedPlayerGivesBackItsVoiceAndLetsGoOfTheSamples) {
    std::weak_ptr<const AudioBuffer> watched;  // what the mixer reads
    {
        AudioPlayer other(device.mixer());
        other.set_clip(test::constant_clip(44100, 1, 1.0, 0.5f));
        watched = other.buffer();
        other.play();
        device.advance(0.1);
        // The fixture's player and this one. A voice is taken on construction, so the first counts
        // though it never played.
        EXPECT_EQ(device.mixer()->voice_count(), 2);
    }
    // The count drops as soon as the player is destroyed, without a mix in between; the samples
    // are released only by the next advance.
    EXPECT_EQ(device.mixer()->voice_count(), 1);
    EXPECT_FALSE(watched.expired());  // the mixer may still hold it until it has seen the removal
    device.advance(0.1);
    EXPECT_TRUE(watched.expired());
}

TEST(AudioPlayer, StoresItsSettings) {
    NullAudioDevice device;
    AudioPlayer player(device.mixer());
    EXPECT_TRUE(player.play_on_start());
    player.set_play_on_start(false);
    player.set_volume(3);
    player.set_pitch(0.5f);
    player.set_mute(true);
    player.set_loop(true);
    EXPECT_FALSE(player.play_on_start());
    // The volume of 3 set above is clamped to 1, while the pitch is kept as given.
    EXPECT_EQ(player.volume(), 1.0f);
    EXPECT_EQ(player.pitch(), 0.5f);
    EXPECT_TRUE(player.mute());
    EXPECT_TRUE(player.loop());
}

TEST(AudioPlayer, PlayersBeyondTheLastVoiceStaySilent) {
    Log::instance().set_echo_to_stderr(false);
    Log::instance().clear_history();
    NullAudioDevice device;
    std::vector<std::unique_ptr<AudioPlayer>> players;
    // One player more than there are voices: the last gets none and logs the single warning
    // checked below.
    for (int i = 0; i < AudioMixer::max_voices + 1; ++i)
        players.push_back(std::make_unique<AudioPlayer>(device.mixer()));
    EXPECT_EQ(device.mixer()->voice_count(), AudioMixer::max_voices);
    ASSERT_EQ(Log::instance().history().size(), 1u);
    EXPECT_EQ(Log::instance().history()[0].level, LogLevel::warning);
    AudioPlayer& extra = *players.back();
    extra.set_clip(test::constant_clip(44100, 1, 1.0, 0.5f));
    extra.play();
    device.advance(0.1);
    // Without a voice, play() has no effect and the position stays at 0.
    EXPECT_FALSE(extra.is_playing());
    EXPECT_EQ(extra.time_samples(), 0);

    players.front().reset();  // a voice comes free and the next player gets it
    AudioPlayer next(device.mixer());
    next.set_clip(test::constant_clip(44100, 1, 1.0, 0.5f));
    next.play();
    device.advance(0.1);
    EXPECT_EQ(next.time_samples(), 4410);
}

TEST(AudioPlayer, ManyCommandsBetweenMixesAreAllApplied) {
    NullAudioDevice device;
    AudioPlayer player(device.mixer());
    player.set_clip(test::constant_clip(44100, 1, 1.0, 0.5f));
    for (int i = 0; i < 5000; ++i) player.set_time_samples(i);  // more than the queue holds
    player.play();
    device.advance(0.01);
    // The last position set, 4999, must win, and play() must still come after it; 0.01 s then adds
    // 441 frames.
    EXPECT_EQ(player.time_samples(), 4999 + 441);
}

}  // namespace
}  // namespace platform
