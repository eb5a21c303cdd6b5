#pragma once
// A song-like stereo 44.1 kHz Ogg/Vorbis file for the audio benchmarks: a chord that changes every
// half second, with a little noise, so the encoder has something to spend its bits on.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform::bench_audio {

constexpr int song_rate = 44100;

// Writes `seconds` of the song to `path`; false when the file cannot be written.
inline bool write_song(const std::filesystem::path& path, int seconds) {
    constexpr int rate = song_rate;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> block(2 * rate);
    std::uint32_t noise = 12345;
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < rate; ++i) {
            const double t = s + static_cast<double>(i) / rate;
            const double root = 220.0 * std::pow(2.0, ((s * 2 + i * 2 / rate) % 12) / 12.0);
            noise = noise * 1664525u + 1013904223u;
            const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
            const double left =
                0.3 * std::sin(2 * M_PI * root * t) + 0.2 * std::sin(2 * M_PI * root * 1.5 * t);
            const double right =
                0.3 * std::sin(2 * M_PI * root * 1.25 * t) + 0.2 * std::sin(2 * M_PI * root * 2 * t);
            block[2 * static_cast<std::size_t>(i)] = static_cast<float>(left + n);
            block[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(right + n);
        }
        sf_writef_float(f, block.data(), rate);
    }
    return sf_close(f) == 0;
}

}  // namespace platform::bench_audio
