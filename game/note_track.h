#pragma once
// The note track of a level: a MIDI file written out as text, one event per line under a header
// line "cif delta bpm acc" (ticks per quarter note, a value kept as read, quarter notes per minute,
// a value kept as read). An event line is a note start when it holds "On", a note end when it holds
// "Off"; its leading number is the tick, "n=" gives the note number (compared as text, with the one
// white-space character after the digits) and "v=" the velocity. A start is ended by the first later
// line of the same note number that is an end, or a start of velocity "0"; ends are not used up, so
// overlapping starts of one note all end at the same line. The channel is never compared.
//
// Lines are split at line feeds only; a carriage return before one is harmless (it is white space
// to the tick, note and header parses). Line 0 is the header and never yields a note.
//
// A track the level cannot start from gives an error with the reason: a header that does not give
// four 32-bit integers or whose clock or tempo is not positive, a paired start or end line without
// a readable leading tick, no notes at all, text that is not UTF-8, and (when loading) a missing or
// unreadable file.
#include <string>
#include <string_view>
#include <vector>

#include "game/staff.h"

namespace platform {
class Resources;
}

struct note_track_header {
    int cif = 0;    // ticks per quarter note
    int delta = 0;  // kept as read
    int bpm = 0;    // quarter notes per minute
    int acc = 0;    // kept as read
};

struct note_track_result {
    std::string error;  // why the level cannot start from this track; empty when it can
    note_track_header header;
    int BPMtrack = 0;              // tempo, quarter notes per minute (the header's bpm)
    int clock_in_frame = 0;        // ticks per quarter note (the header's cif)
    float ratio = 0;               // seconds per tick, 60 / (cif × bpm)
    std::vector<staff> _wayNotes;  // the notes in the order of their start lines

    bool ok() const { return error.empty(); }
};

class note_track {
public:
    // Reads a track's text. Pairs starts with ends in one backward pass over the lines, linear
    // in the text's length.
    static note_track_result parse(std::string_view text);

    // The same result by the plain forward scan: every start line scans the following lines,
    // matching each against the expressions again. Quadratic; the reference that `parse` is
    // checked and measured against.
    static note_track_result parse_reference(std::string_view text);

    // Reads text resource "midi/" + level. On failure writes one error to the engine log naming
    // the level, the file and the reason, and returns it as `error` (the whole logged line). On
    // success also stores the header in `exg`.
    static note_track_result load(const platform::Resources& resources, std::string_view level);

    // 1 / ((cif × bpm) / 60000) / 1000 in float, the product formed as a 32-bit integer.
    static float clock_to_ms_ratio(int clock_in_frame, int bpm);
};
