#pragma once
// Small videos made for the tests with our encoder: picture i is a flat colour whose red channel
// tells its index (8 + 12 i), so a test can read back which picture is shown from any pixel;
// track 0 is a 440 Hz tone at half scale, track 1 an 880 Hz tone at a quarter.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/promo/video_encoder.h"

namespace video_testing {

struct TestVideo {
    int width = 64, height = 48, fps = 10, frames = 20;
    int tracks = 2;
};

inline std::uint8_t red_of(long index) { return static_cast<std::uint8_t>(8 + 12 * index); }
// The picture index a decoded red value stands for (the codec is lossy by a few levels).
inline long index_of_red(int red) { return std::lround((red - 8) / 12.0); }

inline std::vector<float> tone(double hz, float amplitude, double seconds, int rate) {
    std::vector<float> s(static_cast<std::size_t>(seconds * rate) * 2);
    for (std::size_t i = 0; i < s.size() / 2; ++i)
        s[2 * i] = s[2 * i + 1] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
    return s;
}

inline std::filesystem::path scratch_folder() {
    auto dir = std::filesystem::temp_directory_path() / ("mr_video_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes the video into the test's scratch folder (once per name) and gives its path.
inline std::string make_video(const std::string& name, const TestVideo& v = {}) {
    const auto path = scratch_folder() / name;
    if (std::filesystem::exists(path)) return path.string();
    promo::VideoSpec spec;
    spec.width = v.width;
    spec.height = v.height;
    spec.fps = v.fps;
    spec.frames = v.frames;
    spec.quality = 2;
    const double seconds = static_cast<double>(v.frames) / v.fps;
    std::vector<std::vector<float>> tracks;
    if (v.tracks > 0) tracks.push_back(tone(440, 0.5f, seconds, spec.sample_rate));
    if (v.tracks > 1) tracks.push_back(tone(880, 0.25f, seconds, spec.sample_rate));
    std::string error;
    const bool ok = promo::encode_video(
        path.string(), spec,
        [](int i, std::vector<std::uint8_t>& rgba) {
            for (std::size_t p = 0; p < rgba.size(); p += 4) {
                rgba[p] = red_of(i);
                rgba[p + 1] = 128;
                rgba[p + 2] = 60;
                rgba[p + 3] = 255;
            }
        },
        tracks, error);
    if (!ok) throw std::runtime_error(error);
    return path.string();
}

}  // namespace video_testing
