#pragma once
// A device without hardware: it mixes on the main thread as the engine clock advances, so headless runs
// and tests hear exactly what a sound card would have played, frame for frame.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform {

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int sample_rate = 44100);  // frames per second

    // A clock of its own, like a sound card's: it runs `drift_ppm` parts per million faster than the
    // engine clock (slower when negative), keeps `latency_frames` frames between mixing and hearing,
    // and its played position reads up to `jitter_ms` off either way (uniformly, from a fixed seed).
    struct Clock {
        double drift_ppm = 0;
        double jitter_ms = 0;
        int latency_frames = 256;
        bool own() const { return drift_ppm != 0 || jitter_ms != 0; }
    };
    // The clock the settings ask for: MR_NULL_AUDIO_DRIFT_PPM and MR_NULL_AUDIO_JITTER_MS (numbers;
    // unset, empty or unreadable are 0).
    static Clock clock_from_environment();
    // Default: none, the device follows the engine clock exactly.
    void set_clock(const Clock& clock) { clock_ = clock; }
    const Clock& clock() const { return clock_; }
    bool own_clock() const override { return clock_.own(); }
    double played_frames() const override;
    double output_latency() const override {
        return clock_.own() ? static_cast<double>(clock_.latency_frames) / sample_rate() : 0;
    }

    std::string_view name() const override { return "null"; }
    // Mixes round(all seconds advanced so far × rate × the clock's drift) minus the frames already mixed, so
    // steps of any size never drift. Negative steps are ignored.
    void advance(double seconds) override;

    std::int64_t frames_mixed() const { return frames_mixed_; }

    // Keeps the mixed output (interleaved stereo) for inspection; off by default.
    void set_capture(bool on) { capture_ = on; }
    const std::vector<float>& captured() const { return captured_; }
    void clear_capture() { captured_.clear(); }

private:
    static constexpr int block_frames = 512;
    double seconds_ = 0;  // advanced so far, by the device's clock
    Clock clock_;
    mutable std::minstd_rand jitter_{20261226u};
    std::int64_t frames_mixed_ = 0;
    bool capture_ = false;
    std::vector<float> captured_;
    std::vector<float> block_;
};

}  // namespace platform
