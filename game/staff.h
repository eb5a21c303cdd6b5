#pragma once
// One note of a level's note track, as the level controller keeps it in `_wayNotes`.
#include <string>

struct staff {
    int _startSamples = 0;  // start tick of the note (ticks of the track's clock)
    float start_time = 0;   // seconds from the song's start: ratio × start tick
    int note = 0;           // not filled by the reader; 0
    std::string noteStr;    // not filled by the reader; empty
    float duration = 0;     // seconds: ratio × (end tick − start tick)
    int velocity = 0;       // not filled by the reader; 0
    int channel = 0;        // not filled by the reader; 0

    friend bool operator==(const staff&, const staff&) = default;
};
