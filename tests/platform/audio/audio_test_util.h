#pragma once
// Small generated clips for the audio tests.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform::test {

// value(frame, channel) for every sample of a clip `frames` long.
inline std::shared_ptr<const AudioClip> make_clip(int rate, int channels, int frames,
                                                  const std::function<float(int, int)>& value) {
    std::vector<float> s(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[static_cast<std::size_t>(i) * channels + c] = value(i, c);
    return AudioClip::from_samples("generated", channels, rate, std::move(s)).clip;
}

inline std::shared_ptr<const AudioClip> constant_clip(int rate, int channels, double seconds, float value) {
    return make_clip(rate, channels, static_cast<int>(std::lround(seconds * rate)),
                     [=](int, int) { return value; });
}

// Every sample different, channels apart: shows copies, swaps and skips.
inline float pattern(int frame, int channel) {
    return static_cast<float>((frame * 7 + channel * 13) % 211) / 211.0f - 0.5f;
}

}  // namespace platform::test
