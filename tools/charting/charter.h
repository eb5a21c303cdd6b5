#pragma once
// Charts a song's ground map: one character per sixteenth note from tick 0 to the song's end, read
// by the track builder. The player taps on turns ('!'), checkpoints ('C', also turns), jumps ('J':
// the next tile is dropped and the object lands two tiles on) and slides ('S': the two tiles after
// it are slid into line by the tap and the third returns the line); held notes lay assembling tiles
// ('M', no tap); everything else is plain ('.'). The map starts with the start tile '!' and ends
// with the finish tile 'E'.
//
// Where things go:
// - turns on accented lead notes (on the beat in verses, any note in choruses), and on bar
//   downbeats where the lead rests, no closer than a section's comfortable tap gap;
// - a checkpoint every 20 to 40 seconds (aiming at 30) on a lead note, else on a beat;
// - jumps on notes the lead leaps up to (a fourth or more), slides on the first note of a
//   descending run of sixteenths; at least one of each in every song;
// - assembling tiles under the rest of notes held `assembling_min` sixteenths or longer (at
//   most `assembling_max` of them per note, so the held stretches keep some plain ground).
// Taps stay at least two tiles (and `min_tap_seconds`) apart; a jump keeps itself and the next two
// tiles free of other taps and a slide itself and the next three, so no turn bends the line they
// need straight; the last `tail_tiles` tiles before the finish hold no tap.
#include <string>
#include <string_view>

#include "tools/charting/song.h"

namespace charting {

struct ChartRules {
    double min_tap_seconds = 0.3;   // no two taps closer than this
    double checkpoint_target = 30;  // seconds between checkpoints aimed at
    double checkpoint_min = 20;     // seconds, at least
    double checkpoint_max = 40;     // seconds, at most
    double special_spacing = 8;     // seconds between two jumps, and between two slides
    int tail_tiles = 8;             // tiles before the finish without taps
    int assembling_min = 6;         // a note held this many sixteenths lays assembling tiles
    int assembling_max = 7;         // assembling tiles laid under one note, at most
    // Every tap on a note of the lead (imported lines): no taps on the downbeats of bars where the
    // lead rests nor on bare beats, and where the lead rests past `checkpoint_max` the checkpoint
    // waits for its next note.
    bool taps_on_notes_only = false;
};

std::string chart_song(const Song& song, const ChartRules& rules = {});

struct TileCounts {
    int turn = 0, checkpoint = 0, plain = 0, jump = 0, assembling = 0, slide = 0, finish = 0, other = 0;
    int taps() const { return turn + checkpoint + jump + slide; }  // the start tile's tap included
};

TileCounts count_tiles(std::string_view map);

}  // namespace charting
