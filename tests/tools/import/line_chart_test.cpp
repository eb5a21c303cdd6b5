#include "tools/import/line_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "tools/charting/charter.h"

namespace {

using importer::Difficulty;
using importer::LineNote;

// A lead of `seconds` at `bpm`: phrases of sixteenths and eighths, leaps and falling runs, held
// notes at phrase ends; accents on the beats.
std::vector<LineNote> lead(double bpm, double seconds) {
    std::vector<LineNote> notes;
    const double sixteenth = 15 / bpm;
    const int pattern[] = {2, 2, 1, 1, 2, 4, 1, 1, 1, 1, 2, 8};  // sixteenths each note lasts
    const int keys[] = {60, 62, 67, 65, 64, 72, 71, 69, 67, 65, 64, 60};
    int at = 4;
    for (int i = 0; at * sixteenth < seconds; ++i) {
        const int len = pattern[i % 12];
        notes.push_back(
            {at * sixteenth, len * sixteenth, keys[i % 12] + (i / 12 % 3) * 2, at % 4 == 0 ? 110 : 80});
        at += len;
    }
    return notes;
}

bool on_a_note(double t, const std::vector<LineNote>& notes) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const LineNote& n) { return std::abs(n.seconds - t) <= 0.015; });
}

int shortest_gap(const std::string& map) {
    int gap = 1 << 30, last = -1;
    for (int k = 0; k < static_cast<int>(map.size()); ++k)
        if (std::string_view("!CJS").find(map[static_cast<std::size_t>(k)]) != std::string_view::npos) {
            if (last >= 0) gap = std::min(gap, k - last);
            last = k;
        }
    return gap;
}

TEST(LineChart, EveryTapLandsOnANoteAndTheDifficultiesDiffer) {
    const auto notes = lead(120, 100);
    std::vector<charting::TileCounts> counts;
    std::vector<int> gaps;
    for (auto d : {Difficulty::easy, Difficulty::normal, Difficulty::hard}) {
        const auto chart = importer::chart_line(notes, 120, 102, d, "lead.mid");
        const std::string& map = chart.ground_map;
        ASSERT_EQ(map.size(), 816u);  // 102 s of 0.125 s tiles
        EXPECT_EQ(map.front(), '!');
        EXPECT_EQ(map.back(), 'E');
        EXPECT_EQ(chart.on_grid, static_cast<int>(notes.size()));
        for (double t : chart.taps)
            EXPECT_TRUE(on_a_note(t, notes)) << t << " s, " << importer::difficulty_name(d);
        std::vector<double> checkpoints{0};
        for (std::size_t k = 0; k < map.size(); ++k)
            if (map[k] == 'C') checkpoints.push_back(static_cast<double>(k) * 0.125);
        checkpoints.push_back(102);
        ASSERT_GE(checkpoints.size(), 4u);
        for (std::size_t i = 1; i < checkpoints.size(); ++i) {
            EXPECT_LE(checkpoints[i] - checkpoints[i - 1], 40) << importer::difficulty_name(d);
            if (i + 1 < checkpoints.size()) {
                EXPECT_GE(checkpoints[i] - checkpoints[i - 1], 20);
            }
        }
        counts.push_back(charting::count_tiles(map));
        gaps.push_back(shortest_gap(map));
    }
    EXPECT_GT(gaps[0], gaps[2]);
    EXPECT_GE(gaps[0], gaps[1]);
    EXPECT_GE(gaps[1], gaps[2]);
    EXPECT_LT(counts[0].taps(), counts[1].taps());
    EXPECT_LT(counts[1].taps(), counts[2].taps());
    EXPECT_LT(counts[0].jump + counts[0].slide, counts[2].jump + counts[2].slide);
    EXPECT_LT(counts[0].assembling, counts[2].assembling);
    for (const auto& c : counts) EXPECT_GE(c.jump * c.slide, 1);
}

// A line played at one loudness on every sixteenth: the turns fall on its beats and half beats,
// wherever the beats lie among the tiles (a song's first beat is seldom on a multiple of four).
TEST(LineChart, TheTurnsFallOnTheBeatsWhereverTheyLie) {
    std::vector<LineNote> notes;
    for (int k = 4; k < 480; ++k) notes.push_back({k * 0.125, 0.125, 60 + k % 5, 90});
    for (int beat_tile : {0, 1, 3})
        for (auto d : {Difficulty::easy, Difficulty::normal}) {
            const auto chart = importer::chart_line(notes, 120, 62, d, "even.mid", {}, beat_tile);
            int turns = 0, on_lines = 0;
            for (std::size_t k = 1; k < chart.ground_map.size(); ++k)
                if (chart.ground_map[k] == '!' || chart.ground_map[k] == 'C') {
                    ++turns;
                    on_lines += (static_cast<int>(k) - beat_tile) % 2 == 0;
                }
            EXPECT_GT(turns, 20);
            EXPECT_GE(on_lines * 10, turns * 9)
                << "beat on tile " << beat_tile << ", " << importer::difficulty_name(d) << ": " << on_lines
                << " of " << turns;
        }
}

