/*
 * Runs whole imports of composed songs and judges the results from outside: with the game's track
 * reader, the JSON report, the map text and the game itself played by its bot. source() composes
 * and cuts a song and gives it a tempo map, smf_testing turns that into MIDI bytes, and
 * importer::import_file or the command-line binary builds a content folder from the saved file.
 * Expected note times are worked out from the Source and not taken from the importer, so a mistake
 * in its timing cannot cancel itself out.
 */
#include "tools/import/import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "game/note_track.h"
#include "smf_writer.h"
#include "tools/charting/charter.h"
#include "tools/charting/composer.h"
#include "tools/charting/level_style.h"
#include "tools/pack/pack.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using importer::Difficulty;

// A composed song cut to its first `seconds` (at its own tempo) and given a tempo map that
// changes twice, once to a tempo no integer grid holds.
struct Source {
    charting::Song song;
    // Must be in ascending tick order with the first entry at tick 0, because seconds() takes each
    // entry's tick as the end of the one before.
    std::vector<smf_testing::Tempo> tempo;

    // Adds up the time spent in each tempo section until the tick is reached. With 96 ticks to the
    // quarter, 96 ticks at 616650 microseconds add 0.61665 s.
    double seconds(int tick) const {  // through the tempo map, independently of the reader
        double at = 0;
        for (std::size_t i = 0; i < tempo.size(); ++i) {
            // The last tempo has no successor and holds up to the tick asked for.
            const int end = i + 1 < tempo.size() ? std::min(tick, tempo[i + 1].tick) : tick;
            // The tick lies at or before this section's start, so neither it nor the later ones
            // add time.
            if (end <= tempo[i].tick) break;
            at += (end - tempo[i].tick) * (tempo[i].micros / 1e6) / song.cif;
        }
        return at;
    }
};

// Gives the song and its tempo map separately. Tests that want one steady tempo pass only
// tempo.front() to the MIDI writer.
Source source(double cut_seconds) {
    Source s;
    s.song = charting::compose(*charting::find_level("Spring"));
    // The cut is a tick count taken at the song's own tempo, so under the changed tempo map the
    // file can last longer or shorter than cut_seconds.
    const int cut = static_cast<int>(cut_seconds / s.song.seconds_per_tick());
    std::vector<charting::Note> kept;
    // Works on copies. Notes that start at the cut or later are dropped, and one that crosses it
    // is shortened to end there: with a cut at 1000, a note at 980 of length 48 keeps 20 ticks.
    for (auto n : s.song.notes)
        if (n.tick < cut) n.length = std::min(n.length, cut - n.tick), kept.push_back(n);
    s.song.notes = kept;
    s.song.length_ticks = cut;
    const int bar = s.song.bar_ticks();
    // MIDI tempo is in whole microseconds per quarter note: 120 bpm gives 500000.
    const auto micros = static_cast<std::uint32_t>(60e6 / s.song.bpm);
    s.tempo = {{0, micros}, {bar * 6, 616650}, {bar * 9, micros}};  // three bars at 97.3 bpm
    return s;
}

// Runs a command; its output and its exit status.
std::pair<std::string, int> run(const std::string& command) {
    auto ran = platform::testing::run_command(command);
    return {std::move(ran.output), ran.status};
}

class Import : public ::testing::Test {
protected:
    // The process id keeps test binaries that run side by side out of each other's files. TearDown
    // also runs after a failed ASSERT, so the next test starts without this one's output.
    fs::path dir = fs::temp_directory_path() / ("import_test_" + std::to_string(::getpid()));
    void TearDown() override { fs::remove_all(dir); }
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error, so
// it shows up only in what the caller checks next.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(Import, TheNoteTrackKeepsEveryNoteOfTheLineWithinAMillisecondThroughTempoChanges) {
    const Source s = source(30);
    const fs::path file = dir / "tempo changes.mid";
    smf_testing::save(file, smf_testing::song_file(s.song, s.tempo));
    const auto r = importer::import_file(file, dir / "content", {});
    // The level name is the file name without its extension and with the space turned into an
    // underscore.
    EXPECT_EQ(r.name, "tempo_changes");
    EXPECT_EQ(r.kind, "midi");

    // the notes of the charted line, at their times in the source
    std::vector<double> expected;
    std::set<std::pair<int, int>> seen;  // one note per key and tick
    // The result counts channels from 1 and the song from 0. The set's insert fails for a key
    // already struck on the same tick, so doubled notes count once.
    for (const auto& n : s.song.notes)
        if (n.channel + 1 == r.channel && seen.emplace(n.key, n.tick).second)
            expected.push_back(s.seconds(n.tick));
    std::sort(expected.begin(), expected.end());
    // Guards against a comparison that passes because hardly any notes were left to compare.
    ASSERT_GT(expected.size(), 40u);

