#pragma once
// The engine's audio: one output device per engine (the null device unless the program opens a real
// one), advanced every frame by the real frame time, so songs keep playing at their own speed
// whatever the game's time scale. The listener's pause and volume apply to every source.
#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/engine.h"

namespace platform {

class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(Engine&) : device_(std::make_unique<NullAudioDevice>()) {}

    // Sources made after this call play on `device`; call it before the first scene opens.
    void use_device(std::unique_ptr<AudioDevice> device) { device_ = std::move(device); }
    AudioDevice& device() { return *device_; }
    const std::shared_ptr<AudioMixer>& mixer() const { return device_->mixer(); }

    // The global listener: pausing holds every source where it is.
    void set_listener_paused(bool paused) { device_->mixer()->set_paused(paused); }
    bool listener_paused() const { return device_->mixer()->paused(); }
    void set_listener_volume(float volume) { device_->mixer()->set_volume(volume); }  // 0 to 1
    float listener_volume() const { return device_->mixer()->volume(); }

    void frame(float, float unscaled_dt) override { device_->advance(unscaled_dt); }

private:
    std::unique_ptr<AudioDevice> device_;
};

}  // namespace platform
