#include "tools/import/audio_analysis.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "song_fixture.h"
#include "support/log_and_files.h"
#include "tools/import/import_error.h"

namespace {

namespace fs = std::filesystem;
using namespace song_testing;

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("mr_audio_analysis_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

struct SongCase {
    const char* label;
    charting::Song (*make)();
    double silence;    // seconds before the song's first tick
    const char* file;  // the format by its extension
};

const SongCase song_cases[] = {
    {"piano line at 112 bpm", [] { return piano_line(112, 10); }, 0.137, "piano.wav"},
    {"drums and bass at 92 bpm", [] { return drums_and_bass(92, 8); }, 0.05, "drums.flac"},
    {"the composed Summer at 128 bpm", [] { return composed("Summer", 12); }, 0.0, "summer.ogg"},
    {"piano line at 132 bpm as MP3", [] { return piano_line(132, 12); }, 0.07, "keys.mp3"},
};

class RenderedSongs : public ::testing::TestWithParam<SongCase> {};

// Tempo within 2 %, onsets within 50 ms of the notes (F-measure at least 0.9), the grid on the
// song's own tempo with its lines on the notes, and every onset that lands on it near a note.
TEST_P(RenderedSongs, TempoOnsetsAndGridMatchTheNotes) {
    const SongCase& c = GetParam();
    const RenderedSong song = render(c.make(), c.silence);
    const fs::path file = scratch(c.file);
    write_audio(audio_of(song), file);

    const importer::SongAnalysis a = importer::analyse_song(file);
    const double bpm = song.song.bpm;
    EXPECT_NEAR(a.bpm, bpm, 0.02 * bpm) << c.label;
    EXPECT_GT(a.confidence, 0) << c.label;
    // the figures, in the test's XML report (--gtest_output=xml)
    RecordProperty("tempo_error_percent", std::to_string(100 * std::abs(a.bpm - bpm) / bpm));
    RecordProperty("f_measure", std::to_string(f_measure(song.onsets, a.onsets)));
    EXPECT_GE(f_measure(song.onsets, a.onsets), 0.9)
        << c.label << ": " << a.onsets.size() << " found, " << song.onsets.size() << " notes";
    // the first beat: the song's tick 0 (after its silence), on the beat's period
    const double beat = 60.0 / bpm;
    EXPECT_NEAR(std::remainder(a.beat_phase - c.silence, beat), 0, 0.03) << c.label;

    const importer::SongGrid grid = importer::fit_grid(a);
    EXPECT_EQ(grid.bpm, song.song.bpm) << c.label;
    // the lead-in moves the song's lines onto the tiles; none is needed when they are there
    EXPECT_NEAR(std::remainder(c.silence + grid.lead_in, grid.tile()), 0, 0.015) << c.label;
    if (c.silence == 0) {
        EXPECT_EQ(grid.lead_in, 0) << c.label;
    }
    EXPECT_LT(grid.lead_in, grid.tile());
    const auto on_grid = importer::onsets_on_grid(a, grid);
    EXPECT_GE(on_grid.size(), song.onsets.size() * 8 / 10) << c.label;
    for (const auto& o : on_grid) {
        EXPECT_LE(std::abs(o.error), 0.015);
        EXPECT_LE(distance_to_nearest(song.onsets, o.onset), 0.03) << c.label << " at " << o.onset;
        // its tile's time in the converted song, back in the source, is a note too
        EXPECT_LE(distance_to_nearest(song.onsets, o.tile * grid.tile() - grid.lead_in), 0.03) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(AudioAnalysis, RenderedSongs, ::testing::ValuesIn(song_cases),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 4); });

// A song whose tempo drifts: onsets that fall more than 15 ms from their line are left out, the
// ones near it kept, one a tile.
TEST(AudioAnalysis, OnsetsThatDriftOffTheGridAreNotCharted) {
    importer::SongAnalysis a;
    importer::SongGrid grid;  // 120 bpm: a tile every 0.125 s, no lead-in
    // every other sixteenth, each 2 ms later than the one before
    for (int i = 0; i < 20; ++i) {
        a.onsets.push_back(i * 0.25 + i * 0.002);
        a.strength.push_back(1);
    }
    a.onsets.push_back(19 * 0.25 + 0.038 + 0.01);  // a second onset on the last tile, stronger
    a.strength.push_back(2);
    const auto found = importer::onsets_on_grid(a, grid);
    ASSERT_EQ(found.size(), 8u);  // 0, 2, ... 14 ms late
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].tile, static_cast<int>(2 * i));
        EXPECT_NEAR(found[i].error, 0.002 * static_cast<double>(i), 1e-9);
    }
    // after a lead-in of 105 ms they fall 20 ms before the odd lines, and drift through them
    grid.lead_in = 0.105;
    const auto later = importer::onsets_on_grid(a, grid);
    ASSERT_EQ(later.size(), 15u);  // 14 ms early to 14 ms late
    EXPECT_EQ(later.front().tile, 7);
    EXPECT_EQ(later.back().tile, 35);
}

// The songs the import refuses, each with the file's name and the reason.
TEST(AudioAnalysis, BadInputIsRefusedWithTheFileAndTheReason) {
    const fs::path text = scratch("notes.ogg");
    platform::testing::write_file(text, "these are my song notes, not a song\n");
    const fs::path cut = scratch("cut.wav");
    {
        write_audio(audio_of(render(piano_line(120, 6), 0)), cut);
        fs::resize_file(cut, 40);  // a header and nothing after it
    }
    const fs::path short_song = scratch("short.flac");
    write_audio(audio_of(render(piano_line(120, 4), 0)), short_song);  // 8 seconds
    const fs::path silence = scratch("silence.wav");
    {
        charting::Audio quiet;
        quiet.samples.assign(44100 * 2 * 12, 0.0f);
        write_audio(quiet, silence);
    }
    const struct {
        fs::path file;
        const char* reason;
    } cases[] = {
        {text, "not an audio file"},
        {cut, ""},
        {short_song, "the song is 8.0 s long; a level needs at least 10 s"},
        {silence, "the song is silent"},
        {scratch("missing.ogg"), "no such file"},
    };
    for (const auto& c : cases) {
        try {
            importer::analyse_song(c.file);
            ADD_FAILURE() << c.file << " was taken";
        } catch (const importer::ImportError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind(c.file.string() + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

// The converted song: its lead-in of silence, then the source's samples as they were.
TEST(AudioAnalysis, TheConvertedSongStartsWithItsLeadIn) {
    charting::Audio audio = audio_of(render(piano_line(120, 6), 0));
    const fs::path source = scratch("source.wav"), out = scratch("converted.ogg");
    write_audio(audio, source);
    double last = -1;
    int calls = 0;
    importer::write_song_ogg(audio, 0.1, out, 0.5, [&](double done) {
        EXPECT_GT(done, last);
        last = done;
        ++calls;
    });
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(importer::is_ogg_vorbis(out));
    EXPECT_FALSE(importer::is_ogg_vorbis(source));
    const charting::Audio back = importer::read_song(out);
    ASSERT_EQ(back.frames(), audio.frames() + 4410);
    float before = 0, after = 0;
    for (std::int64_t f = 0; f < 4400; ++f) before = std::max(before, std::abs(back.samples[f * 2]));
    for (std::int64_t f = 4410; f < 4410 + 2205; ++f) after = std::max(after, std::abs(back.samples[f * 2]));
    EXPECT_LT(before, 1e-3f);
    EXPECT_GT(after, 0.05f);  // the first note, struck on the source's first sample
}

}  // namespace
