#pragma once
// Analysis of a song file with aubio: its tempo, where its beats fall and its onsets, read with
// libsndfile (Ogg, FLAC, WAV, MP3: whatever it reads).
//
// The game travels one tile per sixteenth note from the first tap, at a whole number of quarter
// notes a minute, with tile 0 at the song's first sample. A song's own grid rarely starts there, so
// the grid is fitted to the onsets (a whole tempo near the detected one, and where its lines fall),
// and the converted song starts with the silence that moves the grid's lines onto the tiles' times
// (less than one sixteenth). Onsets that still fall more than 15 ms from a line (the song drifts
// from a steady tempo) are not charted.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/charting/audio_renderer.h"

namespace importer {

struct SongAnalysis {
    charting::Audio audio;         // the song decoded, stereo interleaved at its own sample rate
    double bpm = 0;                // quarter notes per minute, as detected (not rounded)
    double confidence = 0;         // 0..1
    double beat_phase = 0;         // seconds from the song's start to its first beat, 0 <= phase < one beat
    std::vector<double> onsets;    // seconds, ascending
    std::vector<double> strength;  // the onset detector's value at each onset

    double seconds() const {
        return audio.sample_rate ? static_cast<double>(audio.frames()) / audio.sample_rate : 0;
    }
};

// Reads a song file as stereo (a mono song on both sides, more channels mixed down). Throws
// ImportError naming the file when it is no audio libsndfile reads.
charting::Audio read_song(const std::filesystem::path& file);

// Throws ImportError naming the file: not a song libsndfile reads, shorter than 10 seconds, silence,
// no onsets to chart.
// `progress`, when given, hears the share analysed so far (0..1) now and then.
SongAnalysis analyse_song(const std::filesystem::path& file,
                          const std::function<void(double)>& progress = {});
// The same for a song already decoded; `name` names it in errors.
SongAnalysis analyse_song(charting::Audio audio, const std::string& name,
                          const std::function<void(double)>& progress = {});

// The grid the level is laid on: a whole tempo, and where its sixteenth lines fall in the source.
struct SongGrid {
    int bpm = 120;       // the note track's tempo
    double origin = 0;   // seconds: the first sixteenth line in the source, 0 <= origin < tile
    double lead_in = 0;  // seconds of silence put before the song so that its lines fall on tiles
                         // (none when they fall within 8 ms of them already)
    double tile() const { return 15.0 / bpm; }  // seconds of one sixteenth
    // Song time (after the lead-in) of source time `t`.
    double song_time(double t) const { return t + lead_in; }
};

// The whole tempo next to the detected one and the origin under which the most onsets fall within
// `tolerance` of a sixteenth line (a millisecond's steps; the smaller total error breaks ties).
SongGrid fit_grid(const SongAnalysis& analysis, double tolerance = 0.015);

// One onset that lands on the grid.
struct GridOnset {
    int tile = 0;      // sixteenth from the converted song's start
    double onset = 0;  // seconds in the source
    double error = 0;  // seconds, onset - its line
    double strength = 0;
};

// The onsets within `tolerance` of a sixteenth line of `grid`, one per tile (the strongest).
std::vector<GridOnset> onsets_on_grid(const SongAnalysis& analysis, const SongGrid& grid,
                                      double tolerance = 0.015);

// Writes the song as Ogg Vorbis with `lead_in` seconds of silence before it; `progress` gets 0..1.
// Throws ImportError when the file cannot be written.
void write_song_ogg(const charting::Audio& audio, double lead_in, const std::filesystem::path& path,
                    double quality = 0.5, const std::function<void(double)>& progress = {});
// Writes `length` seconds from `start` (source seconds), faded in and out, as Ogg Vorbis.
void write_preview_ogg(const charting::Audio& audio, double start, double length,
                       const std::filesystem::path& path, double quality = 0.3);

// Whether the file is Ogg Vorbis (then a song that needs no lead-in is used as it is).
bool is_ogg_vorbis(const std::filesystem::path& path);

}  // namespace importer
