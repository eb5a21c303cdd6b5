/*
 * Checks the audio mixer by the samples it puts out and the positions it reports back. Most tests
 * run on one thread: a player posts its clip and settings to the null device's mixer, advance()
 * mixes the asked time, and the captured interleaved stereo is compared with values worked out
 * from the clip. The two threaded tests call mix() from a thread of their own while the main
 * thread drives players and calls update(). They look at positions, stamps and voice counts, since
 * how much gets mixed there depends on scheduling.
 */
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_test_util.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

// The mixer heard through the null device's capture.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        device.set_capture(true);
    }
    // Captured output of `seconds` from `clip` played from its start.
    const std::vector<float>& hear(std::shared_ptr<const AudioClip> clip, double seconds) {
        player.set_clip(std::move(clip));
        player.play();
        // Cleared after the new clip is set and before any time passes, so the capture starts at
        // the clip's first frame and holds nothing of an earlier call.
        device.clear_capture();
        device.advance(seconds);
        // This refers to the device's own capture, so the next hear() replaces its contents. A
        // test that compares two runs has to copy the first.
        return device.captured();
    }
    // Must stay declared before the player, which is built from this device's mixer and has to be
    // destroyed first.
    NullAudioDevice device{44100};
    AudioPlayer player{device.mixer()};
};

TEST_F(MixerTest, UnitPitchAtTheDeviceRateCopiesStereoSamplesExactly) {
    const auto clip = test::make_clip(44100, 2, 3000, test::pattern);
    // Exactly the clip's 3000 frames, so each output sample has one clip sample to equal.
    const auto& out = hear(clip, 3000 / 44100.0);
    ASSERT_EQ(out.size(), clip->samples().size());
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], clip->samples()[i]) << "sample " << i;
}

TEST_F(MixerTest, MonoGoesToBothChannels) {
    const auto clip = test::make_clip(44100, 1, 1000, test::pattern);
    const auto& out = hear(clip, 1000 / 44100.0);
    ASSERT_EQ(out.size(), 2000u);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(out[2 * i], test::pattern(i, 0));
        ASSERT_EQ(out[2 * i + 1], test::pattern(i, 0));
    }
}

TEST_F(MixerTest, SlowerPitchAndLowerClipRatesInterpolateLinearly) {
    // On a straight line, linear interpolation gives the line's own value at any fractional frame,
    // so the expected output is simply position times 1e-4. The right channel is negated so that
    // swapped channels would show.
    const auto ramp = [](int i, int c) { return static_cast<float>(i) * 1e-4f * (c == 0 ? 1.0f : -1.0f); };
    struct Case {
        int clip_rate;
        float pitch;
        double step;  // clip frames per output frame
    };
    // The step is clip rate over device rate times pitch: 22050 / 44100 * 1 = 0.5. At 0.25, output
    // frame 3 lies at clip frame 0.75 and must read 0.75e-4. The 441 output frames reach clip
    // frame 220 at most, far from the end at 2000.
    for (const Case c : {Case{44100, 0.5f, 0.5}, Case{22050, 1.0f, 0.5}, Case{44100, 0.25f, 0.25}}) {
        player.set_pitch(c.pitch);
        const auto& out = hear(test::make_clip(c.clip_rate, 2, 2000, ramp), 0.01);
        ASSERT_EQ(out.size(), 882u);
        for (int k = 0; k < 441; ++k) {
            ASSERT_NEAR(out[2 * k], k * c.step * 1e-4, 1e-6) << "frame " << k << " rate " << c.clip_rate;
            ASSERT_NEAR(out[2 * k + 1], -k * c.step * 1e-4, 1e-6);
        }
    }
}

TEST_F(MixerTest, VolumeMuteAndListenerVolumeScaleTheOutput) {
    struct Case {
        float volume;
        bool mute;
        float listener;
        float expected;
    };
    // The expected value is 0.5 * volume * listener, or 0 when muted: 0.5 * 0.5 * 0.5 = 0.125.
    // Each case sets all three, because the player and mixer carry their settings over to the next
    // one.
    for (const Case c : {Case{1, false, 1, 0.5f}, Case{0.5f, false, 1, 0.25f}, Case{1, true, 1, 0},
                         Case{0.5f, false, 0.5f, 0.125f}, Case{0, false, 1, 0}}) {
        player.set_volume(c.volume);
        player.set_mute(c.mute);
        device.mixer()->set_volume(c.listener);
        const auto& out = hear(test::constant_clip(44100, 2, 0.1, 0.5f), 0.05);
        ASSERT_EQ(out.size(), 2u * 2205);
        // Holds from the very first frame, so a gain set before play must apply at once, without a
        // fade.
        for (float s : out) ASSERT_FLOAT_EQ(s, c.expected) << c.volume << " " << c.mute << " " << c.listener;
    }
}

TEST_F(MixerTest, MutedVoicesKeepAdvancing) {
    player.set_mute(true);
    hear(test::constant_clip(44100, 1, 1.0, 0.5f), 0.25);
    // 0.25 s at 44100 Hz is 11025 frames, the same as for an audible voice.
    EXPECT_EQ(player.time_samples(), 11025);
}

