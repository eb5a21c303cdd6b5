/*
 * Checks the ground maps, strings with one character per sixteenth note, that are charted from a
 * song's lead line. The parameterized tests run on every shipped level and check the map's
 * alphabet, the spacing of its taps, its fit to the lead and its checkpoints, then pass it through
 * the game's own note track parser and layout. The plain tests chart small hand-made songs, where
 * the expected tile can be worked out by hand. Tile index and tick are tied throughout by tick =
 * tile * song.step().
 */
#include "tools/charting/charter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/note_track.h"
#include "game/track_layout.h"
#include "tools/charting/level_fixture.h"

namespace {

using charting::Note;
using charting::Song;

// The characters that count as taps for spacing; plain '.', assembling 'M' and finish 'E' do not.
bool is_tap(char c) { return c == '!' || c == 'C' || c == 'J' || c == 'S'; }

// The lead note starting on `tile`, if any.
const Note* lead_at(const Song& song, int tile) {
    // Only an exact start matches, so a note held across the tile is not found. The pointer refers
    // into the song's melody and lasts no longer than it.
    for (const auto& n : song.melody)
        if (n.tick == tile * song.step()) return &n;
    return nullptr;
}

class ShippedMap : public testing::TestWithParam<std::string> {
protected:
    // The members below refer into this level, so it must stay declared before them: members are
    // initialized in declaration order.
    const charting::LevelContent& level = shipped(GetParam());
    const Song& song = level.song;
    const std::string& map = level.ground_map;
    // A tile is a quarter of a beat, 0.125 s at 120 bpm.
    double tile_seconds() const { return 60.0 / song.bpm / 4; }
};

TEST_P(ShippedMap, HasOneTilePerSixteenthFromStartTileToFinish) {
    ASSERT_EQ(map.size(), static_cast<std::size_t>(song.sixteenths()));
    EXPECT_EQ(song.length_ticks % song.step(), 0);
    EXPECT_EQ(map.front(), '!');
    EXPECT_EQ(map.back(), 'E');
    const auto counts = charting::count_tiles(map);
    EXPECT_EQ(counts.finish, 1);
    EXPECT_EQ(counts.other, 0) << "only the ground map alphabet";
    EXPECT_GE(counts.turn, 2);
    EXPECT_GE(counts.checkpoint, 1);
    EXPECT_GE(counts.plain, 1);
    EXPECT_GE(counts.jump, 1);
    EXPECT_GE(counts.assembling, 1);
    EXPECT_GE(counts.slide, 1);
}

TEST_P(ShippedMap, JumpsAndSlidesKeepTheirTilesStraightAndFree) {
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (map[i] == 'J') {
            // Near the end of the map substr returns fewer characters, so a jump without room for
            // its two tiles fails here too.
            EXPECT_EQ(map.substr(i + 1, 2), "..") << "jump at " << i;
        }
        if (map[i] == 'S') {
            EXPECT_EQ(map.substr(i + 1, 3), "...") << "slide at " << i;
        }
    }
    const charting::ChartRules rules;
    std::vector<std::size_t> taps;
    for (std::size_t i = 0; i < map.size(); ++i)
        if (is_tap(map[i])) taps.push_back(i);
    for (std::size_t k = 1; k < taps.size(); ++k) {
        const std::size_t a = taps[k - 1], b = taps[k];
        // The distance to the next tap covers the tile itself and its free tiles: after a jump on
        // 10 the next tap may come on 13, after a slide on 14. Other taps still need one tile
        // between them.
        const std::size_t need = map[a] == 'J' ? 3 : map[a] == 'S' ? 4 : 2;
        EXPECT_GE(b - a, need) << map[a] << " at " << a << ", " << map[b] << " at " << b;
        // The small allowance keeps rounding from failing a gap that is exactly the minimum.
        EXPECT_GE((b - a) * tile_seconds(), rules.min_tap_seconds - 1e-9) << a << ", " << b;
    }
    EXPECT_LT(taps.back(), map.size() - rules.tail_tiles);
}

