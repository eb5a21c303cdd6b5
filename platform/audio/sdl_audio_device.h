#pragma once
// SDL2's audio output: float stereo at 48 kHz, mixed on SDL's audio thread in small blocks (256
// frames asked for, 5.3 ms; the size SDL grants is read back and logged). The callback only mixes and
// notes its times in atomics: it never locks, allocates, logs or touches a file. A callback that comes
// more than two buffers after the previous one means the sound card ran dry: an underrun, counted
// and logged when the device closes.
#include <atomic>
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
        int sample_rate = 48000;  // frames per second
        int buffer_frames = 256;  // frames per callback asked for, 64 to max_buffer_frames
        std::string
            driver;  // an SDL audio driver by name ("dummy" runs without hardware); empty: SDL's choice
    };
    static constexpr int max_buffer_frames = 256;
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
    int buffer_frames() const { return buffer_frames_; }  // as granted

    // The frame being heard: the frames mixed before the last callback, minus the buffer the card
    // still plays before the one just mixed, plus the time since that callback.
    double played_frames() const override;
    bool own_clock() const override { return true; }
    double output_latency() const override { return static_cast<double>(buffer_frames_) / sample_rate(); }

    struct Stats {
        std::int64_t callbacks = 0;
        std::int64_t underruns = 0;
        double busy_seconds = 0;     // spent in the callback, all of them
        double longest_seconds = 0;  // the longest callback
    };
    Stats stats() const;

    // What the callback shares with the main thread, written by the audio thread only.
    struct Callback {
        AudioMixer* mixer = nullptr;
        double buffer_seconds = 0;
        std::atomic<std::int64_t> callbacks{0};
        std::atomic<std::int64_t> underruns{0};
        std::atomic<std::int64_t> started_ns{0};      // steady clock at the last callback's start
        std::atomic<std::int64_t> frames_before{0};   // mixed before it
        std::atomic<std::int64_t> frames_in_last{0};  // mixed by it
        std::atomic<std::int64_t> busy_ns{0};
        std::atomic<std::int64_t> longest_ns{0};
    };

private:
    std::uint32_t id_ = 0;
    std::string driver_;
    int buffer_frames_ = 0;
    Callback callback_;
};

}  // namespace platform
