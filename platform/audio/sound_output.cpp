/*
 * Opens SDL's output and hands it to the audio system in two steps joined only by the OpenResult.
 * The first step never touches the audio system; the second installs the device or keeps the
 * current one, and logs which.
 */
#include "platform/audio/sound_output.h"

#include <algorithm>

#include "platform/base/log.h"

namespace platform {

SdlAudioDevice::OpenResult open_sound_device(const SdlAudioDevice::Options& options) {
    SdlAudioDevice::Options asked = options;
    // short buffers keep the song close to what the player sees and hears
    asked.buffer_frames = std::clamp(asked.buffer_frames, 64, SdlAudioDevice::max_buffer_frames);
    return SdlAudioDevice::open(asked);
}

bool use_sound_output(AudioSystem& audio, SdlAudioDevice::OpenResult opened, const SdlAudioDevice::Options& options) {
    if (!opened.device) {
        Log::instance().warning("audio: no sound output (" + opened.error + "); playing on the " +
                                std::string(audio.device().name()) + " audio device");
        return false;
    }
    // Clamped again because `options` still holds the caller's raw number: a request for 1024 is
    // logged as 256, the size SDL was really asked for. Both steps therefore need the same
    // options.
    const int asked = std::clamp(options.buffer_frames, 64, SdlAudioDevice::max_buffer_frames);
    Log::instance().info("audio: SDL device open (" + opened.device->driver() + ", " +
                         std::to_string(opened.device->sample_rate()) + " Hz, " +
                         std::to_string(opened.device->buffer_frames()) + " frames a buffer granted, " +
                         std::to_string(asked) + " asked)");
    // Comes after the log line, which still reads the device that this move empties.
    audio.use_device(std::move(opened.device));
    return true;
}

bool open_sound_output(AudioSystem& audio, const SdlAudioDevice::Options& options) {
    return use_sound_output(audio, open_sound_device(options), options);
}

}  // namespace platform