TEST_P(ShippedMap, FollowsTheLeadLine) {
    bool jump_on_leap = false, slide_on_run = false;
    const int bar16 = song.beats_per_bar * 4;
    // The first and last tiles are left out: the start turn and the finish are fixed whatever the
    // lead does.
    for (int tile = 1; tile + 1 < static_cast<int>(map.size()); ++tile) {
        const char c = map[static_cast<std::size_t>(tile)];
        const Note* lead = lead_at(song, tile);
        if (c == 'J' || c == 'S') {
            ASSERT_NE(lead, nullptr) << c << " at " << tile << " is on a lead note";
        }
        if (c == '!') {
            EXPECT_TRUE(lead || tile % bar16 == 0) << "turn at " << tile << " on a lead note or a downbeat";
        }
        if (c == 'C') {
            EXPECT_TRUE(lead || tile % 4 == 0) << "checkpoint at " << tile << " on a lead note or a beat";
        }
        const auto it = std::find_if(song.melody.begin(), song.melody.end(),
                                     [&](const Note& n) { return n.tick == tile * song.step(); });
        // A leap is at least 5 keys up from the previous lead note. The assertion above has
        // already made sure that `it` points at a note for 'J' and 'S'.
        if (c == 'J' && it != song.melody.begin() && it->key - std::prev(it)->key >= 5) jump_on_leap = true;
        // More than three notes must remain from `it` on, since the loop reads up to it[3]. A run
        // is four notes on successive sixteenths, each lower than the one before.
        if (c == 'S' && std::distance(it, song.melody.end()) > 3) {
            bool run = true;
            for (int k = 1; k <= 3; ++k)
                run = run && it[k].tick == it[k - 1].tick + song.step() && it[k].key < it[k - 1].key;
            slide_on_run = slide_on_run || run;
        }
        if (c == 'M') {
            // under a lead note held from an earlier tile
            const bool held = std::any_of(song.melody.begin(), song.melody.end(), [&](const Note& n) {
                // Both comparisons are strict: a note on tile 16 lasting 8 sixteenths holds tiles
                // 17 to 23, neither its own first tile nor tile 24, where it ends.
                return n.tick < tile * song.step() && n.tick + n.length > tile * song.step();
            });
            EXPECT_TRUE(held) << "assembling tile at " << tile;
        }
    }
    // One match in the whole level is enough; other jumps and slides may sit on any lead note.
    EXPECT_TRUE(jump_on_leap) << "some jump lands a leap up of the lead";
    EXPECT_TRUE(slide_on_run) << "some slide starts a falling run";
}

TEST_P(ShippedMap, PlacesACheckpointEvery20To40Seconds) {
    // The leading 0 makes the first checkpoint's distance count from the start of the song.
    std::vector<double> times{0};
    for (std::size_t i = 0; i < map.size(); ++i)
        if (map[i] == 'C') times.push_back(i * tile_seconds());
    ASSERT_GE(times.size(), 2u);
    for (std::size_t k = 1; k < times.size(); ++k) {
        EXPECT_GE(times[k] - times[k - 1], 20.0) << k;
        EXPECT_LE(times[k] - times[k - 1], 40.0) << k;
    }
    // The stretch after the last checkpoint has only the upper limit, so a song may end soon after
    // one.
    EXPECT_LE(song.length_seconds() - times.back(), 40.0);
}

// The game's own readers: every lead note marks its tile, every tile gets the code of its
// character, and the laid-out path is a line of tiles one unit apart that never lands two tiles on
// one place once the slides have moved their tiles in.
TEST_P(ShippedMap, LaysOutAsTheGameReadsIt) {
    const auto track = note_track::parse(level.note_track);
    ASSERT_TRUE(track.ok()) << track.error;
    std::vector<std::int32_t> starts;
    for (const auto& n : track._wayNotes) starts.push_back(n._startSamples);
    const auto layout = layout_track(map, platform::Vec3(0), track.clock_in_frame, starts);
    ASSERT_EQ(layout.tiles.size(), map.size());
    ASSERT_EQ(layout.note_tiles.size(), song.melody.size());
    // Each lead note must map back to its exact tick: with 24 ticks a tile, a note at tick 384
    // belongs to tile 16.
    for (std::size_t i = 0; i < song.melody.size(); ++i)
        EXPECT_EQ(layout.note_tiles[i] * static_cast<std::size_t>(song.step()),
                  static_cast<std::size_t>(song.melody[i].tick));

    std::set<std::pair<float, float>> places;
    int checkpoints = 0;
    for (std::size_t k = 0; k < map.size(); ++k) {
        const auto& t = layout.tiles[k];
        const char c = map[k];
        // Turns and checkpoints share one code; the separate checkpoint flag, counted below, tells
        // them apart.
        const std::int32_t code = c == '!' || c == 'C' ? tile_code::turn
                                  : c == 'J'           ? tile_code::jump
                                  : c == 'M'           ? tile_code::assembling
                                  : c == 'S'           ? tile_code::slide
                                  : c == 'E'           ? tile_code::finish
                                                       : tile_code::plain;
        EXPECT_EQ(t.code, code) << k;
        ASSERT_TRUE(t.placed) << k;
        checkpoints += t.checkpoint;
        // A slide moves the two tiles after it: for 'S' on 48 these are 49 and 50, while 51 is
        // already in line. Moved tiles are judged by pos_to, where they end up.
        const bool slid = k >= 1 && (map[k - 1] == 'S' || (k >= 2 && map[k - 2] == 'S'));
        const platform::Vec3 at = slid ? t.pos_to : t.position;
        if (slid) {
            EXPECT_NE(t.position, t.pos_to) << "tile " << k << " waits beside the line";
        }
        // The path starts at the origin and each tile adds one unit along x or z, so the two
        // coordinates add up to the tile's index, whatever the turns.
        EXPECT_EQ(at.x + at.z, static_cast<float>(k)) << k;
        EXPECT_TRUE(places.insert({at.x, at.z}).second) << "two tiles on one place at " << k;
    }
    EXPECT_EQ(checkpoints, charting::count_tiles(map).checkpoint);
}

