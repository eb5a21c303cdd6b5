#pragma once
// The program's sound output: SDL2's audio device when there is one, else the null device the
// engine starts with. Call before the first scene opens (sources made earlier keep the old device).
#include "platform/audio/audio_system.h"
#include "platform/audio/sdl_audio_device.h"

namespace platform {

// Opens SDL's audio device with `options` (buffers clamped to at most 256 frames; the size granted is logged)
// and makes it the audio system's device. Without a sound card (or when the driver cannot open) the audio
// system keeps its device and one warning goes to the log with SDL's reason. True when a real device is in
// use.
bool open_sound_output(AudioSystem& audio, const SdlAudioDevice::Options& options = {});

// The two halves of open_sound_output, so the device can open on another thread while the program
// starts (a driver may take a tenth of a second to find there is no card): SDL's device opened
// with `options`, buffers clamped (any thread, once SDL's video is up) ...
SdlAudioDevice::OpenResult open_sound_device(const SdlAudioDevice::Options& options = {});
// ... and what it opened made the audio system's device, logged as open_sound_output does (the
// main thread, before the sources that should play on it are made).
bool use_sound_output(AudioSystem& audio, SdlAudioDevice::OpenResult opened,
                      const SdlAudioDevice::Options& options = {});

}  // namespace platform
