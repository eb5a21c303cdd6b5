#pragma once
// Where the mixer's output goes. A device owns its mixer (shared with the players made on it) and
// sets the pace at which it is mixed.
#include <memory>
#include <string_view>

#include "platform/audio/mixer.h"

namespace platform {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    virtual std::string_view name() const = 0;  // "null" or "sdl"
    // Main thread, once per frame with the engine clock's step in seconds. The null device mixes that
    // much; a real one only runs the mixer's main-thread upkeep, since the hardware sets its pace.
    virtual void advance(double seconds) = 0;

    // Main thread: the output frames the listener has heard by now, an estimate between the frames
    // mixed so far minus the output latency and the frames mixed. A device that follows the engine
    // clock hears what it mixes at once.
    virtual double played_frames() const { return static_cast<double>(mixer_->frames_mixed()); }
    // True when the device plays at its own pace (a sound card, or a null device given a clock that
    // drifts and jitters), so the game keeps time by what it hears; false when it follows the engine.
    virtual bool own_clock() const { return false; }
    // Seconds from mixing to hearing, as far as the device can tell.
    virtual double output_latency() const { return 0; }

    int sample_rate() const { return mixer_->sample_rate(); }  // output frames per second
    const std::shared_ptr<AudioMixer>& mixer() const { return mixer_; }

protected:
    explicit AudioDevice(int sample_rate) : mixer_(std::make_shared<AudioMixer>(sample_rate)) {}
    std::shared_ptr<AudioMixer> mixer_;
};

// SDL2's output device when `prefer_sdl` and one can be opened; otherwise the null device, after one
// warning in the log "... falling back to the null audio device" with SDL's reason. `sample_rate` in
// frames per second, default 44100.
std::unique_ptr<AudioDevice> open_audio_device(bool prefer_sdl, int sample_rate = 44100);

}  // namespace platform