TEST(LineChart, NotesThatDriftFromTheGridAreNotCharted) {
    // played at 123.4 bpm, charted on the 123 grid: the notes leave their tiles as the song goes
    const auto notes = lead(123.4, 25);
    const auto chart = importer::chart_line(notes, 123, 27, Difficulty::hard, "drift.mid");
    EXPECT_LT(chart.on_grid, static_cast<int>(notes.size()) / 2);
    EXPECT_GT(chart.on_grid, 5);
    ASSERT_FALSE(chart.taps.empty());
    // 15 ms off after 4.6 s: later taps are only the turns on beats that keep the object moving
    const double tile = 15.0 / 123;
    int on_notes = 0;
    for (double t : chart.taps) {
        if (on_a_note(t, notes)) {
            EXPECT_LT(t, 4.7);
            ++on_notes;
            continue;
        }
        EXPECT_GT(t, 4.7);
        EXPECT_EQ(std::lround(t / tile) % 4, 0) << t;
    }
    EXPECT_GT(on_notes, 5);
    EXPECT_LT(chart.taps.size() - static_cast<std::size_t>(on_notes), 5u);

    const std::vector<LineNote> off_grid{{0.05, 0.1}, {0.55, 0.1}, {1.05, 0.1}};
    EXPECT_THROW(importer::chart_line(off_grid, 120, 20, Difficulty::normal, "off.mid"),
                 importer::ImportError);
}

// The object stands still 128 tiles after a tap: where the line rests for 40 seconds the turns go
// on, on the other parts' notes where they fall on the grid and on beats elsewhere, and the
// checkpoints stay 20 to 40 seconds apart.
TEST(LineChart, WhereTheLineRestsTheObjectIsKeptMoving) {
    auto notes = lead(120, 30);
    for (auto n : lead(120, 30)) n.seconds += 70, notes.push_back(n);
    std::vector<double> others;  // a bass on the first beat of every other bar of the rest's first half
    for (double t = 30; t < 50; t += 4) others.push_back(t);
    others.push_back(41.3);  // between tiles: never a tap
    for (auto d : {Difficulty::easy, Difficulty::hard}) {
        const auto chart = importer::chart_line(notes, 120, 102, d, "rests.mid", others);
        const std::string& map = chart.ground_map;
        int last = 0, in_rest = 0;
        for (int k = 1; k < static_cast<int>(map.size()); ++k) {
            const char c = map[static_cast<std::size_t>(k)];
            if (std::string_view("!CJS").find(c) == std::string_view::npos && c != 'E') continue;
            EXPECT_LE(k - last, importer::longest_stretch_tiles) << k << ", " << importer::difficulty_name(d);
            last = k;
            const double t = k * 0.125;
            if (c == 'E' || on_a_note(t, notes)) continue;
            ++in_rest;
            const bool on_other =
                std::any_of(others.begin(), others.end(), [&](double o) { return std::abs(o - t) < 1e-9; });
            EXPECT_TRUE(t < 50 ? on_other : k % 4 == 0) << t << " s";
        }
        EXPECT_GE(in_rest, 4);
        std::vector<double> checkpoints{0};
        for (std::size_t k = 0; k < map.size(); ++k)
            if (map[k] == 'C') checkpoints.push_back(static_cast<double>(k) * 0.125);
        checkpoints.push_back(102);
        for (std::size_t i = 1; i < checkpoints.size(); ++i) {
            EXPECT_LE(checkpoints[i] - checkpoints[i - 1], 40) << importer::difficulty_name(d);
            if (i + 1 < checkpoints.size()) {
                EXPECT_GE(checkpoints[i] - checkpoints[i - 1], 20);
            }
        }
    }
}

TEST(LineChart, TheGridTempoAndThePreviewFollowTheNotes) {
    EXPECT_EQ(importer::grid_tempo(lead(97, 40), 97.3), 97);
    EXPECT_EQ(importer::grid_tempo(lead(140, 40), 139.6), 140);
    std::vector<double> times;
    for (double t = 0; t < 120; t += 1) times.push_back(t);
    for (double t = 70; t < 100; t += 0.25) times.push_back(t);  // the busy stretch
    EXPECT_DOUBLE_EQ(importer::most_eventful(times, 120), 69.75);
    EXPECT_DOUBLE_EQ(importer::most_eventful(times, 20), 0);    // a song shorter than a preview
    EXPECT_DOUBLE_EQ(importer::most_eventful({119}, 120), 90);  // kept inside the song
}

}  // namespace
