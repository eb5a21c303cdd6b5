#include "platform/audio/song_stream.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "audio_test_util.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> error_lines() {
    std::vector<std::string> lines;
    for (const auto& entry : Log::instance().history())
        if (entry.level == LogLevel::error) lines.push_back(entry.message);
    return lines;
}

// Longer than a stream's head and ring together, so a song runs through the ring more than once.
constexpr int song_seconds = 3;

// What a player does to a song, step by step, and how long the device plays after each step.
struct Step {
    std::function<void(AudioPlayer&)> act;
    double seconds;
};

// Plays `clip` through the script on a null device of `rate` and returns everything it mixed,
// checking that the player reads back the same time after every step as `times` (filled when empty).
std::vector<float> play_script(const std::shared_ptr<const AudioClip>& clip, const std::vector<Step>& script,
                               std::vector<double>& times) {
    NullAudioDevice device(44100);
    device.set_capture(true);
    AudioPlayer player(device.mixer());
    player.set_clip(clip);
    const bool fill = times.empty();
    for (std::size_t i = 0; i < script.size(); ++i) {
        script[i].act(player);
        device.advance(script[i].seconds);
        if (fill)
            times.push_back(player.time());
        else
            EXPECT_DOUBLE_EQ(player.time(), times[i]) << "after step " << i;
    }
    EXPECT_FALSE(player.is_playing());  // every script plays the song out
    return device.captured();
}

// The same song, the same script: the streamed clip must sound exactly as its whole decode, through
// seeks forward and back, pitch (and so interpolation), the slow-down to silence, pauses, mute,
// a rewind, a loop over the end and the end itself.
TEST(SongStream, PlaysExactlyTheSamplesOfTheWholeDecode) {
    Log::instance().set_echo_to_stderr(false);
    Log::instance().clear_history();
    test::TempDir dir("stream_same");
    struct Case {
        const char* file;
        int format, channels, rate;
    };
    const Case cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000},  // another rate: interpolated
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
    };
    const std::vector<Step> script = {
        {[](AudioPlayer& p) { p.play(); }, 0.5},
        {[](AudioPlayer& p) { p.set_time(2.2); }, 0.3},  // far ahead: a new run of the ring
        {[](AudioPlayer& p) { p.set_time(1.0); }, 0.2},  // back, within the song
        {[](AudioPlayer& p) { p.set_pitch(0.5f); }, 0.4},
        {[](AudioPlayer& p) { p.set_pitch(0.0f); }, 0.2},  // slowed to silence: stands still
        {[](AudioPlayer& p) { p.set_pitch(1.0f); }, 0.2},
        {[](AudioPlayer& p) { p.pause(); }, 0.2},
        {[](AudioPlayer& p) { p.play(); }, 0.1},
        {[](AudioPlayer& p) { p.set_mute(true); }, 0.1},
        {[](AudioPlayer& p) { p.set_mute(false); }, 0.1},
        {[](AudioPlayer& p) { p.stop(); }, 0.1},
        {[](AudioPlayer& p) { p.play(); }, 0.3},  // from the start again: the head
        {[](AudioPlayer& p) {
             p.set_loop(true);
             p.set_time(song_seconds - 0.25);
         },
         0.5},  // over the end and on from the start
        {[](AudioPlayer& p) {
             p.set_loop(false);
             p.set_time(song_seconds - 0.3);
         },
         0.5},  // to the end: stops and rewinds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        ASSERT_TRUE(test::write_sound_file(path, c.format, c.channels, c.rate, song_seconds * c.rate,
                                           [&c](int f, int ch) { return test::chord(f, ch, c.rate); }));
        const auto decoded = AudioClip::open(path).clip;
        const auto streamed = AudioClip::open_as(path, AudioClip::Playback::streamed).clip;
        ASSERT_TRUE(decoded && streamed);
        EXPECT_TRUE(streamed->streamed());
        std::vector<double> times;
        const auto expected = play_script(decoded, script, times);
        const auto heard = play_script(streamed, script, times);
        ASSERT_EQ(heard.size(), expected.size());
        std::size_t differ = 0;
        while (differ < heard.size() && heard[differ] == expected[differ]) ++differ;
        EXPECT_EQ(differ, heard.size()) << "first different sample at output frame " << differ / 2;

        NullAudioDevice device(44100);
        AudioPlayer player(device.mixer());
        player.set_clip(streamed);
        ASSERT_NE(player.stream(), nullptr);
        EXPECT_EQ(player.buffer(), nullptr);
        EXPECT_FALSE(streamed->resident());            // nothing decoded whole
        EXPECT_EQ(device.mixer()->stream_waits(), 0);  // the main thread decodes what it lacks
    }
    EXPECT_TRUE(error_lines().empty());
}

