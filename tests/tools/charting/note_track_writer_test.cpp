/*
 * Pairs the note track writer with the game's reader, so the text format is judged by what the
 * game gets back from it. Hand-made notes cover the edge cases and the inputs that must throw,
 * then each shipped level's track is compared note by note with the melody it was made from.
 */
#include "tools/charting/note_track_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "game/note_track.h"
#include "tools/charting/level_fixture.h"

namespace {

using charting::Note;

TEST(NoteTrackWriter, ReadsBackThroughTheGamesReaderWithTheSameNotes) {
    // A note struck again the tick it ends, a note at tick 0, one on another channel, a long one.
    const std::vector<Note> notes{{0, 24, 60, 100, 0}, {24, 24, 60, 90, 0},  {48, 12, 62, 80, 0},
                                  {72, 96, 64, 70, 1}, {96, 48, 67, 127, 0}, {200, 1, 72, 1, 0}};
    const std::string text = charting::write_note_track(96, 120, 4, notes);
    EXPECT_EQ(text.substr(0, text.find('\n')), "96 0 120 4");
    // At tick 24 the first note's Off has to come before the next On of the same number. The text
    // counts channels from 1, so channel 0 appears as ch=1.
    EXPECT_NE(text.find("\n24 Off ch=1 n=60 v=0\n24 On ch=1 n=60 v=90\n"), std::string::npos) << text;

    const auto read = note_track::parse(text);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.BPMtrack, 120);
    EXPECT_EQ(read.clock_in_frame, 96);
    // An ASSERT, since the loop below indexes both lists by the same i.
    ASSERT_EQ(read._wayNotes.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(read._wayNotes[i]._startSamples, notes[i].tick) << i;
        EXPECT_FLOAT_EQ(read._wayNotes[i].start_time, read.ratio * notes[i].tick) << i;
        EXPECT_FLOAT_EQ(read._wayNotes[i].duration, read.ratio * notes[i].length) << i;
    }
}

TEST(NoteTrackWriter, RefusesNotesTheGameWouldReadBackDifferently) {
    // Each row breaks one rule. In the first, key 60 sounds from 0 to 48 and again from 24, and
    // the different channels do not keep the two apart.
    const std::vector<std::vector<Note>> bad{
        {{0, 48, 60, 100, 0}, {24, 48, 60, 100, 1}},  // one number overlapping, even across channels
        {{0, 0, 60, 100, 0}},                         // no length
        {{0, 24, 60, 0, 0}},                          // velocity 0 would read as an end
        {{0, 24, 128, 100, 0}},
        {{-24, 24, 60, 100, 0}},
    };
    for (const auto& notes : bad)
        EXPECT_THROW(charting::write_note_track(96, 120, 4, notes), std::invalid_argument);
    // A clock of 0 is refused even with no notes to write.
    EXPECT_THROW(charting::write_note_track(0, 120, 4, {}), std::invalid_argument);
}

class ShippedTrack : public testing::TestWithParam<std::string> {};

TEST_P(ShippedTrack, HoldsTheLeadLineOnTheSixteenthGrid) {
    const auto& level = shipped(GetParam());
    const auto read = note_track::parse(level.note_track);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.BPMtrack, level.song.bpm);
    EXPECT_EQ(read.clock_in_frame, 96);
    const auto& melody = level.song.melody;
    ASSERT_EQ(read._wayNotes.size(), melody.size());
    ASSERT_FALSE(melody.empty());
    for (std::size_t i = 0; i < melody.size(); ++i) {
        EXPECT_EQ(read._wayNotes[i]._startSamples, melody[i].tick) << i;
        // A quarter note is 96 ticks, so a sixteenth is 24 and a start at tick 72 passes while 80
        // fails.
        EXPECT_EQ(read._wayNotes[i]._startSamples % (96 / 4), 0) << i;
        EXPECT_FLOAT_EQ(read._wayNotes[i].duration, read.ratio * melody[i].length) << i;
        // A note may start on the very tick the last one ends, hence GE and not GT.
        if (i > 0) {
            EXPECT_GE(melody[i].tick, melody[i - 1].tick + melody[i - 1].length) << "one note at a time";
        }
    }
    EXPECT_LE(melody.back().tick + melody.back().length, level.song.length_ticks);
}

// The level names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedTrack, testing::ValuesIn(shipped_names()),
                         [](const auto& info) { return info.param; });

}  // namespace
