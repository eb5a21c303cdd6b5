/*
 * Turns small note tracks into notes and checks their start ticks and lengths, the header values
 * and the exact error texts. Hand-written tracks carry their expected ticks. Generated ones have
 * none, so they are judged only by whether parse and parse_reference agree. The last tests go
 * through load instead, reading files from a temporary folder and checking what reaches the log
 * and the static header fields in exg. The log history and exg outlive a single test, so the load
 * tests clear the history and put a known value in exg before relying on either.
 */
#include "game/note_track.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/exg.h"
#include "game/note_track_gen.h"
#include "platform/base/log.h"
#include "platform/resources/resources.h"

namespace {

// A note as (start tick, length in ticks), read back from the seconds through the ratio.
using tick_note = std::pair<int, int>;

// Dividing the duration by the ratio undoes the conversion to seconds, and lround absorbs the
// float error: at 96 ticks and 120 bpm, 0.25 s comes back as 48 ticks. A failed parse with no
// notes gives an empty list, so its ratio is never divided by.
std::vector<tick_note> ticks_of(const note_track_result& r) {
    std::vector<tick_note> out;
    for (const auto& s : r._wayNotes) {
        EXPECT_FLOAT_EQ(s.start_time, r.ratio * static_cast<float>(s._startSamples));
        out.emplace_back(s._startSamples, static_cast<int>(std::lround(s.duration / r.ratio)));
    }
    return out;
}

// Floats are compared exactly here, not within a tolerance, so both readers must do the same
// arithmetic in the same precision. The error text has to match too, while the four raw header
// fields are not compared.
void expect_same(const note_track_result& a, const note_track_result& b) {
    EXPECT_EQ(a.error, b.error);
    EXPECT_EQ(a.BPMtrack, b.BPMtrack);
    EXPECT_EQ(a.clock_in_frame, b.clock_in_frame);
    EXPECT_EQ(a.ratio, b.ratio);
    EXPECT_EQ(a._wayNotes, b._wayNotes);
}

TEST(note_track, header_gives_tempo_clock_and_ratio) {
    const auto r = note_track::parse("96 0 120 4\n0 On ch=1 n=60 v=90\n48 Off ch=1 n=60 v=0\n");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.header.cif, 96);
    EXPECT_EQ(r.header.delta, 0);
    EXPECT_EQ(r.header.bpm, 120);
    EXPECT_EQ(r.header.acc, 4);
    EXPECT_EQ(r.BPMtrack, 120);
    EXPECT_EQ(r.clock_in_frame, 96);
    // One tick lasts 60 / (96 * 120) = 0.00521 s, so the 48-tick note below lasts 0.25 s.
    EXPECT_NEAR(r.ratio, 60.0 / (96 * 120), 1e-9);
    EXPECT_FLOAT_EQ(60.0f / static_cast<float>(r.BPMtrack) * 0.125f, 0.0625f);  // the level's time step
    ASSERT_EQ(r._wayNotes.size(), 1u);
    const auto& s = r._wayNotes[0];
    EXPECT_EQ(s._startSamples, 0);
    EXPECT_FLOAT_EQ(s.duration, r.ratio * 48);
    // The line says ch=1 n=60 v=90, yet these fields keep their empty values: only the timing is
    // taken from the track.
    EXPECT_EQ(s.note, 0);
    EXPECT_EQ(s.noteStr, "");
    EXPECT_EQ(s.velocity, 0);
    EXPECT_EQ(s.channel, 0);
}

struct pairing_case {
    const char* name;
    const char* text;
    std::vector<tick_note> notes;
};

