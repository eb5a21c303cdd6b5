#include "platform/audio/sdl_audio_device.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

void mix_callback(void* mixer, Uint8* stream, int bytes) {
    static_cast<AudioMixer*>(mixer)->mix(reinterpret_cast<float*>(stream),
                                         bytes / static_cast<int>(sizeof(float) * AudioMixer::channels));
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(Key, int sample_rate, std::string driver)
    : AudioDevice(sample_rate), driver_(std::move(driver)) {}

SdlAudioDevice::OpenResult SdlAudioDevice::open(const Options& options) {
    if (!options.driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, options.driver.c_str());
    const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!options.driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (init != 0) return {nullptr, std::string("SDL audio could not start: ") + SDL_GetError()};

    // the mixer must exist before the callback can run, so the device object comes first
    const char* driver = SDL_GetCurrentAudioDriver();
    auto device = std::make_unique<SdlAudioDevice>(Key{}, options.sample_rate, driver ? driver : "");
    SDL_AudioSpec want{};
    want.freq = device->sample_rate();
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::channels;
    want.samples = static_cast<Uint16>(std::clamp(options.buffer_frames, 64, 512));
    want.callback = mix_callback;
    want.userdata = device->mixer_.get();
    SDL_AudioSpec have{};
    // no changes allowed: SDL converts if the hardware differs, and the mixer keeps its rate
    device->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id_ == 0) {
        std::string error = std::string("SDL audio device could not open: ") + SDL_GetError();
        device.reset();
        return {nullptr, std::move(error)};
    }
    SDL_PauseAudioDevice(device->id_, 0);
    return {std::move(device), {}};
}

SdlAudioDevice::~SdlAudioDevice() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // waits for a running callback to finish
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::advance(double) { mixer_->update(); }

std::unique_ptr<AudioDevice> open_audio_device(bool prefer_sdl, int sample_rate) {
    if (prefer_sdl) {
        SdlAudioDevice::Options options;
        options.sample_rate = sample_rate;
        auto opened = SdlAudioDevice::open(options);
        if (opened.device) {
            Log::instance().info("audio: SDL device open (" + opened.device->driver() + ", " +
                                 std::to_string(sample_rate) + " Hz)");
            return std::move(opened.device);
        }
        Log::instance().warning("audio: " + opened.error + "; falling back to the null audio device");
    }
    return std::make_unique<NullAudioDevice>(sample_rate);
}

}  // namespace platform