TEST_F(MixerTest, VoicesAddUpAndTheSumIsClamped) {
    AudioPlayer second(device.mixer());
    second.set_clip(test::constant_clip(44100, 1, 1.0, 0.3f));
    // Nothing is mixed until hear() advances the device, so both voices start on the same output
    // frame and overlap throughout.
    second.play();
    const auto& low = hear(test::constant_clip(44100, 1, 1.0, 0.2f), 0.01);
    for (float s : low) ASSERT_FLOAT_EQ(s, 0.5f);
    second.set_clip(test::constant_clip(44100, 1, 1.0, 0.9f));
    second.play();
    const auto& high = hear(test::constant_clip(44100, 1, 1.0, 0.9f), 0.01);
    // 0.9 + 0.9 = 1.8 is limited to exactly 1, hence the strict comparison.
    for (float s : high) ASSERT_EQ(s, 1.0f);
    second.set_clip(test::constant_clip(44100, 1, 1.0, -0.9f));
    second.play();
    const auto& negative = hear(test::constant_clip(44100, 1, 1.0, -0.9f), 0.01);
    for (float s : negative) ASSERT_EQ(s, -1.0f);
}

TEST_F(MixerTest, ListenerPauseFreezesEveryVoiceAndSilencesTheOutput) {
    AudioPlayer second(device.mixer());
    // At half the device rate this voice moves half as many frames in the same time: 11025 against
    // 22050 after 0.5 s. Positions count clip frames, not output frames.
    second.set_clip(test::constant_clip(22050, 2, 2.0, 0.25f));
    second.play();
    hear(test::constant_clip(44100, 1, 2.0, 0.25f), 0.5);
    ASSERT_EQ(player.time_samples(), 22050);
    ASSERT_EQ(second.time_samples(), 11025);

    device.mixer()->set_paused(true);
    device.clear_capture();
    device.advance(0.5);
    EXPECT_EQ(player.time_samples(), 22050);
    EXPECT_EQ(second.time_samples(), 11025);
    // Pausing the listener leaves each player's own state alone, so the voice still counts as
    // playing.
    EXPECT_TRUE(player.is_playing());
    for (float s : device.captured()) ASSERT_EQ(s, 0.0f);

    device.mixer()->set_paused(false);
    device.advance(0.5);
    // Play goes on from the frozen position, 22050 + 22050, and the paused half second is not made
    // up.
    EXPECT_EQ(player.time_samples(), 44100);
    EXPECT_EQ(second.time_samples(), 22050);
}

// Opened clips keep 16-bit samples: they must mix exactly like float clips of the same values, on the
// copy path and the interpolating one, mono and stereo, looping across the end.
TEST_F(MixerTest, SixteenBitSamplesMixLikeTheSameValuesInFloat) {
    const test::TempDir dir("mixer");
    struct Case {
        int channels;
        int rate;
        float pitch;
        bool loop;
    };
    for (const Case c : {Case{2, 44100, 1, false}, Case{1, 44100, 1, true}, Case{2, 44100, 0.7f, true},
                         Case{1, 22050, 1, false}, Case{2, 48000, 1.3f, false}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.rate) + " Hz, pitch " +
                     std::to_string(c.pitch));
        const auto path = dir.file("clip.wav");
        ASSERT_TRUE(test::write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate, 1500,
                                           [&](int i, int ch) { return test::chord(i, ch, c.rate); }));
        const auto opened = AudioClip::open(path).clip;
        ASSERT_NE(opened, nullptr);
        const auto buffer = opened->acquire();
        std::vector<float> values;
        // The reference takes the values as read back from the 16-bit buffer, not the chord they
        // were written from, so rounding in the file cannot cause a difference.
        for (std::int64_t i = 0; i < buffer->frames(); ++i)
            for (int ch = 0; ch < c.channels; ++ch) values.push_back(buffer->sample(i, ch));
        const auto same = AudioClip::from_samples("float", c.channels, c.rate, std::move(values)).clip;

        player.set_pitch(c.pitch);
        player.set_loop(c.loop);
        // Copied into a vector because the second hear() reuses the same capture.
        const std::vector<float> heard = hear(opened, 2000 / 44100.0);
        const std::vector<float> expected = hear(same, 2000 / 44100.0);
        ASSERT_EQ(heard.size(), 4000u);
        EXPECT_EQ(heard, expected);
        // Keeps two silent outputs from passing as equal. Frame 700 is inside the clip in every
        // case: the fastest step, 48000 / 44100 * 1.3 = 1.415, has reached about frame 990 of
        // 1500.
        EXPECT_NE(heard[2 * 700], 0.0f);
    }
}

TEST_F(MixerTest, LoopingWrapsSeamlessly) {
    player.set_loop(true);
    const auto clip = test::make_clip(44100, 1, 300, test::pattern);
    const auto& out = hear(clip, 1000 / 44100.0);
    ASSERT_EQ(out.size(), 2000u);
    // 1000 output frames are three rounds of 300 and 100 more, so frame 300 must be clip frame 0
    // again and the position ends at 100.
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(out[2 * k], test::pattern(k % 300, 0)) << k;
    EXPECT_EQ(player.time_samples(), 100);
}

