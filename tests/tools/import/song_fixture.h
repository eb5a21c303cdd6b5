#pragma once
// Songs with known note times for the audio import's tests: short songs rendered by our own
// synthesizer (a piano line, a drum kit with bass, a stretch of a composed level), written as WAV,
// FLAC, MP3 or Ogg, with silence before them so that their grid does not start on the file's first sample.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/charting/audio_renderer.h"
#include "tools/charting/composer.h"
#include "tools/charting/level_style.h"
#include "tools/charting/song.h"

namespace song_testing {

struct RenderedSong {
    charting::Song song;
    double silence = 0;          // seconds before the song's tick 0
    std::vector<double> onsets;  // seconds in the file of every distinct note start
};

inline charting::Song bare_song(int bpm, int bars) {
    charting::Song s;
    s.name = "test";
    s.bpm = bpm;
    s.length_ticks = bars * s.bar_ticks();
    s.sections = {{charting::SectionKind::verse, 0, bars, 0.6f}};
    return s;
}

// A piano line on the sixteenth grid: gaps of 2 to 6 sixteenths in a fixed order, keys moving,
// notes on the beat played louder.
inline charting::Song piano_line(int bpm, int bars) {
    charting::Song s = bare_song(bpm, bars);
    s.voices = {charting::Voice{0, 0, 120, 64, 10, 0}};
    const int gaps[] = {2, 2, 4, 3, 3, 2, 6, 2, 4, 4, 2, 2, 2, 6, 3, 5};
    const int keys[] = {60, 64, 67, 72, 69, 65, 62, 67, 71, 74, 72, 67, 64, 60, 55, 59};
    int tick = 0;
    for (int i = 0; tick < s.length_ticks - s.cif; ++i) {
        const int gap = gaps[i % 16] * s.step();
        s.notes.push_back({tick, gap, keys[i % 16], tick % s.cif == 0 ? 120 : 84, 0});
        tick += gap;
    }
    s.melody = s.notes;
    return s;
}

// A drum kit (kick, snare, closed hat) with a bass on the beats.
inline charting::Song drums_and_bass(int bpm, int bars) {
    charting::Song s = bare_song(bpm, bars);
    s.voices = {charting::Voice{1, 33, 110, 64, 10, 0}};
    const std::string kick = "x.....x.x.......", snare = "....x.......x..x", hat = "x.x.x.x.x.x.x.x.";
    for (int bar = 0; bar < bars; ++bar)
        for (int k = 0; k < 16; ++k) {
            const int tick = bar * s.bar_ticks() + k * s.step();
            if (kick[static_cast<std::size_t>(k)] == 'x') s.notes.push_back({tick, s.step(), 36, 115, 9});
            if (snare[static_cast<std::size_t>(k)] == 'x') s.notes.push_back({tick, s.step(), 38, 105, 9});
            if (hat[static_cast<std::size_t>(k)] == 'x') s.notes.push_back({tick, s.step(), 42, 70, 9});
            if (k % 4 == 0) s.notes.push_back({tick, 3 * s.step(), k == 8 ? 43 : 36, 100, 1});
        }
    std::stable_sort(s.notes.begin(), s.notes.end(),
                     [](const charting::Note& a, const charting::Note& b) { return a.tick < b.tick; });
    return s;
}

// The first `bars` bars of a shipped level's composed song, every part.
inline charting::Song composed(const std::string& level, int bars) {
    charting::Song s = charting::compose(*charting::find_level(level));
    s.length_ticks = std::min(s.length_ticks, bars * s.bar_ticks());
    std::erase_if(s.notes, [&](const charting::Note& n) { return n.tick >= s.length_ticks; });
    std::erase_if(s.melody, [&](const charting::Note& n) { return n.tick >= s.length_ticks; });
    for (auto& n : s.notes) n.length = std::min(n.length, s.length_ticks - n.tick);
    return s;
}

inline RenderedSong render(const charting::Song& song, double silence) {
    RenderedSong r{song, silence, {}};
    std::set<int> ticks;
    for (const auto& n : song.notes) ticks.insert(n.tick);
    for (int t : ticks) r.onsets.push_back(silence + song.seconds(t));
    return r;
}

// The song's audio with its silence before it, normalised as the shipped songs are.
inline charting::Audio audio_of(const RenderedSong& r) {
    charting::Audio audio = charting::render_song(r.song);
    charting::normalize(audio, 0.89f);
    audio.samples.insert(audio.samples.begin(),
                         static_cast<std::size_t>(std::llround(r.silence * audio.sample_rate)) * 2, 0.0f);
    return audio;
}

// Writes stereo audio as WAV or FLAC (16-bit), MP3 (libsndfile's LAME encoder) by the file's
// extension, or Ogg Vorbis.
inline void write_audio(const charting::Audio& audio, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const std::string ext = file.extension().string();
    if (ext == ".ogg") return charting::write_ogg(audio, file, 0.4);
    SF_INFO info{};
    info.samplerate = audio.sample_rate;
    info.channels = 2;
    info.format = ext == ".flac"  ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                  : ext == ".mp3" ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III
                                  : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + file.string());
    sf_writef_float(f, audio.samples.data(), audio.frames());
    sf_close(f);
}

// Onsets found within `window` seconds of a true one, one to one: the F-measure.
inline double f_measure(const std::vector<double>& truth, const std::vector<double>& found,
                        double window = 0.05) {
    std::vector<bool> used(found.size(), false);
    int hits = 0;
    for (double t : truth) {
        int best = -1;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (!used[i] && std::abs(found[i] - t) <= window &&
                (best < 0 || std::abs(found[i] - t) < std::abs(found[static_cast<std::size_t>(best)] - t)))
                best = static_cast<int>(i);
        if (best >= 0) used[static_cast<std::size_t>(best)] = true, ++hits;
    }
    if (hits == 0) return 0;
    const double precision = static_cast<double>(hits) / static_cast<double>(found.size());
    const double recall = static_cast<double>(hits) / static_cast<double>(truth.size());
    return 2 * precision * recall / (precision + recall);
}

// Seconds from `t` to the nearest of `truth`.
inline double distance_to_nearest(const std::vector<double>& truth, double t) {
    double best = 1e9;
    for (double x : truth) best = std::min(best, std::abs(x - t));
    return best;
}

}  // namespace song_testing
