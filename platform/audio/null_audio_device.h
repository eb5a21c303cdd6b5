#pragma once
// A device without hardware: it mixes on the main thread as the engine clock advances, so headless runs
// and tests hear exactly what a sound card would have played, frame for frame.
#include <cstdint>
#include <vector>

#include "platform/audio/audio_device.h"

namespace platform {

class NullAudioDevice final : public AudioDevice {
public:
    explicit NullAudioDevice(int sample_rate = 44100);  // frames per second

    std::string_view name() const override { return "null"; }
    // Mixes round(all seconds advanced so far × rate) minus the frames already mixed, so steps of any
    // size never drift. Negative steps are ignored.
    void advance(double seconds) override;

    std::int64_t frames_mixed() const { return frames_mixed_; }

    // Keeps the mixed output (interleaved stereo) for inspection; off by default.
    void set_capture(bool on) { capture_ = on; }
    const std::vector<float>& captured() const { return captured_; }
    void clear_capture() { captured_.clear(); }

private:
    static constexpr int block_frames = 512;
    double seconds_ = 0;  // advanced so far
    std::int64_t frames_mixed_ = 0;
    bool capture_ = false;
    std::vector<float> captured_;
    std::vector<float> block_;
};

}  // namespace platform