// Each case is read by both the pairing and the forward scan.
TEST(note_track, pairs_starts_with_ends) {
    // A start takes the first later end of its number and does not use it up, so in
    // two_starts_one_end both notes end at tick 40, with lengths 40 and 35. A start of velocity 0
    // does two jobs: in the first case the one at 20 ends the note from 10 and opens another that
    // lasts until 50. Notes come out in the order of their starts, even when a later one ends
    // sooner.
    const std::vector<pairing_case> cases = {
        {"velocity_0_start_ends_and_starts_again",
         "96 0 120 4\n10 On n=60 v=90\n20 On n=60 v=0\n50 Off n=60 v=0\n",
         {{10, 10}, {20, 30}}},
        {"two_starts_one_end",
         "96 0 120 4\n0 On n=60 v=90\n5 On n=60 v=90\n40 Off n=60 v=0\n",
         {{0, 40}, {5, 35}}},
        {"start_at_end_of_file_yields_nothing",
         "96 0 120 4\n0 On n=61 v=9\n4 Off n=61 v=0\n8 On n=62 v=9\n",
         {{0, 4}}},
        {"space_and_tab_after_number_differ",
         "96 0 120 4\n0 On n=60 v=9\n3 Off n=60\tv=0\n7 Off n=60 v=0\n",
         {{0, 7}}},
        {"lines_without_n_pair", "96 0 120 4\n2 Meta Text \"Only\"\n9 Off ch=1\n", {{2, 7}}},
        {"channel_is_not_compared", "96 0 120 4\n0 On ch=1 n=60 v=9\n6 Off ch=2 n=60 v=0\n", {{0, 6}}},
        {"velocity_must_be_exactly_0",
         "96 0 120 4\n0 On n=60 v=9\n3 On n=60 v=00\n9 Off n=60 v=0\n",
         {{0, 9}, {3, 6}}},
        {"other_lines_play_no_part",
         "96 0 120 4\nMTrk\n\n0 On n=60 v=9\n1 Par n=60 v=0\n \n4 Off n=60 v=0\nTrkEnd\n",
         {{0, 4}}},
        {"start_without_end_and_tick_is_skipped",
         "96 0 120 4\nOn n=70 v=9\n0 On n=60 v=9\n2 Off n=60 v=0\n",
         {{0, 2}}},
        {"chord_in_start_order",
         "96 0 120 4\n0 On n=60 v=9\n0 On n=64 v=9\n0 On n=67 v=9\n12 Off n=67 v=0\n24 Off n=60 v=0\n30 On "
         "n=64 v=0\n",
         {{0, 24}, {0, 30}, {0, 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ours = note_track::parse(c.text);
        ASSERT_TRUE(ours.ok()) << ours.error;
        EXPECT_EQ(ticks_of(ours), c.notes);
        expect_same(ours, note_track::parse_reference(c.text));
    }
}

TEST(note_track, crlf_reads_like_lf) {
    const std::string lf = "96 0 120 4\n0 On n=60 v=9\n7 Off n=60 v=0\n9 On n=62 v=9\n12 On n=62 v=0\n";
    std::string crlf;
    // Both branches must be std::string, since a string literal and a char have no common type for
    // the conditional.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto a = note_track::parse(lf);
    ASSERT_TRUE(a.ok()) << a.error;
    EXPECT_EQ(ticks_of(a), (std::vector<tick_note>{{0, 7}, {9, 3}}));
    expect_same(a, note_track::parse(crlf));
    expect_same(a, note_track::parse_reference(crlf));
}

TEST(note_track, unplayable_tracks_give_the_reason) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"96 0 x 4\n0 On n=60 v=9\n4 Off n=60 v=0\n", "line 1: the header does not give four integers"},
        {"96 0 120\n0 On n=60 v=9\n4 Off n=60 v=0\n", "line 1: the header does not give four integers"},
        {"96  0 120 4\n0 On n=60 v=9\n4 Off n=60 v=0\n", "line 1: the header does not give four integers"},
        {"96 0 99999999999 4\n0 On n=60 v=9\n4 Off n=60 v=0\n",
         "line 1: the header does not give four integers"},
        {"", "line 1: the header does not give four integers"},
        {"96 0 0 4\n0 On n=60 v=9\n4 Off n=60 v=0\n",
         "line 1: the header's clock (96) and tempo (0) must be positive, with a product that fits 32 bits"},
        {"96 0 120 4\n0 On n=60 v=9\nOn n=61 v=9\n4 Off n=61 v=0\n",
         "line 3: a note start without a readable leading tick"},
        {"96 0 120 4\n0 On n=60 v=9\nx Off n=60 v=0\n", "line 3: a note end without a readable leading tick"},
        {"96 0 120 4\n99999999999 On n=60 v=9\n1 Off n=60 v=0\n",
         "line 2: a note start without a readable leading tick"},
        {"96 0 120 4\n0 On n=60 v=9\n", "the track has no notes"},
        {"96 0 120 4 On n=60 \n10 Off n=60 v=0\n", "the track has no notes"},  // line 0 yields nothing
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        const auto ours = note_track::parse(text);
        EXPECT_EQ(ours.error, reason);
        EXPECT_TRUE(ours._wayNotes.empty());
        expect_same(ours, note_track::parse_reference(text));
    }
}

TEST(note_track, text_that_is_not_utf8_is_refused_alike) {
    // The bad bytes stand on a Meta line that could give no note, and still the whole track is
    // refused.
    const std::string text = "96 0 120 4\n0 On n=60 v=9\n4 Off n=60 v=0\n9 Meta \xff\xfe\n";
    const auto ours = note_track::parse(text);
    // rfind with position 0 tests for a prefix, so the detail after the colon is left open here;
    // expect_same still requires it to be equal in both readers.
    EXPECT_EQ(ours.error.rfind("the text cannot be matched: ", 0), 0u) << ours.error;
    EXPECT_TRUE(ours._wayNotes.empty());
    expect_same(ours, note_track::parse_reference(text));
}