TEST_F(MixerTest, OneShotEndIsFollowedBySilence) {
    const auto& out = hear(test::constant_clip(44100, 1, 0.01, 0.5f), 0.02);
    ASSERT_EQ(out.size(), 2u * 882);
    // The clip's 0.01 s is 441 frames, so frame 440 is its last and frame 441 is already silent.
    for (int k = 0; k < 882; ++k) ASSERT_EQ(out[2 * k], k < 441 ? 0.5f : 0.0f) << k;
    EXPECT_FALSE(player.is_playing());
}

// The mixer's consumer on a thread of its own, as with SDL: commands from the main thread arrive,
// positions come back, clips are released only once the consumer let go of them (ASan would see
// otherwise).
TEST(MixerThreads, ConsumerOnASecondThread) {
    Log::instance().set_echo_to_stderr(false);
    auto mixer = std::make_shared<AudioMixer>(44100);
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        std::vector<float> block(2 * 256);
        while (!done.load()) {
            mixer->mix(block.data(), 256);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto wait_for = [](auto condition) {
        // Bounds each wait, so a lost command fails the test instead of hanging it. The condition
        // is tried once more after the deadline, and that result is returned.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return condition();
    };

    AudioPlayer player(mixer);
    // The consumer takes 256 frames and then sleeps at least 200 microseconds, so these 26,460,000
    // frames last it 20 seconds or more, though it mixes far faster than real time.
    player.set_clip(test::constant_clip(44100, 1, 600.0, 0.1f));
    player.play();
    EXPECT_TRUE(wait_for([&] { return player.time_samples() > 5000; }));
    player.pause();
    // paused once the position holds still over a stretch the consumer mixes many blocks in
    int paused_at = -1;
    EXPECT_TRUE(wait_for([&] {
        const int before = player.time_samples();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        paused_at = player.time_samples();
        return before == paused_at;
    }));
    EXPECT_FALSE(player.is_playing());
    player.stop();
    player.set_time_samples(20000);
    EXPECT_TRUE(wait_for([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return player.time_samples() == 20000 && !player.is_playing();
    }));

    // players come and go and swap clips while the consumer mixes; nobody else holds the opened clip,
    // so its samples are decoded and freed again and again under the consumer's feet
    const test::TempDir dir("threads");
    const auto path = dir.file("short.wav");
    ASSERT_TRUE(test::write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2205,
                                       [](int i, int c) { return test::chord(i, c, 44100); }));
    const auto opened = AudioClip::open(path).clip;
    ASSERT_NE(opened, nullptr);
    for (int i = 0; i < 200; ++i) {
        AudioPlayer p(mixer);
        p.set_clip(i % 4 == 0 ? opened : test::constant_clip(22050, i % 2 + 1, 0.05, 0.2f));
        p.play();
        // Every third player swaps its clip right after play(), so the consumer may meet the old
        // clip, the new one or neither before the player is destroyed.
        if (i % 3 == 0) p.set_clip(test::constant_clip(44100, 1, 0.05, 0.1f));
        mixer->update();
    }
    player.play();
    EXPECT_TRUE(wait_for([&] { return player.time_samples() > 20000 + 4410; }));
    EXPECT_TRUE(player.is_playing());
    done = true;
    consumer.join();
    // Runs after the join, when no mix can be under way any more, so the voices of the 200
    // short-lived players must be gone and just the one of `player` is left.
    mixer->update();
    EXPECT_EQ(mixer->voice_count(), 1);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// The audio thread mixes while the main thread keeps posting commands and reading the voice's
// stamp: every stamp comes whole from one mix, so within a stretch of steady play the clip has moved
// exactly as many frames as the output.
TEST(ConcurrentMixer, StampsReadWhileTheAudioThreadMixesComeFromOneMix) {
    // Mixer and clip share one rate and the pitch is left alone, so one output frame is one clip
    // frame. The equality below depends on that.
    auto mixer = std::make_shared<AudioMixer>(8000);
    AudioPlayer player(mixer);
    player.set_clip(test::constant_clip(8000, 1, 60.0, 0.1f));
    player.play();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> out(2 * 64);
        while (!stop.load()) {
            mixer->mix(out.data(), 64);
            std::this_thread::yield();
        }
    });
    int checked = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; checked < 20000 && std::chrono::steady_clock::now() < until; ++i) {
        if (i % 16 == 0) player.set_volume(static_cast<float>(i % 7) / 7);  // through the queue
        mixer->update();
        const AudioMixer::VoiceStamp s = mixer->stamp(0);
        // Stamps without a playing voice, such as those read before the audio thread has taken up
        // the play command, are not counted.
        if (!s.playing) continue;
        ++checked;
        // If a stretch began at output frame 640 and clip frame 0, a stamp with 1280 frames mixed
        // must show position 640. A position taken from the next mix of 64 would show 704.
        ASSERT_EQ(s.position - s.stretch_position, static_cast<double>(s.frames_mixed - s.stretch_frame))
            << i;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(checked, 20000);
}

}  // namespace
}  // namespace platform