// A file that breaks while it streams: silence from there on, one error line naming it, and the song
// still plays to its end.
TEST(SongStream, AFileThatBreaksWhileStreamingPlaysSilenceFromThere) {
    Log::instance().set_echo_to_stderr(false);
    Log::instance().clear_history();
    test::TempDir dir("stream_broken");
    const int rate = 44100, frames = song_seconds * rate;
    const std::string path = dir.file("song.wav");
    const auto write = [&] {
        return test::write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, frames,
                                      [](int f, int c) { return test::chord(f, c, 44100); });
    };
    struct Case {
        const char* what;
        std::function<void()> breaking;
        bool before_playing;  // broken once a player took the clip (its stream open), or before
        int good;             // frames heard as written
        const char* reason;
    };
    const Case cases[] = {
        {"cut at a third", [&] { fs::resize_file(path, 44 + 2 * (frames / 3)); }, true, frames / 3,
         "truncated"},
        {"gone before it could open again", [&] { fs::remove(path); }, false, 0, "cannot open it again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write());
        const auto clip = AudioClip::open_as(path, AudioClip::Playback::streamed).clip;
        ASSERT_NE(clip, nullptr);
        NullAudioDevice device(rate);
        device.set_capture(true);
        AudioPlayer player(device.mixer());
        Log::instance().clear_history();
        if (!c.before_playing) c.breaking();
        player.set_clip(clip);
        if (c.before_playing) c.breaking();
        player.play();
        for (int i = 0; i < 4 * song_seconds; ++i) device.advance(0.5);
        EXPECT_FALSE(player.is_playing());  // played to its end
        const auto lines = error_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        const auto& out = device.captured();
        ASSERT_GE(out.size(), 2u * frames);
        for (int i = 0; i < frames; ++i) {
            if (i < c.good) {
                ASSERT_NEAR(out[2 * i], test::chord(i, 0, rate), 1e-4) << "frame " << i;
            } else if (i >= frames / 3) {
                ASSERT_EQ(out[2 * i], 0.0f) << "frame " << i;
            }
        }
    }
}

// Every frame different from every other, and none silent: the output shows any frame lost,
// repeated or out of order, and where a voice waited (silence) without losing its place.
float ramp(int frame, int channel) {
    const int value = channel == 0 ? frame % 30000 + 1 : frame / 30000 + 1;
    return static_cast<float>(value) / 32768.0f;
}

// An audio thread of our own mixing a mixer whose streams a worker decodes, about 30 times as fast
// as a sound card, into `out` until it is full or stopped.
struct AudioThread {
    explicit AudioThread(int rate, std::size_t frames)
        : mixer(std::make_shared<AudioMixer>(rate)), out(2 * frames) {
        mixer->set_streams_on_worker(true);
        thread = std::thread([this] {
            constexpr int block = 256;
            std::size_t at = 0;
            while (!stopping.load() && at + 2 * block <= out.size()) {
                mixer->mix(out.data() + at, block);
                at += 2 * block;
                mixed.store(at);
                std::this_thread::sleep_for(200us);
            }
        });
    }
    ~AudioThread() { stop(); }
    void stop() {
        stopping.store(true);
        if (thread.joinable()) thread.join();
    }
    bool full() const { return mixed.load() + 512 > out.size(); }
    // What was mixed, the frames where the voice waited (silent) left out.
    std::vector<std::pair<float, float>> heard() const {
        std::vector<std::pair<float, float>> frames;
        for (std::size_t i = 0; i + 1 < mixed.load(); i += 2)
            if (out[i] != 0.0f || out[i + 1] != 0.0f) frames.emplace_back(out[i], out[i + 1]);
        return frames;
    }

