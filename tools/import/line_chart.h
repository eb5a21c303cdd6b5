#pragma once
// The chart of a line of notes given in seconds of song time, shared by both kinds of import: a
// MIDI file's charted line, a song's onsets. The grid is the one the game travels on: one tile per
// sixteenth note of an integer tempo, tile 0 at the song's start. Only notes within 15 ms of a
// tile's time can be tapped; every tap of the chart lands on one of them.
#include <string>
#include <vector>

#include "tools/import/import.h"

namespace importer {

struct LineNote {
    double seconds = 0;  // start, song time
    double length = 0;   // seconds it sounds (0 when unknown, as for onsets)
    int key = 60;
    int velocity = 100;
};

inline constexpr double grid_tolerance = 0.015;  // seconds between a note and its tile's time, at most

struct LineChart {
    std::string ground_map;    // one character per tile, '!' first and 'E' last
    std::vector<double> taps;  // seconds of every tap tile after the start tile
    int on_grid = 0;           // notes within the tolerance of a tile
};

// `length` is the song's length in seconds; `bpm` the grid's tempo. Throws ImportError (naming
// `source`) when the song is too short or holds nothing to chart.
//
// The player's object travels 128 tiles after a tap and then stands still, so where the line rests
// (or drifts off the grid) longer than that, a turn is added to keep it going: on one of `others`
// (seconds of the song's other notes) that lies within the tolerance of a tile, else on a beat.
// Checkpoints are then laid again where the line's rest kept them more than 40 seconds apart.
//
// Beats fall on every fourth tile from `beat_tile` (0..3): notes on them weigh more as accents.
LineChart chart_line(const std::vector<LineNote>& notes, int bpm, double length, Difficulty difficulty,
                     const std::string& source, const std::vector<double>& others = {}, int beat_tile = 0);

// Tiles a stretch without a tap may span at most (the object's travel of 128, less a margin).
inline constexpr int longest_stretch_tiles = 112;

// The integer tempo whose grid holds the most notes within the tolerance, from those near `tempo`.
int grid_tempo(const std::vector<LineNote>& notes, double tempo);

// Start, in seconds, of the `window` seconds with the most notes (the preview), inside the song.
double most_eventful(const std::vector<double>& times, double length, double window = 30);

}  // namespace importer