    const auto track = note_track::parse(read(dir / "content" / "midi" / "tempo_changes.txt"));
    ASSERT_TRUE(track.ok()) << track.error;
    EXPECT_EQ(track.BPMtrack, static_cast<int>(r.bpm));
    EXPECT_EQ(r.bpm, s.song.bpm);  // the tempo that lasts longest
    std::vector<double> read_back;
    for (const auto& n : track._wayNotes) read_back.push_back(n.start_time);
    // Notes of a chord share a start time and may be listed in another order, so both lists are
    // sorted and compared by rank.
    std::sort(read_back.begin(), read_back.end());
    ASSERT_EQ(read_back.size(), expected.size());
    EXPECT_EQ(r.notes, static_cast<int>(expected.size()));
    // Keeps the largest gap, because an average would hide a single misplaced note.
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(read_back[i] - expected[i]));
    EXPECT_LE(worst, 0.001);

    // taps only on notes that lie within 15 ms of their tiles
    ASSERT_FALSE(r.taps.empty());
    for (double t : r.taps)
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](double e) {
            return std::abs(e - t) <= 0.015;
        })) << t;
    const auto [played, status] =
        run("MR_DATA_DIR='" + (dir / "data").string() + "' " + MR_GAME_BINARY + " --headless --content '" +
            (dir / "content").string() + "' --level tempo_changes --autoplay");
    EXPECT_NE(played.find("tempo_changes: won, 100%"), std::string::npos) << played;
}

TEST_F(Import, EveryDifficultyIsWonByTheBotAndTheLevelPacks) {
    const Source s = source(46);
    const fs::path file = dir / "Song.mid";
    // Only the first tempo goes into the file, so the bpm in the report can be compared with the
    // song's own.
    smf_testing::save(file, smf_testing::song_file(s.song, {s.tempo.front()}));
    std::vector<std::size_t> taps;
    // The order matters: taps is filled in this order and must rise from each difficulty to the
    // next at the end of the test.
    for (const char* difficulty : {"easy", "normal", "hard"}) {
        // A folder for each difficulty keeps one import from overwriting another's map and report.
        const fs::path content = dir / difficulty;
        const auto [out, status] = run(std::string(MR_IMPORT_BINARY) + " '" + file.string() + "' '" +
                                       content.string() + "' --difficulty " + difficulty);
        ASSERT_EQ(status, 0) << out;
        EXPECT_NE(out.find("Song.mid: rendering 50%"), std::string::npos) << out;
        const auto report = nlohmann::json::parse(read(content / "import" / "Song.json"));
        EXPECT_EQ(report["source"]["kind"], "midi");
        EXPECT_EQ(report["source"]["file"], file.string());
        EXPECT_EQ(report["tempo"]["bpm"], s.song.bpm);
        EXPECT_FALSE(report.contains("onsets"));
        for (const char* stage : {"reading", "charting", "rendering", "writing"})
            EXPECT_TRUE(report["seconds"].contains(stage)) << stage;
        const std::string map = read(content / "maps" / "state_groundSong.txt");
        // The map counts the start tile as a tap and the report does not, so 41 in the map match
        // 40 in the report.
        EXPECT_EQ(static_cast<int>(report["taps"].size()),
                  charting::count_tiles(map).taps() - 1);  // less the start
        taps.push_back(report["taps"].size());
        for (const char* f : {"midi/Song.txt", "audio/Song.ogg", "audio/Song_preview.ogg"})
            EXPECT_GT(fs::file_size(content / f), 100u) << f;

        // The game plays the imported folder without a window. MR_DATA_DIR points into the test's
        // folder, so what the game puts there is removed by TearDown.
        const auto [played, game_status] =
            run("MR_DATA_DIR='" + (dir / "data").string() + "' " + MR_GAME_BINARY +
                " --headless --content '" + content.string() + "' --level Song --autoplay");
        EXPECT_EQ(game_status, 0) << played;
        EXPECT_NE(played.find("Song: won, 100%"), std::string::npos) << difficulty << ": " << played;
    }
    EXPECT_LT(taps[0], taps[1]);
    EXPECT_LT(taps[1], taps[2]);

    const auto packed = tools::pack::make_pack({dir / "normal", dir / "package"});
    EXPECT_EQ(packed.files, 5u);  // note track, map, song, preview, description
}

