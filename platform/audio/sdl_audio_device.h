#pragma once
// SDL2's audio output: float stereo, mixed on SDL's audio thread in blocks of at most 512 frames.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

namespace platform {

class SdlAudioDevice final : public AudioDevice {
    struct Key {
        explicit Key() = default;
    };

public:
    struct Options {
        int sample_rate = 44100;  // frames per second
        int buffer_frames = 512;  // frames per callback, at most 512
        std::string
            driver;  // an SDL audio driver by name ("dummy" runs without hardware); empty: SDL's choice
    };
    struct OpenResult {
        std::unique_ptr<SdlAudioDevice> device;
        std::string error;  // SDL's reason when `device` is null
    };

    // Opens the default output device and starts it. Fails cleanly (no device, error set) when there is
    // no sound card or SDL cannot start its audio.
    static OpenResult open(const Options& options);
    static OpenResult open() { return open(Options{}); }
    SdlAudioDevice(Key, int sample_rate, std::string driver);
    ~SdlAudioDevice() override;  // stops the callback before the mixer can go

    std::string_view name() const override { return "sdl"; }
    void advance(double seconds) override;
    const std::string& driver() const { return driver_; }

private:
    std::uint32_t id_ = 0;
    std::string driver_;
};

}  // namespace platform
