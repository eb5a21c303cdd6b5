#pragma once
// A composed song: every note of every part on one clock of ticks, the lead line the level's chart
// follows, the instruments and the song's sections. Ticks are the note track's: `cif` per quarter
// note, so one tile (a sixteenth note) is cif / 4 ticks.
#include <cstdint>
#include <string>
#include <vector>

namespace charting {

inline constexpr int default_cif = 96;  // ticks per quarter note

struct Note {
    int tick = 0;        // start, in ticks from the song's start
    int length = 0;      // ticks the note sounds
    int key = 60;        // MIDI note number
    int velocity = 100;  // 1..127
    int channel = 0;     // MIDI channel 0..15; 9 is the percussion channel

    friend bool operator==(const Note&, const Note&) = default;
};

// One instrument on its own MIDI channel (General MIDI program numbers, 0-based).
struct Voice {
    int channel = 0;
    int program = 0;
    int volume = 100;  // channel volume 0..127
    int pan = 64;      // 0 left, 64 centre, 127 right
    int reverb = 40;   // reverb send 0..127
    int chorus = 0;    // chorus send 0..127
};

// A channel message other than a note, at its tick: what an imported song's channels change as
// they play (the composer's songs set their voices once, at the start).
struct ChannelMessage {
    int tick = 0;
    int channel = 0;
    int kind = 0xb0;  // 0xB0 controller (data1 number, data2 value), 0xC0 program (data1), 0xE0 pitch
                      // bend (data1 low and data2 high seven bits)
    int data1 = 0, data2 = 0;
};

enum class SectionKind { intro, verse, chorus, bridge, outro };

struct Section {
    SectionKind kind = SectionKind::verse;
    int first_bar = 0;
    int bars = 0;
    float energy = 0.5f;  // 0 quiet .. 1 full; drives density of parts and of the chart
};

struct Song {
    std::string name;
    int bpm = 120;          // quarter notes per minute
    int cif = default_cif;  // ticks per quarter note
    int beats_per_bar = 4;  // quarter notes per bar
    int length_ticks = 0;   // the song ends here (a whole number of bars)
    std::vector<Voice> voices;
    std::vector<Note> notes;               // all parts, sorted by tick (the lead line included)
    std::vector<ChannelMessage> messages;  // sorted by tick; applied after the voices are set
    std::vector<Note>
        melody;  // the lead line alone: one note at a time, sorted, starts on the sixteenth grid
    std::vector<Section> sections;
    int preview_tick = 0;  // where the preview clip starts (the first chorus)

    int step() const { return cif / 4; }  // ticks per sixteenth note
    int bar_ticks() const { return beats_per_bar * cif; }
    int sixteenths() const { return length_ticks / step(); }
    double seconds_per_tick() const { return 60.0 / (static_cast<double>(cif) * bpm); }
    double seconds(int tick) const { return tick * seconds_per_tick(); }
    double length_seconds() const { return seconds(length_ticks); }
    // The section that holds `tick` (the last one past the end).
    const Section& section_at(int tick) const;
};

}  // namespace charting
