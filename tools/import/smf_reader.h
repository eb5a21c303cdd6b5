#pragma once
// A reader of Standard MIDI Files, formats 0 and 1: every track's events with their absolute
// ticks (running status resolved; SysEx skipped), the tempo map, time and key signatures, and the
// notes paired from their starts and ends. Times in seconds follow the tempo map, or the SMPTE
// time division when the file uses one.
//
// Pairing: a note-on with velocity 0 is a note-off; an end closes the earliest sounding note of
// its key on its channel and track, so overlapping notes of one pitch each keep their own start;
// notes still sounding at the end of their track end there.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace importer {

struct MidiEvent {
    std::int64_t tick = 0;
    std::uint8_t status = 0;  // 0x80..0xEF channel events (channel in the low bits), 0xFF meta
    std::uint8_t data1 = 0;   // channel events: first data byte; meta events: the meta type
    std::uint8_t data2 = 0;   // channel events: second data byte (0 when the event has one)
    std::string data;         // meta events: their bytes

    bool is_meta() const { return status == 0xff; }
    int channel() const { return status & 0x0f; }
    int kind() const { return status & 0xf0; }  // 0x80 note off .. 0xE0 pitch bend
};

struct MidiTrack {
    std::string name;  // its track name meta event, if any
    std::vector<MidiEvent> events;
    std::int64_t end_tick = 0;  // its end of track (or its last event)
};

struct TempoChange {
    std::int64_t tick = 0;
    int micros_per_quarter = 500000;
};

struct TimeSignature {
    std::int64_t tick = 0;
    int numerator = 4, denominator = 4;
};

struct KeySignature {
    std::int64_t tick = 0;
    int sharps = 0;  // negative: flats
    bool minor = false;
};

struct MidiNote {
    std::int64_t tick = 0, end_tick = 0;
    int key = 60, velocity = 100;
    int channel = 0;  // 0..15; 9 is the percussion channel
    int track = 0;    // index of its track chunk, from 0
};

struct MidiFile {
    int format = 0;
    int division = 96;  // ticks per quarter note; with SMPTE, ticks per frame
    int smpte_fps = 0;  // 24, 25, 29 (29.97 drop frame) or 30 when the division is SMPTE
    std::vector<MidiTrack> tracks;
    std::vector<TempoChange> tempo;  // sorted, from every track; the first at tick 0
    std::vector<TimeSignature> time_signatures;
    std::vector<KeySignature> key_signatures;
    std::vector<MidiNote> notes;  // sorted by tick, then track, channel, key
    std::int64_t end_tick = 0;    // the last track's end

    // Seconds from the start at `tick`, through the tempo map.
    double seconds(std::int64_t tick) const;
    // Quarter notes per minute at `tick` (for SMPTE files, the default 120).
    double bpm_at(std::int64_t tick) const;
};

// Throws ImportError, the reason prefixed with `name`: not a MIDI file, format 2, truncated, a
// chunk that runs past the file, running status with no status before it, a tempo of 0 ...
MidiFile read_smf(std::span<const std::uint8_t> bytes, const std::string& name);
MidiFile read_smf_file(const std::string& path);

// The line a level charts: the (track, channel) pair with the most distinct onsets, never the
// percussion channel unless its track is chosen (`track` counts from 1; -1 chooses among all).
// ImportError, prefixed with `name`, when there is no such track or nothing melodic to chart.
struct MidiLine {
    int track = 0;    // from 0
    int channel = 0;  // from 0
};
MidiLine choose_line(const MidiFile& midi, int track, const std::string& name);

}  // namespace importer
