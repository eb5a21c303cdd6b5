/*
 * Checks the MIDI reader against files built in memory byte by byte, comparing the notes, tempo
 * map and raw events it returns with values worked out by hand. Most tests chain events onto a
 * Track, wrap the tracks in a header with smf_testing::file and parse the bytes through read().
 * Faulty files must be refused with a stated reason, and the choice of the melody line is tried on
 * one three-track file. The last test writes whole composed songs to disk and compares the reader
 * with midicsv, an independent parser, so that command has to be installed for it to pass.
 */
#include "tools/import/smf_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "smf_writer.h"
#include "tools/charting/composer.h"
#include "tools/charting/level_style.h"
#include "tools/import/import_error.h"

namespace {

using importer::MidiFile;
using importer::MidiNote;
using smf_testing::Bytes;
using smf_testing::Track;

// The name given here is the prefix of the error messages that the test of refused files expects,
// so the two must change together.
MidiFile read(const Bytes& bytes) { return importer::read_smf(bytes, "test.mid"); }

// Flattens the notes to tuples so that one comparison covers them all. The order is kept as the
// reader gives it, so the tests also pin the order of the notes, while the track number is left
// out.
std::vector<std::tuple<std::int64_t, std::int64_t, int, int, int>> notes_of(const MidiFile& f) {
    std::vector<std::tuple<std::int64_t, std::int64_t, int, int, int>> out;
    for (const auto& n : f.notes) out.emplace_back(n.tick, n.end_tick, n.key, n.velocity, n.channel);
    return out;
}

TEST(SmfReader, Format0WithRunningStatusMetaEventsAndVelocityZeroEnds) {
    Track t;
    // The first number of each event is a delta from the event before it, not an absolute tick.
    // The notes start at 0 and end at 96, and the end of track 10 ticks later gives the track's
    // end_tick of 106.
    t.event(0, {0xff, 0x03, 0x04, 'L', 'e', 'a', 'd'})
        .tempo(0, 600000)
        .event(0, {0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08})  // 3/4
        .event(0, {0xff, 0x59, 0x02, 0xfe, 0x01})              // two flats, minor
        .event(0, {0x91, 60, 100})
        .event(0, {64, 90})       // running status: a second note-on
        .event(96, {60, 0})       // running status, velocity 0: the first note ends
        .event(0, {0x81, 64, 0})  // a note-off proper
        .end(10);
    const MidiFile f = read(smf_testing::file(0, 96, {t}));
    EXPECT_EQ(f.format, 0);
    EXPECT_EQ(f.division, 96);
    ASSERT_EQ(f.tracks.size(), 1u);
    EXPECT_EQ(f.tracks[0].name, "Lead");
    EXPECT_EQ(f.tracks[0].end_tick, 106);
    using N = std::tuple<std::int64_t, std::int64_t, int, int, int>;
    // Both ways of ending a note must give the same result: key 60 is closed by a velocity-0
    // note-on and key 64 by a note-off, each at tick 96. The status byte 0x91 is channel 1,
    // counted from 0.
    EXPECT_EQ(notes_of(f), (std::vector<N>{{0, 96, 60, 100, 1}, {0, 96, 64, 90, 1}}));
    ASSERT_EQ(f.tempo.size(), 1u);
    EXPECT_EQ(f.tempo[0].micros_per_quarter, 600000);
    EXPECT_DOUBLE_EQ(f.bpm_at(50), 100);
    ASSERT_EQ(f.time_signatures.size(), 1u);
    EXPECT_EQ(std::tie(f.time_signatures[0].numerator, f.time_signatures[0].denominator), std::tuple(3, 4));
    ASSERT_EQ(f.key_signatures.size(), 1u);
    // The key signature byte is signed: 0xfe read as unsigned would be 254 instead of -2, which
    // stands for two flats.
    EXPECT_EQ(f.key_signatures[0].sharps, -2);
    EXPECT_TRUE(f.key_signatures[0].minor);
    // At 600000 microseconds per quarter and 96 ticks per quarter, tick 96 is one quarter, or 0.6
    // s, which is also why bpm_at gives 100.
    EXPECT_DOUBLE_EQ(f.seconds(96), 0.6);
}

TEST(SmfReader, SysExIsSkippedAndOverlappingNotesOfOnePitchKeepTheirStarts) {
    Track t;
    t.event(0, {0xf0, 0x03, 0x7e, 0x09, 0xf7})  // SysEx
        .event(0, {0x90, 60, 100})
        .event(10, {0xf7, 0x02, 0x01, 0x02})  // an escape
        .event(0, {0x90, 60, 80})             // struck again while it sounds
        .event(10, {0x80, 60, 0})
        .event(10, {0x80, 60, 0})
        .event(5, {0x90, 72, 70})  // never ended: ends with its track
        .end(15);
    const MidiFile f = read(smf_testing::file(0, 96, {t}));
    using N = std::tuple<std::int64_t, std::int64_t, int, int, int>;
    // Ends are matched to starts first in, first out: the note-off at tick 20 closes the strike
    // from tick 0, and the one at 30 closes the strike from tick 10. Matching the newest first
    // would give 0 to 30 and 10 to 20. Key 72 starts at 35 and is closed by the end of track at
    // 50.
    EXPECT_EQ(notes_of(f), (std::vector<N>{{0, 20, 60, 100, 0}, {10, 30, 60, 80, 0}, {35, 50, 72, 70, 0}}));
    for (const auto& e : f.tracks[0].events) EXPECT_TRUE(e.is_meta() || e.kind() == 0x90 || e.kind() == 0x80);
}

// Every kind of channel event with its one or two data bytes, running status on each kind
// (through a meta event and a SysEx between them), and notes held across them.
TEST(SmfReader, EveryChannelEventKeepsItsDataBytesUnderRunningStatus) {
    Track t;
    t.event(0, {0x90, 60, 100})
        .event(1, {0xa0, 60, 30})
        .event(0, {61, 31})  // key pressure again
        .event(1, {0xb0, 7, 90})
        .event(0, {10, 20})
        .event(1, {0xc0, 5})
        .event(0, {6})  // a program change again: one data byte
        .event(1, {0xd0, 40})
        .event(0, {0xff, 0x01, 0x02, 'h', 'i'})  // a text event in between
        .event(0, {41})
        .event(0, {0xf0, 0x01, 0xf7})  // and a SysEx
        .event(0, {42})
        .event(1, {0xe0, 0x00, 0x40})
        .event(0, {0x7f, 0x7f})
        .event(1, {0x80, 60, 64})
        .end();
    const MidiFile f = read(smf_testing::file(0, 96, {t}));
    std::vector<std::tuple<int, int, int, int>> got;  // tick, status, data1, data2
    for (const auto& e : f.tracks[0].events)
        if (!e.is_meta()) got.emplace_back(static_cast<int>(e.tick), e.status, e.data1, e.data2);
    using E = std::tuple<int, int, int, int>;
    // Program changes and channel pressure carry one data byte, so data2 has to read as 0; taking
    // a second byte would swallow the next delta time and shift everything after it. The 0xd0 rows
    // with 41 and 42 show that the status outlives the meta event and the SysEx.
    EXPECT_EQ(got, (std::vector<E>{{0, 0x90, 60, 100},
                                   {1, 0xa0, 60, 30},
                                   {1, 0xa0, 61, 31},
                                   {2, 0xb0, 7, 90},
                                   {2, 0xb0, 10, 20},
                                   {3, 0xc0, 5, 0},
                                   {3, 0xc0, 6, 0},
                                   {4, 0xd0, 40, 0},
                                   {4, 0xd0, 41, 0},
                                   {4, 0xd0, 42, 0},
                                   {5, 0xe0, 0x00, 0x40},
                                   {5, 0xe0, 0x7f, 0x7f},
                                   {6, 0x80, 60, 64}}));
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_EQ(std::tie(f.notes[0].tick, f.notes[0].end_tick), std::tuple(std::int64_t{0}, std::int64_t{6}));
}

TEST(SmfReader, Format1TracksShareTheTempoMapAndSmpteCountsFrames) {
    Track tempo, lead;
    tempo.tempo(0, 500000).tempo(192, 250000).end();
    lead.event(0, {0x93, 67, 90})
        .event(0, {0xaa, 1, 2})
        .event(0, {0xc3, 5})
        .event(288, {0x83, 67, 0})
        .event(0, {0xe3, 0, 64})
        .end();
    // The two-track file is spliced from two one-track files. The second one loses its first 14
    // bytes, the size of a complete header chunk, so that its track chunk follows directly.
    Bytes bytes = smf_testing::file(1, 96, {tempo});
    // a chunk of an unknown type between the tracks is passed over
    bytes.insert(bytes.end(), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 0xaa, 0xbb});
    const Bytes rest = smf_testing::file(1, 96, {lead});
    bytes.insert(bytes.end(), rest.begin() + 14, rest.end());
    // Bytes 10 and 11 hold the track count, high byte first, and file() wrote 1 there. The unknown
    // chunk is not a track and must not be counted, nor may it shift the lead's track index, which
    // is 1 below.
    bytes[11] = 2;  // two tracks
    const MidiFile f = read(bytes);
    ASSERT_EQ(f.tracks.size(), 2u);
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_EQ(f.notes[0].track, 1);
    EXPECT_EQ(f.notes[0].channel, 3);
    EXPECT_EQ(f.notes[0].end_tick, 288);
    EXPECT_DOUBLE_EQ(f.seconds(192), 1.0);
    // The tempo changes halfway: 192 ticks are two quarters of 0.5 s, and the remaining 96 ticks
    // are one quarter of 0.25 s, so 1.0 + 0.25. The tempo events lie in track 0 but time the notes
    // of track 1.
    EXPECT_DOUBLE_EQ(f.seconds(288), 1.25);
    EXPECT_EQ(f.tracks[1].events.size(), 6u);  // the channel events and the end of track

