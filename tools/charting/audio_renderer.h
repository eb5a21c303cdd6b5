#pragma once
// Renders a song offline with FluidSynth and a General MIDI soundfont, and writes Ogg/Vorbis with
// libsndfile. Rendering runs from sample 0 and applies each note at the sample its tick falls on
// (rounded to the nearest sample), so the audio keeps time with the note track and the ground map.
// The synthesizer computes sound in blocks of 64 samples and starts a note at the next block, so a
// note sounds at most 63 samples (1.4 ms at 44.1 kHz) after its exact sample; nothing drifts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "tools/charting/song.h"

namespace charting {

inline constexpr const char* default_soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct Audio {
    int sample_rate = 44100;
    std::vector<float> samples;  // stereo, interleaved left/right

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};

struct RenderOptions {
    std::filesystem::path soundfont = default_soundfont;
    int sample_rate = 44100;
    float gain = 0.4f;                              // the synthesizer's master gain
    std::function<void(double fraction)> progress;  // called as the rendering goes, 0..1
};

// The sample frame on which `tick` falls, rounded to the nearest frame.
std::int64_t tick_to_frame(std::int64_t tick, int bpm, int cif, int sample_rate);

// The whole song, exactly as long as `song.length_ticks`. Throws std::runtime_error when the
// synthesizer or the soundfont cannot be set up.
Audio render_song(const Song& song, const RenderOptions& options = {});

// Scales the audio so that its loudest sample has magnitude `peak`; silence stays as it is.
void normalize(Audio& audio, float peak);

// `frames` frames from `first` (clipped to the audio), faded in and out linearly over the given seconds.
Audio excerpt(const Audio& audio, std::int64_t first, std::int64_t frames, double fade_in, double fade_out);

// Writes Ogg/Vorbis at `quality` (0 smallest .. 1 best). The stream's serial number, which the
// encoder would draw from the clock, is fixed, so the same audio gives the same file every time.
// Throws std::runtime_error when the file cannot be written. `progress`, when given, hears the share
// written so far (0..1) now and then; encoding is the slow part of writing a long song.
void write_ogg(const Audio& audio, const std::filesystem::path& path, double quality,
               const std::function<void(double)>& progress = {});

}  // namespace charting
