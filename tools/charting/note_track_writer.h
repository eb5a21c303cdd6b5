#pragma once
// Writes a note track: the MIDI-as-text the game reads. A header line "cif delta bpm acc" (ticks
// per quarter note, 0, quarter notes per minute, quarter notes per bar), then one event per line,
// "TICK On ch=C n=N v=V" and "TICK Off ch=C n=N v=0" with C counted from 1, sorted by tick, ends
// before starts at the same tick so that a note struck again right after it ends pairs correctly.
//
// The game pairs a start with the next end of the same note number whatever the channel, and marks
// note tiles by walking the starts in order, so a track holds one line of notes: the part the
// level's chart follows. Two notes of one number that overlap would pair wrongly and are refused.
#include <span>
#include <string>

#include "tools/charting/song.h"

namespace charting {

// Throws std::invalid_argument for notes the game would read back differently: a length below one
// tick, a velocity outside 1..127, a key outside 0..127, a negative tick, or overlapping notes of
// one number.
std::string write_note_track(int cif, int bpm, int beats_per_bar, std::span<const Note> notes);

// The song's lead line, as the level's track.
std::string write_note_track(const Song& song);

}  // namespace charting
