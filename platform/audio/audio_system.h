#pragma once
// The engine's audio: one output device per engine (the null device unless the program opens a real
// one), advanced every frame by the real frame time, so songs keep playing at their own speed
// whatever the game's time scale. The listener's pause and volume apply to every source.
//
// Its clip decoder decodes in the background when the engine runs on a real clock; on the simulated
// clock it stays synchronous, so that tests and headless runs repeat frame for frame (a background
// decode would be done after a number of frames that depends on the machine).
#include <memory>

#include "platform/audio/audio_device.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/null_audio_device.h"
#include "platform/core/engine.h"

namespace platform {

class AudioSystem final : public EngineSystem {
public:
    // The null device takes the clock the settings give it (see NullAudioDevice::clock_from_environment).
    explicit AudioSystem(Engine& engine)
        : engine_(engine),
          device_(std::make_unique<NullAudioDevice>()),
          decoder_(std::make_unique<ClipDecoder>(engine.sim_clock() ? ClipDecoder::Mode::synchronous
                                                                    : ClipDecoder::Mode::background)) {
        static_cast<NullAudioDevice&>(*device_).set_clock(NullAudioDevice::clock_from_environment());
    }

    // Sources made after this call play on `device`; call it before the first scene opens.
    void use_device(std::unique_ptr<AudioDevice> device) { device_ = std::move(device); }
    AudioDevice& device() { return *device_; }
    const std::shared_ptr<AudioMixer>& mixer() const { return device_->mixer(); }

    // The global listener: pausing holds every source where it is.
    void set_listener_paused(bool paused) { device_->mixer()->set_paused(paused); }
    bool listener_paused() const { return device_->mixer()->paused(); }
    void set_listener_volume(float volume) { device_->mixer()->set_volume(volume); }  // 0 to 1
    float listener_volume() const { return device_->mixer()->volume(); }

    // Decodes clips ahead of their use (see clip_decoder.h); its mode can be changed at any time.
    ClipDecoder& decoder() { return *decoder_; }
    // Replaces the decoder (tests hold its worker); decodes the old one had not started are left to
    // the players that take them.
    void use_decoder(std::unique_ptr<ClipDecoder> decoder) { decoder_ = std::move(decoder); }

    // A null device given a clock of its own stands for a sound card, which has played this frame's
    // sound by the time the frame's updates read it: it mixes before them. Otherwise the device mixes
    // after them, as it always has.
    void before_update() override {
        auto* null = dynamic_cast<NullAudioDevice*>(device_.get());
        mixed_early_ = null && null->own_clock();
        if (mixed_early_) device_->advance(engine_.time().unscaled_delta_time);
    }
    void frame(float, float unscaled_dt) override {
        device_->advance(mixed_early_ ? 0 : unscaled_dt);  // the frame's commands, in any case
        decoder_->update();
    }

private:
    Engine& engine_;
    bool mixed_early_ = false;
    std::unique_ptr<AudioDevice> device_;
    std::unique_ptr<ClipDecoder> decoder_;
};

}  // namespace platform