// A file timed in SMPTE frames has no tempo: 24 frames of 8 ticks a second put the composer's
// quarter notes (96 ticks) half a second apart, and the grid found is 120 bpm.
TEST_F(Import, AnSmpteFileIsChartedOnTheTempoItsFramesHold) {
    const Source s = source(24);
    auto bytes = smf_testing::song_file(s.song, {s.tempo.front()});
    // Bytes 12 and 13 are the time division in the MIDI header. A negative first byte (0xe8 is
    // -24) selects SMPTE frames over ticks per quarter note.
    bytes[12] = 0xe8, bytes[13] = 8;  // -24 frames a second, 8 ticks a frame
    const fs::path file = dir / "Frames.mid";
    smf_testing::save(file, bytes);
    const auto r = importer::import_file(file, dir / "content", {});
    EXPECT_EQ(r.bpm, 120);
    std::set<std::pair<int, int>> seen;
    std::vector<double> expected;
    // The expected time is the tick over 192, which is 24 frames times 8 ticks: tick 288 falls at
    // 1.5 s whatever the song's bpm.
    for (const auto& n : s.song.notes)
        if (n.channel + 1 == r.channel && seen.emplace(n.key, n.tick).second)
            expected.push_back(n.tick / 192.0);
    std::sort(expected.begin(), expected.end());
    const auto track = note_track::parse(read(dir / "content" / "midi" / "Frames.txt"));
    ASSERT_TRUE(track.ok()) << track.error;
    std::vector<double> read_back;
    for (const auto& n : track._wayNotes) read_back.push_back(n.start_time);
    std::sort(read_back.begin(), read_back.end());
    ASSERT_EQ(read_back.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(read_back[i], expected[i], 0.001);
    const auto [played, status] =
        run("MR_DATA_DIR='" + (dir / "data").string() + "' " + MR_GAME_BINARY + " --headless --content '" +
            (dir / "content").string() + "' --level Frames --autoplay");
    EXPECT_NE(played.find("Frames: won, 100%"), std::string::npos) << played;
}

// The lead rests for 25 seconds, longer than the object travels after a tap: the other parts'
// notes keep the turns going and the bot still wins; the track asked for is the one charted.
TEST_F(Import, ALevelWhoseLineRestsLongIsStillWon) {
    Source s = source(50);
    const int lead = s.song.melody.front().channel;
    std::erase_if(s.song.notes, [&](const charting::Note& n) {
        const double t = s.seconds(n.tick);
        return n.channel == lead && t > 12 && t < 37;
    });
    std::set<int> channels;  // one track each, in order, after the tempo track
    // Voices and notes are both gathered, so a channel found in only one of them still counts as a
    // track.
    for (const auto& v : s.song.voices) channels.insert(v.channel);
    for (const auto& n : s.song.notes) channels.insert(n.channel);
    // Tracks count from 1 and the tempo track is the first, so the lowest channel is track 2. With
    // channels 0, 3 and 9 and the lead on 3, the result is 3.
    const int track = 2 + static_cast<int>(std::distance(channels.begin(), channels.find(lead)));
    const fs::path file = dir / "Rests.mid";
    smf_testing::save(file, smf_testing::song_file(s.song, {s.tempo.front()}));
    const auto [out, status] = run(std::string(MR_IMPORT_BINARY) + " '" + file.string() + "' '" +
                                   (dir / "content").string() + "' --track " + std::to_string(track));
    ASSERT_EQ(status, 0) << out;
    const auto report = nlohmann::json::parse(read(dir / "content" / "import" / "Rests.json"));
    EXPECT_EQ(report["source"]["track"], track);
    EXPECT_EQ(report["source"]["channel"], lead + 1);
    std::vector<double> taps = report["taps"];
    taps.insert(taps.begin(), 0.0);  // the start
    // A tile is a sixteenth note, a quarter of 60 / bpm: 0.125 s at 120 bpm.
    const double tile = 15.0 / s.song.bpm;
    // The end of the map joins the list so that the stretch after the last tap is checked too.
    // With one character a tile, 481 characters at 120 bpm end at 60 s.
    taps.push_back(static_cast<double>(read(dir / "content" / "maps" / "state_groundRests.txt").size() - 1) *
                   tile);
    int in_rest = 0;
    for (std::size_t i = 1; i < taps.size(); ++i) {
        // At most 128 tiles may pass without a tap, which is 16 s at 120 bpm.
        EXPECT_LE(taps[i] - taps[i - 1], 128 * tile) << taps[i];
        // Adds 1 for each tap inside the window, which stays half a second clear of both ends of
        // the 12 to 37 s range used above.
        in_rest += taps[i] > 12.5 && taps[i] < 36.5;
    }
    EXPECT_GE(in_rest, 2);
    const auto [played, game_status] =
        run("MR_DATA_DIR='" + (dir / "data").string() + "' " + MR_GAME_BINARY + " --headless --content '" +
            (dir / "content").string() + "' --level Rests --autoplay");
    EXPECT_NE(played.find("Rests: won, 100%"), std::string::npos) << played;
}

TEST_F(Import, BadInputIsRefusedAndLeavesNothingBehind) {
    const fs::path content = dir / "content";
    fs::create_directories(content / "midi");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // first import. It stands for a level already in the folder that a refused import must not
    // touch.
    std::ofstream(content / "midi" / "Other.txt") << "kept";
    const Source s = source(24);
    const auto good = smf_testing::song_file(s.song, s.tempo);
    auto truncated = good;
    truncated.resize(good.size() / 2);
    const Source tiny = source(4);
    // File name, contents and a phrase the error must hold. Two cases set the extension against
    // the contents: Ogg bytes named .mid, and a good MIDI file named .ogg. The drum case plays
    // only on MIDI channel 10 (0x99 and 0x89), the percussion channel.
    const std::vector<std::tuple<std::string, smf_testing::Bytes, std::string>> cases{
        {"truncated.mid", truncated, "runs past the end of the file"},
        {"ogg.mid", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, "not a MIDI file"},
        {"midi.ogg", good, "not a song file"},
        {"tempo0.mid", smf_testing::file(0, 96, {smf_testing::Track().tempo(0, 0).end()}), "a tempo of 0"},
        {"tiny.mid", smf_testing::song_file(tiny.song, {tiny.tempo.front()}), "a level needs at least 10 s"},
        {"drums.mid",
         smf_testing::file(0, 96,
                           {smf_testing::Track().event(0, {0x99, 36, 99}).event(960, {0x89, 36, 0}).end()}),
         "no melodic notes"},
    };
    // Only an ImportError counts as a refusal; another exception type leaves the loop and fails
    // the test.
    for (const auto& [name, bytes, reason] : cases) {
        smf_testing::save(dir / name, bytes);
        try {
            importer::import_file(dir / name, content, {});
            ADD_FAILURE() << name << " accepted";
        } catch (const importer::ImportError& e) {
            const std::string what = e.what();
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the file's path.
            EXPECT_EQ(what.rfind((dir / name).string() + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(reason), std::string::npos) << what;
        }
    }
    importer::ImportOptions escaping;
    escaping.name = "../escape";
    EXPECT_THROW(importer::import_file(dir / "good.mid", content, escaping), importer::ImportError);
    std::vector<fs::path> left;
    // Skips the inputs saved above by their extensions. Directories are listed as well, so an
    // empty output folder left by a refused file would fail the comparison.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() != ".mid" && e.path().extension() != ".ogg")
            left.push_back(fs::relative(e.path(), dir));
    // Directory iteration has no fixed order, so the list is sorted before it is compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"content", "content/midi", "content/midi/Other.txt"}));

    // a good file then joins the folder's levels, and nothing is left beside it
    smf_testing::save(dir / "good.mid", good);
    importer::import_file(dir / "good.mid", content, {});
    left.clear();
    // This time .ogg files are listed, since the import should have written two. The midi.ogg in
    // the expected list is the refused input from the cases above.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() != ".mid")
            left.push_back(fs::relative(e.path(), dir));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"content/audio/good.ogg", "content/audio/good_preview.ogg",
                                           "content/import/good.json", "content/maps/state_groundgood.txt",
                                           "content/midi/Other.txt", "content/midi/good.txt", "midi.ogg"}));

    // The same refusal through the command-line program, which must turn it into exit status 1.
    const auto [out, status] = run(std::string(MR_IMPORT_BINARY) + " '" + (dir / "truncated.mid").string() +
                                   "' '" + content.string() + "'");
    EXPECT_EQ(status, 1);
    // The leading newline demands that the message starts a line of its own and is not stuck to
    // earlier output.
    EXPECT_NE(
        out.find("\nmosaic-import: " + (dir / "truncated.mid").string() + ": track 3 runs past the end"),
        std::string::npos)
        << out;
}

}  // namespace