    std::shared_ptr<AudioMixer> mixer;
    std::vector<float> out;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> mixed{0};
    std::thread thread;
};

// Waits, doing the main thread's upkeep, until `done` or 30 s have passed; false on the timeout.
bool main_thread_until(AudioMixer& mixer, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        mixer.update();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class ConcurrentSongStreaming : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
    }
    std::pair<float, float> frame(std::int64_t f) const {
        return {reference->sample(f, 0), reference->sample(f, 1)};
    }
    void write(int frames) {
        ASSERT_TRUE(test::write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, frames, ramp));
        reference = AudioClip::open(path).clip->acquire();
    }

    const int rate = 44100;
    test::TempDir dir{"stream_concurrent"};
    const std::string path = dir.file("ramp.wav");
    std::shared_ptr<const AudioBuffer> reference;
};

// The audio thread mixes a streamed song while the worker decodes it and the main thread seeks: the
// output, its waits left out, is the song up to some frame and from the seek's target on to its end.
TEST_F(ConcurrentSongStreaming, TheAudioThreadPlaysWhatTheWorkerDecodesThroughASeek) {
    const int frames = 150000, target = 100123;
    write(frames);
    AudioThread audio(rate, 4 * frames);
    {
        AudioPlayer player(audio.mixer);
        player.set_clip(AudioClip::open_as(path, AudioClip::Playback::streamed).clip);
        player.play();
        ASSERT_TRUE(
            main_thread_until(*audio.mixer, [&] { return player.time_samples() >= 20000 || audio.full(); }));
        player.set_time_samples(target);
        EXPECT_TRUE(main_thread_until(*audio.mixer, [&] {
            return !player.is_playing() && player.time_samples() == 0;
        })) << "the song did not reach its end";
    }
    audio.stop();
    audio.mixer->update();

    const auto heard = audio.heard();
    std::size_t before = 0;
    while (before < heard.size() && heard[before] == frame(static_cast<std::int64_t>(before))) ++before;
    EXPECT_GE(before, 20000u);
    ASSERT_EQ(heard.size(), before + (frames - target)) << "frames heard before the seek: " << before;
    for (std::size_t i = before; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], frame(target + static_cast<std::int64_t>(i - before))) << "frame " << i;
    EXPECT_TRUE(error_lines().empty());
}

// A looping song (a menu card's preview) goes round and round on the audio thread: from its end to
// its kept head, while the worker starts the ring again after it.
TEST_F(ConcurrentSongStreaming, ALoopingSongComesRoundWithoutAGapOrARepeat) {
    const int frames = 110000;
    write(frames);
    AudioThread audio(rate, 3 * frames);
    {
        AudioPlayer player(audio.mixer);
        player.set_clip(AudioClip::open_as(path, AudioClip::Playback::streamed).clip);
        player.set_loop(true);
        player.play();
        ASSERT_TRUE(main_thread_until(*audio.mixer, [&] { return audio.full(); }));
    }
    audio.stop();
    audio.mixer->update();

    const auto heard = audio.heard();
    ASSERT_GT(heard.size(), 2u * frames);  // round twice at least
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], frame(static_cast<std::int64_t>(i % frames))) << "frame " << i;
    EXPECT_TRUE(error_lines().empty());
}

}  // namespace
}  // namespace platform
