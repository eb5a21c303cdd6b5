#pragma once
// What makes each shipped level's song its own: tempo, metre, key and scales, chord progressions,
// instruments, how each part plays, the melody's rhythm cells and how often it leaps or runs, the
// drum patterns, the song's form and its seed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/charting/song.h"

namespace charting {

enum class CompStyle {
    none,        // the part is silent
    pad,         // the chord held for the bar
    arpeggio,    // the chord broken up and down in eighths
    arpeggio16,  // the chord broken in sixteenths
    waltz,       // short chords on the beats after the first
    offbeat,     // short chords on every off-beat eighth
    stabs,       // short accented chords on a syncopated figure
    hits,        // the chord's root struck low on beats 1 and 3 (a drum voice)
};

enum class BassStyle {
    root_fifth,  // root on the first beat, fifth half-way
    octaves,     // root and its octave in eighths
    pulse,       // driving sixteenths on the root
    waltz,       // root on beat 1, alternating with the fifth bar by bar
    pedal,       // the root held for the bar
    syncopated,  // a dotted figure of root, fifth and octave
};

// One drum sound over a bar: one character per sixteenth; '.' rest, 'x' hit, 'X' accent, 'g' ghost.
struct DrumLine {
    int key = 36;  // General MIDI percussion key
    std::string pattern;
    int velocity = 90;
};

struct LevelStyle {
    std::string name;  // the level's name: file names and the game's level text
    std::uint64_t seed = 0;
    int bpm = 120;
    int beats_per_bar = 4;
    int tonic = 60;                 // MIDI note of the key's root in the melody's register
    std::vector<int> scale;         // melody scale, semitones above the tonic
    std::vector<int> harmony;       // scale the chords are stacked in (thirds by scale steps)
    std::string form;               // sections, e.g. "I4 A8 B8 C8 O4": intro, verse, chorus, bridge, outro
    std::vector<int> verse_chords;  // one harmony-scale degree per bar, repeated to fill the section
    std::vector<int> chorus_chords;
    std::vector<int> bridge_chords;

    Voice melody_voice, comp_voice, bass_voice, extra_voice;
    CompStyle comp = CompStyle::pad;
    BassStyle bass = BassStyle::root_fifth;
    CompStyle extra = CompStyle::none;  // plays from the chorus on and in the bridge
    bool extra_always = false;          // also in the verses

    std::vector<std::vector<int>> cells;  // melody rhythm cells in sixteenths; a negative length is a rest
    double leap_chance = 0.12;            // a note on a beat leaps up a fifth
    double run_chance = 0.1;              // a bar holds a four-note descending run
    int low = -3, high = 9;               // melody range, scale steps around the tonic
    int chorus_lift = 2;                  // scale steps the chorus sits higher
    int comp_centre = 60;                 // MIDI note the chord voicings gather around
    int bass_root = 40;                   // MIDI note around which bass roots are placed

    std::vector<DrumLine> drums_calm;  // intro, verses, outro
    std::vector<DrumLine> drums_full;  // choruses and bridge
    std::vector<DrumLine> drums_fill;  // replaces the full pattern in a section's last bar
    int crash_key = 49;                // struck on the first beat of each chorus (0: none)
};

// The eight levels in card order: Spring, Summer, Autumn, Winter, France, England, Germany, Japan.
const std::vector<LevelStyle>& shipped_levels();
// The shipped level of that name, compared without case; null when there is none.
const LevelStyle* find_level(std::string_view name);

}  // namespace charting
