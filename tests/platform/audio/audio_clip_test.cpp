#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/log.h"

// libsndfile 1.2.0 leaks libvorbis' stream info when it refuses a malformed Ogg file (a bare sf_open
// shows it too); the truncated-Ogg case below would otherwise fail every sanitizer run.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace platform {
namespace {

namespace fs = std::filesystem;

float sine(int frame, int channel, int rate) {
    return 0.5f * static_cast<float>(std::sin(2 * M_PI * (440.0 + 220 * channel) * frame / rate));
}

class AudioClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        dir = fs::temp_directory_path() / ("mr_audio_clip_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A sine file written by libsndfile; `format` as in SF_INFO.
    std::string write(const std::string& file, int format, int channels, int rate, int frames) {
        const std::string path = (dir / file).string();
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        std::vector<float> s(static_cast<std::size_t>(frames) * channels);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s[static_cast<std::size_t>(i) * channels + c] = sine(i, c, rate);
        EXPECT_EQ(sf_writef_float(f, s.data(), frames), frames);
        sf_close(f);
        return path;
    }
    static std::vector<char> bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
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
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1e-4},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, 1e-4},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, 0.05},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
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
    const auto cut = [](const std::vector<char>& v, double part) {
        return std::vector<char>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() * part));
    };
    std::vector<char> garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919 + 13) % 251);

    struct Case {
        std::string path;
        std::string reason;  // a word the error must contain
    };
    const Case cases[] = {
        {(dir / "missing.ogg").string(), "no such file"},
        {write_bytes("garbage.wav", garbage), "not a readable audio file"},
        {write_bytes("empty.wav", {}), "not a readable audio file"},
        {write_bytes("header.wav", cut(wav, 0.002)), "not a readable audio file"},
        {write_bytes("cut.ogg", cut(ogg, 0.6)), "audio"},
        {write_bytes("cut.flac", cut(flac, 0.6)), "fail"},
        {write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100, 100), "unsupported channel count 3"},
    };
    for (const Case& c : cases) {
        Log::instance().clear_history();
        const auto result = AudioClip::load(c.path);
        EXPECT_FALSE(result) << c.path;
        EXPECT_EQ(result.clip, nullptr);
        EXPECT_NE(result.error.find(c.path), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        const auto history = Log::instance().history();
        ASSERT_EQ(history.size(), 1u) << c.path;
        EXPECT_EQ(history[0].level, LogLevel::error);
        EXPECT_EQ(history[0].message, result.error);
    }
}

TEST(AudioClip, FromSamplesChecksItsShape) {
    Log::instance().set_echo_to_stderr(false);
    EXPECT_TRUE(AudioClip::from_samples("ok", 2, 44100, std::vector<float>(10)));
    EXPECT_FALSE(AudioClip::from_samples("odd", 2, 44100, std::vector<float>(9)));
    EXPECT_FALSE(AudioClip::from_samples("rate", 1, 0, std::vector<float>(9)));
    const auto five = AudioClip::from_samples("five", 5, 44100, std::vector<float>(10));
    EXPECT_NE(five.error.find("five"), std::string::npos);
    const auto clip = AudioClip::from_samples("half", 1, 8000, std::vector<float>(4000)).clip;
    EXPECT_EQ(clip->frames(), 4000);
    EXPECT_DOUBLE_EQ(clip->length(), 0.5);
}

}  // namespace
}  // namespace platform