// The level name becomes the test's suffix, so names must be unique and made of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedMap, testing::ValuesIn(shipped_names()),
                         [](const auto& info) { return info.param; });

// A hand-made lead: a held note, a leap up, a falling run, in four bars at 120 bpm.
Song small_song(std::vector<Note> melody, int bars) {
    Song song;
    song.name = "small";
    song.bpm = 120;
    song.length_ticks = bars * song.bar_ticks();
    song.sections = {{charting::SectionKind::verse, 0, bars, 0.5f}};
    song.melody = std::move(melody);
    // Copied from song.melody because the parameter has just been moved from; the lead is the
    // song's only part.
    song.notes = song.melody;
    return song;
}

TEST(Charter, PutsEachTileKindWhereTheLeadAsksForIt) {
    const int s = 24;  // ticks per sixteenth
    // tiles: 16 held 8 sixteenths; 32 then a leap up to 36; 48 a run 48..51 down, landing on 52
    std::vector<Note> lead{{16 * s, 8 * s, 60}, {32 * s, 4 * s, 60}, {36 * s, 4 * s, 67},
                           {48 * s, s, 72},     {49 * s, s, 71},     {50 * s, s, 69},
                           {51 * s, s, 67},     {52 * s, 4 * s, 65}};
    // Eight bars of 16 sixteenths give the 128 tiles expected below.
    const Song song = small_song(lead, 8);
    const std::string map = charting::chart_song(song);
    ASSERT_EQ(map.size(), 128u);
    EXPECT_EQ(map[36], 'J') << map;
    EXPECT_EQ(map.substr(37, 2), "..") << map;
    EXPECT_EQ(map[48], 'S') << map;
    EXPECT_EQ(map.substr(49, 3), "...") << map;
    EXPECT_EQ(map.substr(17, 7), "MMMMMMM") << "under the held note: " << map;
    EXPECT_EQ(map.front(), '!');
    EXPECT_EQ(map.back(), 'E');
}

TEST(Charter, FindsAJumpAndASlideWhenTheLeadHasNoLeapOrRun) {
    std::vector<Note> lead;
    // One note a beat, alternating between keys 60 and 61: steps of one key are no leap, and notes
    // four tiles apart make no run. The charter must still place one jump and one slide.
    for (int beat = 4; beat < 28; ++beat) lead.push_back({beat * 96, 96, 60 + beat % 2, 100});
    const std::string map = charting::chart_song(small_song(lead, 8));
    const auto counts = charting::count_tiles(map);
    EXPECT_EQ(counts.jump, 1) << map;
    EXPECT_EQ(counts.slide, 1) << map;
}

TEST(Charter, CountsEachKind) {
    // The 14 characters include seven dots and an 'x' outside the alphabet, which counts as other.
    // The four taps are '!', 'C', 'J' and 'S'.
    const auto c = charting::count_tiles("!..CJ..S...MxE");
    EXPECT_EQ(
        std::make_tuple(c.turn, c.checkpoint, c.plain, c.jump, c.assembling, c.slide, c.finish, c.other),
        std::make_tuple(1, 1, 7, 1, 1, 1, 1, 1));
    EXPECT_EQ(c.taps(), 4);
}

}  // namespace
