/*
 * Checks the shipped levels as data: generation is repeatable, the eight songs differ in tempo,
 * lead program and track, each preview starts in a chorus, and a level written to disk loads
 * through the game's own reader. All but the repeatability test take levels from shipped(), which
 * generates a level at its first request and then hands out the same const object.
 */
#include "tools/charting/level_content.h"

#include <gtest/gtest.h>

#include <set>

#include "game/note_track.h"
#include "platform/resources/resources.h"

#include "tools/charting/level_fixture.h"

namespace {

TEST(LevelContent, GeneratingALevelTwiceGivesTheSameTrackAndMap) {
    for (const auto& style : charting::shipped_levels()) {
        // Calls generate_level directly, because shipped() would return one cached object twice
        // and the comparison would prove nothing.
        const auto first = charting::generate_level(style);
        const auto second = charting::generate_level(style);
        EXPECT_EQ(first.note_track, second.note_track) << style.name;
        EXPECT_EQ(first.ground_map, second.ground_map) << style.name;
        EXPECT_EQ(first.song.notes, second.song.notes) << style.name;
    }
}

TEST(LevelContent, TheEightLevelsEachHaveTheirOwnSong) {
    const std::vector<std::string> names{"Spring", "Summer",  "Autumn",  "Winter",
                                         "France", "England", "Germany", "Japan"};
    EXPECT_EQ(shipped_names(), names);
    // Sets drop duplicates, so a size equal to the number of names means that no two songs share a
    // value.
    std::set<int> tempos, leads;
    std::set<std::string> tracks;
    bool long_one = false;
    for (const auto& name : names) {
        const auto& song = shipped(name).song;
        tempos.insert(song.bpm);
        leads.insert(song.voices.front().program);
        tracks.insert(shipped(name).note_track);
        EXPECT_GE(song.length_seconds(), 90) << name;
        EXPECT_LE(song.length_seconds(), 300) << name;
        long_one = long_one || song.length_seconds() > 240;
        EXPECT_GE(song.bpm, 84) << name;
        EXPECT_LE(song.bpm, 150) << name;
    }
    EXPECT_EQ(tempos.size(), names.size());
    EXPECT_EQ(leads.size(), names.size());
    EXPECT_EQ(tracks.size(), names.size());
    EXPECT_TRUE(long_one) << "one song runs past four minutes";
    // The lower-case spelling must find the level too, and comparing pointers demands the entry of
    // the shipped list itself, not an equal copy.
    EXPECT_EQ(charting::find_level("winter"), &charting::shipped_levels()[3]);
    EXPECT_EQ(charting::find_level("Atlantis"), nullptr);
}

TEST(LevelContent, ThePreviewIsAbout18SecondsOfTheFirstChorus) {
    for (const auto& name : shipped_names()) {
        const auto& song = shipped(name).song;
        const auto range = charting::preview_range(song);
        EXPECT_GE(range.length, 15) << name;
        EXPECT_LE(range.length, 20) << name;
        // The 1e-9 absorbs floating-point rounding when a preview ends exactly with the song.
        EXPECT_LE(range.start + range.length, song.length_seconds() + 1e-9) << name;
        EXPECT_EQ(song.section_at(song.preview_tick).kind, charting::SectionKind::chorus) << name;
        EXPECT_DOUBLE_EQ(range.start, song.seconds(song.preview_tick)) << name;
    }
}

// The files land where the game looks for them: "midi/" + name and "maps/state_ground" + name.
TEST(LevelContent, TheGameFindsWhatIsWritten) {
    const auto folder = std::filesystem::path(testing::TempDir()) / "charting_content";
    // Files left by a run that stopped at the ASSERT below could otherwise satisfy the load.
    std::filesystem::remove_all(folder);
    const auto& level = shipped("Autumn");
    charting::write_level_text(level, charting::level_paths(folder, "Autumn"));
    const platform::Resources resources({folder});
    const auto track = note_track::load(resources, "Autumn");
    ASSERT_TRUE(track.ok()) << track.error;
    EXPECT_EQ(track._wayNotes.size(), level.song.melody.size());
    EXPECT_EQ(resources.load_text("maps/state_groundAutumn"), level.ground_map);
    std::filesystem::remove_all(folder);
}

}  // namespace
