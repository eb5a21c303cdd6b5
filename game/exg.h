#pragma once
// The header of the note track read last, process-wide; every successful read overwrites it.
#include <string>
#include <vector>

struct exg {
    static inline int cif = 0;       // clock ticks per quarter note; 0 until a track is read
    static inline int delta = 0;     // second header value, kept as read
    static inline int bpm = 0;       // tempo, quarter notes per minute; 0 until a track is read
    static inline int acc = 0;       // fourth header value, kept as read
    static inline std::string path;  // unused, kept with the holder
    static inline std::vector<std::string> ListOfMidiFile;  // unused, kept with the holder
};
