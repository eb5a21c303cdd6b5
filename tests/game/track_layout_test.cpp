#include "game/track_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::Vec3;

track_layout lay(std::string_view map, Vec3 template_position = Vec3(0), std::int32_t cif = 96,
                 std::vector<std::int32_t> notes = {0}) {
    return layout_track(map, template_position, cif, notes);
}

std::vector<Vec3> positions(const track_layout& l) {
    std::vector<Vec3> out;
    for (const auto& t : l.tiles) out.push_back(t.position);
    return out;
}

std::vector<std::int32_t> codes(const track_layout& l) {
    std::vector<std::int32_t> out;
    for (const auto& t : l.tiles) out.push_back(t.code);
    return out;
}

TEST(TrackLayout, TurnsToggleTheDirection) {
    const auto l = lay("!..!.");
    EXPECT_EQ(positions(l), (std::vector<Vec3>{{0, -2, 0}, {1, -2, 0}, {2, -2, 0}, {3, -2, 0}, {3, -2, 1}}));
    EXPECT_EQ(codes(l), (std::vector<std::int32_t>{1, 0, 0, 1, 0}));
}

TEST(TrackLayout, EveryCharacterHasItsCode) {
    const auto l = lay("!.JMSCE?");
    EXPECT_EQ(codes(l), (std::vector<std::int32_t>{1, 0, 4, 3, 5, 1, 9, 0}));
    for (std::size_t k = 0; k < 7; ++k) EXPECT_TRUE(l.tiles[k].placed) << k;
    EXPECT_FALSE(l.tiles[7].placed);
    // the assembling tile is moved back to its own place
    EXPECT_TRUE(l.tiles[3].sets_pos_to);
    EXPECT_EQ(l.tiles[3].pos_to, l.tiles[3].position);
    EXPECT_EQ(l.tiles[3].position, Vec3(3, -2, 0));
    for (std::size_t k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_FALSE(l.tiles[k].sets_pos_to) << k;
}

TEST(TrackLayout, TileKInItsRegularPlaceHasXPlusZEqualK) {
    const std::string map = "!...J..M.!..C...E..J.M!.!!..C.C...!E.";
    const auto l = lay(map);
    ASSERT_EQ(l.tiles.size(), map.size());
    for (std::size_t k = 0; k < map.size(); ++k) {
        EXPECT_EQ(l.tiles[k].position.x + l.tiles[k].position.z, static_cast<float>(k)) << k;
        EXPECT_EQ(l.tiles[k].position.y, -2) << k;
    }
}

TEST(TrackLayout, AMapStartingWithAPlainTileStepsFromTheTemplate) {
    const auto l = lay(".J", Vec3(5, 7, 3));
    EXPECT_EQ(l.tiles[0].position, Vec3(5, -2, 4));
    EXPECT_EQ(l.tiles[1].position, Vec3(5, -2, 5));
    // a finish tile first goes to the origin, like a turn tile
    EXPECT_EQ(lay("E.", Vec3(5, 7, 3)).tiles[0].position, Vec3(0, -2, 0));
}

TEST(TrackLayout, AStrayTileStaysAtTheTemplateAndTheNextStepsFromIt) {
    const auto l = lay("!x.", Vec3(5, 7, 3));
    EXPECT_FALSE(l.tiles[1].placed);
    EXPECT_EQ(l.tiles[1].code, tile_code::plain);
    EXPECT_EQ(l.tiles[1].position, Vec3(5, 7, 3));
    EXPECT_EQ(l.tiles[2].position, Vec3(6, -2, 3));
}

TEST(TrackLayout, ALineFeedAtTheEndIsOneStrayTile) {
    const auto l = lay("!.\n", Vec3(0, 1, 0));
    ASSERT_EQ(l.tiles.size(), 3u);
    EXPECT_FALSE(l.tiles[2].placed);
    EXPECT_EQ(l.tiles[2].code, tile_code::plain);
}

TEST(TrackLayout, ACharacterOutsideAsciiIsOneTile) {
    const auto l = lay("!\xC3\xA9.");  // é
    ASSERT_EQ(l.tiles.size(), 3u);
    EXPECT_FALSE(l.tiles[1].placed);
    EXPECT_EQ(lay("!\xF0\x9F\x8E\xB5.").tiles.size(), 3u);  // a four-byte character
    // bytes that are not UTF-8 count one each
    EXPECT_EQ(lay("!\xFF\x80\x80.").tiles.size(), 5u);
    EXPECT_EQ(lay("!\xE2\x82.").tiles.size(), 4u);
}

struct SlideCase {
    const char* map;
    std::size_t k;
    Vec3 position;
    bool sets_pos_to;
    Vec3 pos_to;
};

class SlideLayout : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideLayout, PlacesTheTilesAroundASlide) {
    const auto& c = GetParam();
    const auto l = lay(c.map);
    const auto& t = l.tiles.at(c.k);
    EXPECT_EQ(t.position, c.position);
    EXPECT_EQ(t.sets_pos_to, c.sets_pos_to);
    if (c.sets_pos_to) {
        EXPECT_EQ(t.pos_to, c.pos_to);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlideLayout,
    ::testing::Values(
        // along +x: the slide tile, then the two plain tiles off to either side, then back in line
        SlideCase{"!S...", 1, {1, -2, 0}, false, {}}, SlideCase{"!S...", 2, {2, -2, -2}, true, {2, -2, 0}},
        SlideCase{"!S...", 3, {3, -2, 2}, true, {3, -2, 0}}, SlideCase{"!S...", 4, {4, -2, 0}, false, {}},
        // along +z
        SlideCase{".S...", 2, {-2, -2, 3}, true, {0, -2, 3}},
        SlideCase{".S...", 3, {2, -2, 4}, true, {0, -2, 4}}, SlideCase{".S...", 4, {0, -2, 5}, false, {}},
        // a slide tile at index 0 displaces nothing
        SlideCase{"S...", 1, {0, -2, 2}, false, {}}, SlideCase{"S...", 2, {0, -2, 3}, false, {}},
        SlideCase{"S...", 3, {0, -2, 4}, false, {}},
        // a second slide tile is the reference for every check, that of k - 3 too
        SlideCase{"!S.S..", 3, {3, -2, -2}, false, {}},
        SlideCase{"!S.S..", 4, {6, -2, -2}, true, {4, -2, -2}},
        SlideCase{"!S.S..", 5, {5, -2, 0}, true, {5, -2, -2}},
        // only a plain tile returns to the line: a jump tile steps on from the displaced tile
        SlideCase{"!S..J.", 4, {4, -2, 2}, false, {}}, SlideCase{"!S..J.", 5, {5, -2, 2}, false, {}}));

TEST(TrackLayout, ACheckpointGetsAMarkerAboveItWithTheSideAfterTheTurn) {
    const auto l = lay("!C..C.");
    const auto& c = l.tiles[1];
    EXPECT_TRUE(c.checkpoint);
    EXPECT_EQ(c.code, tile_code::turn);
    EXPECT_EQ(c.position, Vec3(1, -2, 0));
    EXPECT_EQ(c.marker_position, Vec3(1, 0, 0));
    EXPECT_FALSE(c.marker_side);  // reached along +x, left along +z
    EXPECT_EQ(l.tiles[2].position, Vec3(1, -2, 1));
    EXPECT_EQ(l.tiles[4].marker_position, Vec3(1, 0, 3));
    EXPECT_TRUE(l.tiles[4].marker_side);
    EXPECT_EQ(l.tiles[5].position, Vec3(2, -2, 3));
    for (std::size_t k : {0, 2, 3, 5}) EXPECT_FALSE(l.tiles[k].checkpoint) << k;
}

struct NoteCase {
    std::int32_t cif;
    std::vector<std::int32_t> notes;
    std::vector<std::size_t> tiles;
};

class NoteLayout : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteLayout, MarksTheTilesOnWhoseTickANoteStarts) {
    const auto& c = GetParam();
    const auto l = lay("!.......", Vec3(0), c.cif, c.notes);
    EXPECT_EQ(l.note_tiles, c.tiles);
    for (std::size_t k = 0; k < l.tiles.size(); ++k)
        EXPECT_EQ(l.tiles[k].note, std::find(c.tiles.begin(), c.tiles.end(), k) != c.tiles.end()) << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteLayout,
                         ::testing::Values(NoteCase{96, {48}, {2}},
                                           NoteCase{96, {0, 24, 72, 168}, {0, 1, 3, 7}},
                                           // a note between grid ticks holds up every later note
                                           NoteCase{96, {48, 50, 72}, {2}},
                                           // notes past the end of the map match nothing
                                           NoteCase{96, {24, 500}, {1}},
                                           // 7 / 4 truncates to a step of 1 tick
                                           NoteCase{7, {0, 1, 5}, {0, 1, 5}},
                                           // a step of 0: every tile is on tick 0
                                           NoteCase{3, {0, 0, 0}, {0, 1, 2}}));

TEST(TrackLayout, AnEmptyMapHasNoTiles) {
    const auto l = lay("");
    EXPECT_TRUE(l.tiles.empty());
    EXPECT_TRUE(l.note_tiles.empty());
}

}  // namespace
