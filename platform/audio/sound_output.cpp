#include "platform/audio/sound_output.h"

#include <algorithm>

#include "platform/base/log.h"

namespace platform {

bool open_sound_output(AudioSystem& audio, const SdlAudioDevice::Options& options) {
    SdlAudioDevice::Options asked = options;
    // short buffers keep the song close to what the player sees and hears
    asked.buffer_frames = std::clamp(asked.buffer_frames, 64, SdlAudioDevice::max_buffer_frames);
    auto opened = SdlAudioDevice::open(asked);
    if (!opened.device) {
        Log::instance().warning("audio: no sound output (" + opened.error + "); playing on the " +
                                std::string(audio.device().name()) + " audio device");
        return false;
    }
    Log::instance().info("audio: SDL device open (" + opened.device->driver() + ", " +
                         std::to_string(opened.device->sample_rate()) + " Hz, " +
                         std::to_string(opened.device->buffer_frames()) + " frames a buffer granted, " +
                         std::to_string(asked.buffer_frames) + " asked)");
    audio.use_device(std::move(opened.device));
    return true;
}

}  // namespace platform