    Track frames;
    frames.event(500, {0x90, 60, 100}).event(500, {0x80, 60, 0}).end();
    // A division with its top bit set counts frames: the high byte 0xe7 is -25 as a signed byte
    // and the low byte 0x28 is 40. That makes 25 * 40 = 1000 ticks per second whatever the tempo,
    // so tick 500 is at 0.5 s.
    const MidiFile smpte = read(smf_testing::file(0, 0xe728, {frames}));  // 25 frames of 40 ticks
    EXPECT_EQ(smpte.smpte_fps, 25);
    EXPECT_EQ(smpte.division, 40);
    EXPECT_DOUBLE_EQ(smpte.seconds(500), 0.5);
    EXPECT_DOUBLE_EQ(smpte.seconds(1000), 1.0);
}

TEST(SmfReader, BadInputIsRefusedWithItsReason) {
    const Bytes good =
        smf_testing::file(0, 96, {Track().event(0, {0x90, 60, 100}).event(9, {0x80, 60, 0}).end()});
    // The chunk's length field still promises 12 bytes after the cut, but 9 are left. In
    // mid_event, by contrast, the length is right and it is the last note-on that lacks its
    // velocity.
    Bytes past_end = good;
    past_end.resize(past_end.size() - 3);
    Bytes announced = smf_testing::file(1, 96, {Track().end()}, 2);
    Bytes mid_event = smf_testing::file(0, 96, {Track().event(0, {0x90, 60})});
    const std::vector<std::pair<Bytes, std::string>> cases{
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "test.mid: not a MIDI file"},
        {{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "test.mid: truncated: the header chunk is incomplete"},
        {past_end, "test.mid: track 1 runs past the end of the file"},
        {announced, "test.mid: truncated: the header announces 2 tracks, the file holds 1"},
        {mid_event, "test.mid: truncated: track 1 ends in the middle of an event"},
        {smf_testing::file(0, 96, {Track().event(0, {60, 100}).end()}),
         "test.mid: running status with no status before it at byte 1 of track 1"},
        {smf_testing::file(0, 96, {Track().tempo(0, 0).end()}),
         "test.mid: a tempo of 0 at tick 0 of track 1"},
        {smf_testing::file(2, 96, {Track().end()}),
         "test.mid: format 2 (independent patterns) is not supported"},
        {smf_testing::file(0, 0, {Track().end()}), "test.mid: a time division of 0 ticks"},
    };
    // The failure recorded for an accepted file does not stop the loop, so one run reports each
    // wrong case. An exception of another type is not caught here and fails the test.
    for (const auto& [bytes, reason] : cases) {
        try {
            read(bytes);
            ADD_FAILURE() << "accepted; expected: " << reason;
        } catch (const importer::ImportError& e) {
            // Compares just the start of the message, so the reader may add detail after the
            // expected reason.
            EXPECT_EQ(std::string(e.what()).substr(0, reason.size()), reason) << e.what();
        }
    }
}

