/*
 * Checks the ways to make an AudioClip: load decodes a file at once, open reads its header and
 * leaves the decoding to acquire, decode takes bytes in memory, and from_samples takes ready
 * samples. The tests write real sound files with libsndfile into a folder of their own and compare
 * what comes back with the function that generated it or with a full decode. Others follow how
 * long decoded samples stay in memory while players and the mixer hold them. Damaged or missing
 * files must give an error that names the file, also when the damage happens after opening.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio_test_util.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

// libsndfile 1.2.0 leaks libvorbis' stream info when it refuses a malformed Ogg file (a bare sf_open
// shows it too); the truncated-Ogg case below would otherwise fail every sanitizer run.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace platform {
namespace {

namespace fs = std::filesystem;

// Channel 0 carries 440 Hz and channel 1 carries 660 Hz, so swapped or mixed channels show up as
// sample errors. The amplitude of 0.5 stays clear of clipping.
float sine(int frame, int channel, int rate) {
    return 0.5f * static_cast<float>(std::sin(2 * M_PI * (440.0 + 220 * channel) * frame / rate));
}

class AudioClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("mr_audio_clip_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A sine file written by libsndfile; `format` as in SF_INFO.
    std::string write(const std::string& file, int format, int channels, int rate, int frames,
                      float (*value)(int, int, int) = sine) {
        const std::string path = (dir / file).string();
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. After a failed write the path is still returned and the test goes on.
        EXPECT_TRUE(test::write_sound_file(path, format, channels, rate, frames, [&](int i, int c) {
            return value(i, c, rate);
        })) << sf_strerror(nullptr);
        return path;
    }
    static std::vector<char> bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces a file of the same name, which the test that damages a clip's file after opening
    // relies on. The stream is a temporary, so the file is flushed and closed before the path is
    // returned.
    std::string write_bytes(const std::string& file, const std::vector<char>& data) {
        const std::string path = (dir / file).string();
        std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        return path;
    }

    fs::path dir;
};

TEST_F(AudioClipFiles, DecodesWavOggAndFlac) {
    struct Case {
        std::string file;
        int format;
        int channels;
        int rate;
        double tolerance;  // largest sample error
    };
    // The tolerance follows the encoding: one 16-bit step is about 3e-5, hence 1e-4; Vorbis is
    // lossy and gets 0.05; float samples are stored as they are, so almost no error is allowed.
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1e-4},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 1e-4},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, 0.05},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A tenth of a second is a whole number of frames at each of these rates (4410, 4800 and
        // 2205), so the length can be compared with exactly 0.1.
        const int frames = c.rate / 10;
        const auto result = AudioClip::load(write(c.file, c.format, c.channels, c.rate, frames));
        ASSERT_TRUE(result) << result.error;
        const AudioClip& clip = *result.clip;
        EXPECT_EQ(clip.name(), fs::path(c.file).stem().string());
        EXPECT_EQ(clip.channels(), c.channels);
        EXPECT_EQ(clip.sample_rate(), c.rate);
        EXPECT_EQ(clip.frames(), frames);
        EXPECT_DOUBLE_EQ(clip.length(), 0.1);
        double worst = 0;
        // Vorbis smears the first few milliseconds; compare after them
        for (int i = c.rate / 100; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                worst = std::max(worst, std::abs(double(clip.samples()[std::size_t(i) * c.channels + ch]) -
                                                 sine(i, ch, c.rate)));
        EXPECT_LT(worst, c.tolerance);
    }
}

TEST_F(AudioClipFiles, DecodesFromMemory) {
    const auto data = bytes(write("tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 4410));
    // Bytes in memory have no file name to take the clip's name from, so the caller passes one.
    const auto result = AudioClip::decode(data.data(), data.size(), "song");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.clip->name(), "song");
    EXPECT_EQ(result.clip->frames(), 4410);
    EXPECT_NEAR(result.clip->samples()[100], sine(100, 0, 44100), 1e-4);
}

TEST_F(AudioClipFiles, BadFilesGiveErrorsNamingTheFile) {
    const auto wav = bytes(write("good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410));
    const auto ogg = bytes(write("good.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 44100));
    const auto flac = bytes(write("good.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 44100));
    // Keeps the leading part of the file. The WAV is about 8.9 kB, so a part of 0.002 leaves some
    // 17 bytes, too few even for its header.
    const auto cut = [](const std::vector<char>& v, double part) {
        return std::vector<char>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() * part));
    };
    std::vector<char> garbage(5000);
    // A fixed pattern instead of random bytes, so each run tests the same input; it starts with
    // byte 13 and so cannot pass for a RIFF header.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);

    struct Case {
        std::string path;
        std::string reason;  // a word the error must contain
    };
    // Only the last file is well formed: it is refused for its three channels, not for damage.
    const Case cases[] = {
        {(dir / "missing.ogg").string(), "no such file"},
        {write_bytes("garbage.wav", garbage), "not a readable audio file"},
        {write_bytes("empty.wav", {}), "not a readable audio file"},
        {write_bytes("header.wav", cut(wav, 0.002)), "not a readable audio file"},
        {write_bytes("cut.ogg", cut(ogg, 0.6)), "audio"},
        {write_bytes("cut.flac", cut(flac, 0.6)), "fail"},
        {write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, 100), "unsupported channel count 3"},
    };
    // opening without decoding finds the same faults, at once
    for (const auto loader : {&AudioClip::load, &AudioClip::open}) {
        for (const Case& c : cases) {
            // Cleared for each file, so that the single entry expected below belongs to this call.
            // Its text must equal the error handed to the caller.
            Log::instance().clear_history();
            const auto result = loader(c.path);
            EXPECT_FALSE(result) << c.path;
            EXPECT_EQ(result.clip, nullptr);
            EXPECT_NE(result.error.find(c.path), std::string::npos) << result.error;
            EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
            const auto history = Log::instance().history();
            // ASSERT, because the next lines index the first entry.
            ASSERT_EQ(history.size(), 1u) << c.path;
            EXPECT_EQ(history[0].level, LogLevel::error);
            EXPECT_EQ(history[0].message, result.error);
        }
    }
    // cut inside its last pages, an Ogg stream's length cannot be read: opening needs it
    const auto tail = write_bytes("tail.ogg", cut(ogg, 0.95));
    const auto result = AudioClip::open(tail);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find(tail), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("truncated"), std::string::npos) << result.error;
}

// 16-bit rounding: at most half a step from the float decode
constexpr double half_step = 0.5 / 32767 + 1e-6;

TEST_F(AudioClipFiles, OpenReadsTheHeaderOnlyAndTheFirstUseDecodes) {
    struct Case {
        std::string file;
        int format;
        int channels;
        int rate;
        int frames;
    };
    // The sources mix 16-bit, 24-bit, lossy and float encodings, because the decoded buffer must
    // be 16-bit for each of them.
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4410},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 30000},
        {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 88200},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 2205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = write(c.file, c.format, c.channels, c.rate, c.frames, test::chord);
        // The full float decode serves as the reference. Comparing with it rather than with the
        // generator keeps the Vorbis coding loss out of the error, leaving only the 16-bit
        // rounding.
        const auto full = AudioClip::load(path);
        const auto opened = AudioClip::open(path);
        ASSERT_TRUE(full) << full.error;
        ASSERT_TRUE(opened) << opened.error;
        const AudioClip& clip = *opened.clip;
        EXPECT_EQ(clip.name(), full.clip->name());
        EXPECT_EQ(clip.channels(), c.channels);
        EXPECT_EQ(clip.sample_rate(), c.rate);
        EXPECT_EQ(clip.frames(), c.frames);
        EXPECT_DOUBLE_EQ(clip.length(), full.clip->length());
        EXPECT_TRUE(clip.opened());
        EXPECT_FALSE(clip.resident());  // nothing decoded yet
        EXPECT_TRUE(clip.samples().empty());

        auto buffer = clip.acquire();
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(clip.resident());
        EXPECT_EQ(buffer->format(), AudioBuffer::Format::s16);
        EXPECT_EQ(buffer->channels(), c.channels);
        EXPECT_EQ(buffer->sample_rate(), c.rate);
        ASSERT_EQ(buffer->frames(), c.frames);
        // Two bytes per sample: the first case takes 4410 * 1 * 2 = 8820 bytes, the Ogg song 88200
        // * 2 * 2 = 352800.
        EXPECT_EQ(buffer->bytes(), std::size_t(c.frames) * c.channels * sizeof(std::int16_t));
        double worst = 0;
        for (int i = 0; i < c.frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                worst = std::max(worst, std::abs(double(buffer->sample(i, ch)) -
                                                 full.clip->samples()[std::size_t(i) * c.channels + ch]));
        EXPECT_LE(worst, half_step);
        EXPECT_EQ(clip.acquire(), buffer);  // held: shared, not decoded again

        const auto first = buffer->s16();
        // This is the only holder of the decoded samples, so letting go of it must free them, and
        // the next acquire has to read the file again.
        buffer.reset();
        EXPECT_FALSE(clip.resident());  // nobody holds them: freed
        buffer = clip.acquire();
        EXPECT_EQ(buffer->s16(), first);  // decoded again, the same
    }
}

TEST_F(AudioClipFiles, SamplesAreFreedOnceTheLastPlayerLetsGo) {
    const auto clip =
        AudioClip::open(write("song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100)).clip;
    ASSERT_NE(clip, nullptr);
    NullAudioDevice device;
    // Held by pointer so that it can be destroyed in mid-test. The device is declared before both
    // players and therefore outlives them and their use of its mixer.
    auto first = std::make_unique<AudioPlayer>(device.mixer());
    AudioPlayer second(device.mixer());
    first->set_clip(clip);
    EXPECT_TRUE(clip->resident());  // decoded when given to the player, before it plays
    second.set_clip(clip);
    EXPECT_EQ(first->buffer(), second.buffer());  // one decode for both
    first->play();
    second.play();
    device.advance(0.1);

    first.reset();
    device.advance(0.1);
    EXPECT_TRUE(clip->resident());  // the second still plays it
    EXPECT_TRUE(second.is_playing());
    // Letting go takes two steps: the player drops the clip here, but the samples stay until the
    // device advances and the mixer drops them too.
    second.set_clip(nullptr);
    EXPECT_TRUE(clip->resident());  // until the mixer has seen it go
    device.advance(0.01);
    EXPECT_FALSE(clip->resident());

    // in-memory clips keep theirs
    const auto made = AudioClip::from_samples("made", 1, 8000, std::vector<float>(800, 0.5f)).clip;
    EXPECT_TRUE(made->resident());
    EXPECT_FALSE(made->opened());
    // The same address means that acquire hands out the clip's own float samples without a copy or
    // a conversion to 16 bits.
    EXPECT_EQ(&made->acquire()->f32(), &made->samples());
}

TEST_F(AudioClipFiles, AFileThatBreaksAfterOpeningPlaysSilenceWhereItFails) {
    const int frames = 4410;
    const auto path = write("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, frames, test::chord);
    const auto data = bytes(path);
    struct Case {
        std::string what;
        std::vector<char> contents;  // written over the file after opening; empty: the file is removed
        std::string reason;
    };
    const Case cases[] = {
        {"cut in half", std::vector<char>(data.begin(), data.begin() + std::ptrdiff_t(data.size() / 2)),
         "truncated"},
        {"removed", {}, "cannot open it again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clip = AudioClip::open(path).clip;
        ASSERT_NE(clip, nullptr);
        // Empty contents stand for a removed file; otherwise the shortened bytes replace the file
        // that the clip was opened from.
        if (c.contents.empty())
            fs::remove(path);
        else
            write_bytes("tone.wav", c.contents);
        // Cleared after opening, so the one error expected comes from the decoding in acquire.
        Log::instance().clear_history();
        const auto buffer = clip->acquire();
        const auto history = Log::instance().history();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].level, LogLevel::error);
        EXPECT_NE(history[0].message.find(path), std::string::npos) << history[0].message;
        EXPECT_NE(history[0].message.find(c.reason), std::string::npos) << history[0].message;
        ASSERT_EQ(buffer->frames(), frames);  // the length it announced, silent past the fault
        // The cut is made in bytes, header included: with a 44-byte header, half of 8864 bytes
        // leaves 4388 bytes of samples, or 2194 frames, a little under 4410 / 2 = 2205. The tone
        // is therefore checked up to frame 2104 and silence from frame 2205.
        const int good = c.contents.empty() ? 0 : frames / 2 - 100;
        for (int i = 0; i < frames; ++i) {
            // Between the two limits the sample is compared with itself, so the exact frame where
            // the tone ends is left open.
            const double expected = i < good          ? test::chord(i, 0, 44100)
                                    : i >= frames / 2 ? 0.0
                                                      : buffer->sample(i, 0);
            ASSERT_NEAR(buffer->sample(i, 0), expected, 1e-4) << "frame " << i;
        }
        // Puts the whole file back, since the next case has to open it successfully before
        // damaging it.
        write("tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, frames, test::chord);
    }
}

TEST(AudioClip, FromSamplesChecksItsShape) {
    Log::instance().set_echo_to_stderr(false);
    EXPECT_TRUE(AudioClip::from_samples("ok", 2, 44100, std::vector<float>(10)));
    // Nine samples do not divide into whole frames of two channels.
    EXPECT_FALSE(AudioClip::from_samples("odd", 2, 44100, std::vector<float>(9)));
    EXPECT_FALSE(AudioClip::from_samples("rate", 1, 0, std::vector<float>(9)));
    // Ten samples do divide by five, so it is the channel count itself that is refused; the error
    // must carry the clip's name, as there is no path.
    const auto five = AudioClip::from_samples("five", 5, 44100, std::vector<float>(10));
    EXPECT_NE(five.error.find("five"), std::string::npos);
    const auto clip = AudioClip::from_samples("half", 1, 8000, std::vector<float>(4000)).clip;
    EXPECT_EQ(clip->frames(), 4000);
    // 4000 frames at 8000 per second last 0.5 s.
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
}

}  // namespace
}  // namespace platform