TEST(note_track, header_numbers_allow_sign_and_white_space) {
    const auto r = note_track::parse("+96 -1 120\t 4\r\n0 On n=60 v=9\r\n4 Off n=60 v=0\r\n");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.header.cif, 96);
    EXPECT_EQ(r.header.delta, -1);
    EXPECT_EQ(r.header.acc, 4);
}

// The pairing against the forward scan over many made-up tracks, tidy and messy, LF and CR LF.
TEST(note_track, pairing_matches_forward_scan_on_generated_tracks) {
    std::size_t notes = 0, failed = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        track_shape shape;
        shape.seed = seed;
        // The remainder is taken first, then multiplied: seed 96 gives 289 lines, seed 97 gives 1
        // and seed 100 gives 10.
        shape.lines = 1 + seed % 97 * 3;
        shape.crlf = seed % 2 == 0;
        shape.messy = seed % 3 != 0;
        shape.lost_end = seed % 5 == 0 ? 0.3 : 0.02;
        if (seed % 4 == 0) shape.low = shape.high = 60;  // one number: overlaps everywhere
        // Must come after the line above, as it builds on low: seed 7 draws from 36 to 38, and
        // seed 28, which meets both conditions, from 60 to 62.
        if (seed % 7 == 0) shape.high = shape.low + 2;
        const auto text = generate_track(shape);
        SCOPED_TRACE(text);
        const auto ours = note_track::parse(text);
        expect_same(ours, note_track::parse_reference(text));
        notes += ours._wayNotes.size();
        failed += ours.ok() ? 0 : 1;
        // Stops at the first mismatch, so the output holds one whole track and not hundreds.
        if (testing::Test::HasFailure()) break;
    }
    // The shapes above must exercise both outcomes, or the comparison says little.
    EXPECT_GT(notes, 5000u);
    EXPECT_GT(failed, 0u);
    // Fewer than half of the 300 tracks may fail, since a failed track compares little more than
    // its error text.
    EXPECT_LT(failed, 150u);
}

class note_track_load : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("mr-note-track-" + std::to_string(::getpid()) + "-" + info->name());
        // A run that crashed may have left a folder under the same process id and test name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "midi");
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        // Replaces the default-constructed member once the folder exists, so lookups go to this
        // test's files.
        resources = platform::Resources({dir});
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        // Binary mode keeps LF and CR LF exactly as the test wrote them.
        std::ofstream(dir / "midi" / (name + ".txt"), std::ios::binary) << text;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == platform::LogLevel::error) out.push_back(r.message);
        return out;
    }

    std::filesystem::path dir;
    platform::Resources resources;  // only `dir`, set in SetUp
};

TEST_F(note_track_load, reads_the_level_track_and_keeps_the_header) {
    write("Spring", "48 2 90 3\r\n0 On n=60 v=9\r\n12 Off n=60 v=0\r\n");
    const auto r = note_track::load(resources, "Spring");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r._wayNotes.size(), 1u);
    // A successful load copies the header into exg, where it stays after the test ends.
    EXPECT_EQ(exg::cif, 48);
    EXPECT_EQ(exg::delta, 2);
    EXPECT_EQ(exg::bpm, 90);
    EXPECT_EQ(exg::acc, 3);
    EXPECT_TRUE(errors().empty());
}

TEST_F(note_track_load, an_unplayable_track_logs_one_error_naming_level_file_and_reason) {
    write("Bad", "96 0 120\n0 On n=60 v=9\n4 Off n=60 v=0\n");
    write("NoTick", "96 0 120 4\nOn n=60 v=9\n4 Off n=60 v=0\n");
    write("Empty", "96 0 120 4\n");
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Bad",
         "core_level: level \"Bad\" cannot start: midi/Bad.txt: line 1: the header does not give four "
         "integers"},
        {"NoTick",
         "core_level: level \"NoTick\" cannot start: midi/NoTick.txt: line 2: a note start without a "
         "readable "
         "leading tick"},
        {"Empty", "core_level: level \"Empty\" cannot start: midi/Empty.txt: the track has no notes"},
        {"Missing", "core_level: level \"Missing\" cannot start: midi/Missing.txt: no such file"},
    };
    for (const auto& [level, message] : cases) {
        SCOPED_TRACE(level);
        // Without this, errors() would also return the messages of the levels before.
        platform::Log::instance().clear_history();
        // A tempo that none of these files contains, so any write to it by the failed load would
        // show.
        exg::bpm = -7;
        const auto r = note_track::load(resources, level);
        // load returns the full logged sentence with level and file, where parse returns the bare
        // reason.
        EXPECT_EQ(r.error, message);
        EXPECT_TRUE(r._wayNotes.empty());
        EXPECT_EQ(errors(), std::vector<std::string>{message});
        EXPECT_EQ(exg::bpm, -7);  // a failed read leaves the last good header
    }
}

}  // namespace