TEST(SmfReader, TheLineIsTheTrackWithTheMostMelodicOnsets) {
    // The drums have 12 onsets, the lead 6 and the bass 4, so the lead wins only if channel 9 is
    // left out of the automatic choice.
    Track drums, bass, lead;
    for (int i = 0; i < 12; ++i) drums.event(i ? 24 : 0, {0x99, 36, 100}).event(0, {0x89, 36, 0});
    for (int i = 0; i < 4; ++i) bass.event(i ? 72 : 0, {0x90, 40, 100}).event(72, {0x80, 40, 0});
    for (int i = 0; i < 6; ++i)  // chords count once per onset
        lead.event(i ? 48 : 0, {0x92, 60, 100})
            .event(0, {0x92, 64, 100})
            .event(48, {0x82, 60, 0})
            .event(0, {0x82, 64, 0});
    const MidiFile f = read(smf_testing::file(1, 96, {drums.end(), bass.end(), lead.end()}));
    // The track asked for is counted from 1, with -1 for no request, while the result counts from
    // 0: asking for 2 gives track 1. With three tracks, asking for 4 must throw.
    const auto chosen = importer::choose_line(f, -1, "x.mid");
    EXPECT_EQ(std::tie(chosen.track, chosen.channel), std::tuple(2, 2));
    const auto bass_line = importer::choose_line(f, 2, "x.mid");
    EXPECT_EQ(std::tie(bass_line.track, bass_line.channel), std::tuple(1, 0));
    const auto drum_line = importer::choose_line(f, 1, "x.mid");  // drums when their track is asked for
    EXPECT_EQ(std::tie(drum_line.track, drum_line.channel), std::tuple(0, 9));
    EXPECT_THROW(importer::choose_line(f, 4, "x.mid"), importer::ImportError);
}

