#pragma once
// Writes a video file with FFmpeg's own encoders: MPEG-4 pictures and AAC sound in an MP4
// container. Everything that could vary between runs is pinned (one thread per encoder, fixed
// quantizer, FFmpeg's bit-exact flags, no dates or versions in the file), so the same pictures and
// samples give the same bytes every time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace promo {

struct VideoSpec {
    int width = 480;   // pixels, even
    int height = 270;  // pixels, even
    int fps = 30;      // pictures per second
    int frames = 120;  // pictures in the file
    int quality = 4;   // MPEG-4 quantizer, 2 (finest) to 31
    int sample_rate = 44100;
    int audio_kbps = 96;  // per track
};

// Fills `rgba` (width × height × 4 bytes, rows from the top, already sized) with picture `index`.
using PictureSource = std::function<void(int index, std::vector<std::uint8_t>& rgba)>;

// Encodes `spec.frames` pictures from `pictures` and one audio track per entry of `tracks`
// (interleaved stereo at spec.sample_rate; a track shorter than the pictures is padded with
// silence, a longer one cut). False with `error` set when the file cannot be written.
bool encode_video(const std::string& path, const VideoSpec& spec, const PictureSource& pictures,
                  const std::vector<std::vector<float>>& tracks, std::string& error);

}  // namespace promo
