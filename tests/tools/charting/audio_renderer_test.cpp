/*
 * Checks how song ticks become sample frames, how a song renders to stereo audio, and how that
 * audio is cut, levelled and written as Ogg Vorbis. Samples are interleaved left and right, so
 * frame i starts at samples[2 * i] and the checks double their frame numbers. The rendering test
 * takes its expected onset from tick_to_frame, so it depends on the conversions checked first. The
 * written file is read back through libsndfile, independently of the writer's own interface.
 */
#include "tools/charting/audio_renderer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using charting::Audio;

// Peak of both channels over the frames from `from` up to but not including `to`; an empty range
// gives 0. The caller must keep the range inside the audio.
float loudest(const Audio& a, std::int64_t from, std::int64_t to) {
    float peak = 0;
    for (std::int64_t i = from * 2; i < to * 2; ++i)
        peak = std::max(peak, std::abs(a.samples[static_cast<std::size_t>(i)]));
    return peak;
}

TEST(AudioRenderer, TicksFallOnTheirSampleFrames) {
    EXPECT_EQ(charting::tick_to_frame(0, 120, 96, 44100), 0);
    EXPECT_EQ(charting::tick_to_frame(96, 120, 96, 44100), 22050);   // one beat at 120 bpm
    // Rounds to the nearest frame: a quarter of a 23625-frame beat goes down here, and the .75
    // below goes up.
    EXPECT_EQ(charting::tick_to_frame(24, 112, 96, 44100), 5906);    // 5906.25
    EXPECT_EQ(charting::tick_to_frame(100, 120, 96, 44100), 22969);  // 22968.75
    // 400 beats of 31500 frames. Ticks * 60 * rate is about 1e11 here, too large for 32-bit
    // arithmetic.
    EXPECT_EQ(charting::tick_to_frame(96 * 4 * 100, 84, 96, 44100), 12600000);
}

// A note sounds from its own sample frame, within the synthesizer's 64-frame block, and nothing
// sounds before it (tick 100 falls inside a block, on frame 22969).
TEST(AudioRenderer, ANoteSoundsAtItsSampleAndNotBefore) {
    charting::Song song;
    song.bpm = 120;
    song.length_ticks = 4 * 96;
    song.voices = {charting::Voice{0, 0, 110, 64, 0, 0}};  // piano
    song.notes = {{100, 96, 60, 120, 0}};
    song.sections = {{charting::SectionKind::verse, 0, 1, 0.5f}};
    const Audio audio = charting::render_song(song);
    ASSERT_EQ(audio.sample_rate, 44100);
    ASSERT_EQ(audio.frames(), 88200);
    const std::int64_t at = charting::tick_to_frame(100, 120, 96, 44100);
    // The reverb keeps a faint noise against denormal numbers, far below hearing (-120 dBFS).
    constexpr float silence = 1e-6f;
    EXPECT_LT(loudest(audio, 0, at), silence) << "silence before the note";
    // If nothing sounds, the search stops at the end of the audio, 65231 frames after `at`, and
    // the block check fails.
    std::int64_t onset = at;
    while (onset < audio.frames() && loudest(audio, onset, onset + 1) < silence) ++onset;
    EXPECT_LT(onset - at, 64) << "starts within one block of its frame";
    EXPECT_GT(loudest(audio, at, at + 441), 0.01f) << "audible within 10 ms";
    EXPECT_GT(loudest(audio, at + 4410, at + 8820), 0.01f) << "still sounding 0.1 s on";
}

TEST(AudioRenderer, AMissingSoundfontIsAnError) {
    charting::Song song;
    song.length_ticks = 96;
    charting::RenderOptions options;
    options.soundfont = "/nonexistent/none.sf2";
    EXPECT_THROW(charting::render_song(song, options), std::runtime_error);
}

TEST(AudioRenderer, ExcerptsFadeInAndOut) {
    Audio a;
    a.samples.assign(44100 * 2, 0.5f);
    // The fades last 4410 and 8820 frames of the 22050, so full level holds from frame 4410 to
    // about 13230; frame 10000 lies between them.
    const Audio e = charting::excerpt(a, 4410, 22050, 0.1, 0.2);
    ASSERT_EQ(e.frames(), 22050);
    EXPECT_EQ(e.samples[0], 0.0f);
    EXPECT_NEAR(e.samples[2 * 2205], 0.25f, 1e-3);  // half-way through the fade-in
    EXPECT_EQ(e.samples[2 * 10000], 0.5f);
    EXPECT_EQ(e.samples.back(), 0.0f);
    EXPECT_EQ(charting::excerpt(a, 40000, 22050, 0, 0).frames(), 4100) << "clipped to the audio";
    charting::normalize(a, 0.9f);
    EXPECT_FLOAT_EQ(loudest(a, 0, a.frames()), 0.9f);
}

std::string bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AudioRenderer, WritesStereoOggThatReadsBackTheSameEveryTime) {
    Audio a;
    for (int i = 0; i < 44100; ++i) {
        const float x = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 44100.0));
        a.samples.push_back(x);
        // The right channel is the left negated, so swapped channels show up: frame 1000 holds
        // about -0.071 and 0.071, further apart than the 0.05 allowed for lossy coding.
        a.samples.push_back(-x);
    }
    const auto dir = std::filesystem::path(testing::TempDir());
    charting::write_ogg(a, dir / "charting_a.ogg", 0.1);
    charting::write_ogg(a, dir / "charting_b.ogg", 0.1);
    EXPECT_EQ(bytes_of(dir / "charting_a.ogg"), bytes_of(dir / "charting_b.ogg"));

    SF_INFO info{};
    SNDFILE* f = sf_open((dir / "charting_a.ogg").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.frames, 44100);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS);
    std::vector<float> back(static_cast<std::size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(f, back.data(), info.frames), info.frames);
    sf_close(f);
    EXPECT_NEAR(back[2 * 1000], a.samples[2 * 1000], 0.05);
    EXPECT_NEAR(back[2 * 1000 + 1], a.samples[2 * 1000 + 1], 0.05);
    std::filesystem::remove(dir / "charting_a.ogg");
    std::filesystem::remove(dir / "charting_b.ogg");
}

}  // namespace