// midicsv's reading of the same file: (track from 1, tick, channel, key, velocity) of every start,
// and of every end with velocity 0.
std::multiset<std::tuple<int, long, int, int, int>> midicsv_notes(const std::filesystem::path& file) {
    const std::string command = "midicsv '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::multiset<std::tuple<int, long, int, int, int>> out;
    if (!pipe) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        int track = 0, channel = 0, key = 0, velocity = 0;
        long tick = 0;
        char type[32];
        // Lines with fewer than six fields in this shape, such as a program change, are skipped
        // here. Others, such as a control change, do parse and are dropped by the check of the
        // kind below. The width of 31 leaves room in type for the closing zero.
        if (std::sscanf(line, "%d, %ld, %31[A-Za-z_], %d, %d, %d", &track, &tick, type, &channel, &key,
                        &velocity) != 6)
            continue;
        const std::string kind = type;
        // A note-off may carry a release velocity, which the reader's notes do not show; setting
        // it to 0 makes both forms of an end compare equal.
        if (kind == "Note_off_c") velocity = 0;
        if (kind == "Note_on_c" || kind == "Note_off_c") out.emplace(track, tick, channel, key, velocity);
    }
    // A nonzero status means that midicsv failed or could not be started, which tells a broken run
    // apart from a file without notes.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

TEST(SmfReader, EveryNoteOfOurComposersSongsIsWhereMidicsvReadsIt) {
    // The process id in the directory's name keeps test runs going on at the same time out of each
    // other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("smf_reader_test_" + std::to_string(::getpid()));
    for (const char* name : {"Spring", "Japan"}) {
        const charting::Song song = charting::compose(*charting::find_level(name));
        const auto file = dir / (std::string(name) + ".mid");
        smf_testing::save(file, smf_testing::song_file(song, {{0, 500000}, {song.bar_ticks() * 8, 431000}}));
        const MidiFile f = importer::read_smf_file(file.string());
        std::multiset<std::tuple<int, long, int, int, int>> ours;
        for (const auto& n : f.notes) {
            // Each note becomes a start and an end of velocity 0, the form midicsv_notes returns,
            // with the track raised by 1 because midicsv counts from 1. Multisets make the
            // comparison independent of order while still counting duplicates.
            ours.emplace(n.track + 1, n.tick, n.channel, n.key, n.velocity);
            ours.emplace(n.track + 1, n.end_tick, n.channel, n.key, 0);
        }
        // Checks against the song itself, since two parsers that dropped the same note would still
        // agree with each other.
        EXPECT_EQ(ours.size(), 2 * song.notes.size()) << name;
        EXPECT_EQ(ours, midicsv_notes(file)) << name;
        ASSERT_EQ(f.tempo.size(), 2u);
        // song_file writes the song's own ticks per quarter as the division, so ticks come back
        // unscaled and the change of tempo is found at the start of the ninth bar.
        EXPECT_EQ(f.tempo[1].tick, song.bar_ticks() * 8);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
