#pragma once
// Analysis of a song file with aubio: its tempo, where its beats fall and its onsets.
#include <filesystem>
#include <vector>

#include "tools/charting/audio_renderer.h"

namespace importer {

struct SongAnalysis {
    charting::Audio audio;       // the song decoded, stereo interleaved at its own sample rate
    double bpm = 0;              // quarter notes per minute
    double confidence = 0;       // 0..1
    double beat_phase = 0;       // seconds from the song's start to its first beat, 0 <= phase < one beat
    std::vector<double> onsets;  // seconds, ascending
};

// Throws ImportError (see tools/import/import_error.h) naming the file: not a song libsndfile
// reads, shorter than 10 seconds, silence.
SongAnalysis analyse_song(const std::filesystem::path& file);

}  // namespace importer
