/*
 * Turns elapsed engine time into an exact count of mixed frames on the calling thread, with no
 * hardware involved. advance() adds up the seconds and mixes in blocks until the frame count
 * matches them, and played_frames() derives the heard position from that same count, shifted only
 * when the clock is its own.
 */
#include "platform/audio/null_audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

NullAudioDevice::NullAudioDevice(int sample_rate)
    : AudioDevice(sample_rate), block_(static_cast<std::size_t>(block_frames) * AudioMixer::channels) {}

void NullAudioDevice::advance(double seconds) {
    // everything asked for so far applies before the first frame, however many commands it took
    do {
        mixer_->update();
        mixer_->mix(block_.data(), 0);
    } while (mixer_->backlogged());
    if (seconds > 0) seconds_ += seconds * (1 + clock_.drift_ppm * 1e-6);
    // The target comes from the running total, not from this step, so fractions of a frame carry
    // over: at 44100 Hz, ten steps of 0.001 s end at 441 frames, not ten times 44.
    const auto target = std::llround(seconds_ * sample_rate());
    while (frames_mixed_ < target) {
        const int n = static_cast<int>(std::min<std::int64_t>(block_frames, target - frames_mixed_));
        mixer_->mix(block_.data(), n);
        if (capture_)
            captured_.insert(captured_.end(), block_.begin(), block_.begin() + n * AudioMixer::channels);
        frames_mixed_ += n;
    }
    mixer_->update();
}

namespace {
double number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && std::isfinite(value) ? value : 0;
}
}  // namespace

NullAudioDevice::Clock NullAudioDevice::clock_from_environment() {
    Clock clock;
    clock.drift_ppm = number_from_environment("MR_NULL_AUDIO_DRIFT_PPM");
    // The sign is dropped because played_frames() uses the value as half the width of a range,
    // whose lower bound must not exceed its upper.
    clock.jitter_ms = std::fabs(number_from_environment("MR_NULL_AUDIO_JITTER_MS"));
    return clock;
}

double NullAudioDevice::played_frames() const {
    if (!clock_.own()) return static_cast<double>(frames_mixed_);
    // Negative until the latency has been mixed: with 256 frames of latency and nothing mixed yet,
    // this is -256.
    double played = static_cast<double>(frames_mixed_ - clock_.latency_frames);
    if (clock_.jitter_ms > 0) {
        // Each call draws afresh, so the position may step backwards between two calls.
        std::uniform_real_distribution<double> off(-clock_.jitter_ms, clock_.jitter_ms);
        played += off(jitter_) * 1e-3 * sample_rate();
    }
    return played;
}

}  // namespace platform
