/*
 * Lets SDL's audio thread pull mixed samples and works out from that thread's timestamps which
 * frame is being heard. SdlAudioDevice::open() wires the mixer to the callback and only then
 * starts playback; from there the callback publishes its counts through atomics, which
 * played_frames() and stats() read without a lock. The destructor closes the device first, so its
 * closing log line reads final counts. open_audio_device() falls back to the null device when SDL
 * cannot open.
 */
#include "platform/audio/sdl_audio_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void mix_callback(void* state, Uint8* stream, int bytes) {
    auto& cb = *static_cast<SdlAudioDevice::Callback*>(state);
    const std::int64_t start = steady_ns();
    const std::int64_t previous = cb.started_ns.load(std::memory_order_relaxed);
    // SDL counts bytes, the mixer counts frames: 2048 bytes of stereo floats are 256 frames.
    const int frames = bytes / static_cast<int>(sizeof(float) * AudioMixer::channels);
    // Zero marks the first callback, which has no gap to judge. With 256 frames at 48 kHz a buffer
    // lasts 5.33 ms, so a gap above 10.67 ms counts as one underrun, however long it was.
    if (previous != 0 && static_cast<double>(start - previous) * 1e-9 > 2 * cb.buffer_seconds)
        cb.underruns.fetch_add(1, std::memory_order_relaxed);
    // Taken ahead of the mix so that it leaves out this block, whose size is stored separately in
    // frames_in_last.
    const std::int64_t before = cb.mixer->frames_mixed();
    cb.mixer->mix(reinterpret_cast<float*>(stream), frames);
    const std::int64_t busy = steady_ns() - start;
    cb.frames_before.store(before, std::memory_order_relaxed);
    cb.frames_in_last.store(frames, std::memory_order_relaxed);
    cb.busy_ns.fetch_add(busy, std::memory_order_relaxed);
    // A plain load and store is enough for the maximum because no other thread writes it.
    if (busy > cb.longest_ns.load(std::memory_order_relaxed))
        cb.longest_ns.store(busy, std::memory_order_relaxed);
    cb.callbacks.fetch_add(1, std::memory_order_relaxed);
    // last, with release: a reader that sees this start also sees the frames stored above
    cb.started_ns.store(start, std::memory_order_release);
}

}  // namespace

// Key is private, so only open() can build a device, although std::make_unique needs a public
// constructor. The audio subsystem must already be started: the destructor gives back that one
// start.
SdlAudioDevice::SdlAudioDevice(Key, int sample_rate, std::string driver)
    : AudioDevice(sample_rate), driver_(std::move(driver)) {}

SdlAudioDevice::OpenResult SdlAudioDevice::open(const Options& options) {
    if (!options.driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, options.driver.c_str());
    const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
    // The hint matters only while SDL starts its audio; resetting it keeps this choice from
    // reaching a later start.
    if (!options.driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    // No device object exists yet, so no destructor runs and the failed start is not matched by a
    // quit.
    if (init != 0) return {nullptr, std::string("SDL audio could not start: ") + SDL_GetError()};

    // the mixer must exist before the callback can run, so the device object comes first
    const char* driver = SDL_GetCurrentAudioDriver();
    auto device = std::make_unique<SdlAudioDevice>(Key{}, options.sample_rate, driver ? driver : "");
    SDL_AudioSpec want{};
    want.freq = device->sample_rate();
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::channels;
    want.samples = static_cast<Uint16>(std::clamp(options.buffer_frames, 64, max_buffer_frames));
    want.callback = mix_callback;
    // SDL keeps this raw pointer. The device lives on the heap, so the address still holds after
    // the unique_ptr is moved to the caller.
    want.userdata = &device->callback_;
    device->callback_.mixer = device->mixer_.get();
    device->mixer_->set_streams_on_worker(true);  // the callback must never wait for a file
    SDL_AudioSpec have{};
    // only the buffer's size may change: SDL converts if the hardware's format or rate differs, and
    // the mixer keeps its rate
    device->id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device->id_ == 0) {
        // The text is copied before the reset, because the destructor shuts the audio subsystem
        // down and may change SDL's last error.
        std::string error = std::string("SDL audio device could not open: ") + SDL_GetError();
        device.reset();
        return {nullptr, std::move(error)};
    }
    device->buffer_frames_ = have.samples > 0 ? have.samples : want.samples;
    // SDL opens devices paused, so this plain field is written before the callback can read it; it
    // has to stay ahead of the unpausing below.
    device->callback_.buffer_seconds = static_cast<double>(device->buffer_frames_) / device->sample_rate();
    SDL_PauseAudioDevice(device->id_, 0);
    return {std::move(device), {}};
}

SdlAudioDevice::~SdlAudioDevice() {
    if (id_ != 0) {
        SDL_CloseAudioDevice(id_);  // waits for a running callback to finish
        const Stats s = stats();
        char line[200];
        std::snprintf(line, sizeof line,
                      "audio: %lld underruns in %lld buffers of %d frames; the mix took %.3f ms a buffer on "
                      "average, %.3f ms at most",
                      static_cast<long long>(s.underruns), static_cast<long long>(s.callbacks),
                      buffer_frames_,
                      s.callbacks > 0 ? 1e3 * s.busy_seconds / static_cast<double>(s.callbacks) : 0.0,
                      1e3 * s.longest_seconds);
        Log::instance().info(line);
        if (const std::int64_t waits = mixer_->stream_waits(); waits > 0)
            Log::instance().info("audio: streamed songs waited " + std::to_string(waits) +
                                 " times for frames not decoded yet");
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The elapsed time is ignored because the callback sets the pace of mixing; the main thread only
// runs the mixer's update.
void SdlAudioDevice::advance(double) { mixer_->update(); }

double SdlAudioDevice::played_frames() const {
    const std::int64_t started = callback_.started_ns.load(std::memory_order_acquire);
    if (started == 0) return 0;
    const auto before = static_cast<double>(callback_.frames_before.load(std::memory_order_relaxed));
    const auto last = static_cast<double>(callback_.frames_in_last.load(std::memory_order_relaxed));
    // With 1024 frames mixed before the last callback, 256 in it, a 256-frame buffer and 2 ms gone
    // by at 48 kHz, the result is 1024 - 256 + 96 = 864, held between 768 and 1280. Just after the
    // first callback it is negative, starting from -256.
    const double since = static_cast<double>(steady_ns() - started) * 1e-9 * sample_rate();
    // the card plays one buffer, then the one just mixed; past both it would be starving
    return std::clamp(before - static_cast<double>(buffer_frames_) + since,
                      before - static_cast<double>(buffer_frames_), before + last);
}

// The counters are loaded one by one, so while the callback runs they may come from neighbouring
// callbacks; they agree once the device is closed.
SdlAudioDevice::Stats SdlAudioDevice::stats() const {
    Stats s;
    s.callbacks = callback_.callbacks.load(std::memory_order_relaxed);
    s.underruns = callback_.underruns.load(std::memory_order_relaxed);
    s.busy_seconds = static_cast<double>(callback_.busy_ns.load(std::memory_order_relaxed)) * 1e-9;
    s.longest_seconds = static_cast<double>(callback_.longest_ns.load(std::memory_order_relaxed)) * 1e-9;
    return s;
}

std::unique_ptr<AudioDevice> open_audio_device(bool prefer_sdl, int sample_rate) {
    if (prefer_sdl) {
        SdlAudioDevice::Options options;
        options.sample_rate = sample_rate;
        auto opened = SdlAudioDevice::open(options);
        if (opened.device) {
            Log::instance().info("audio: SDL device open (" + opened.device->driver() + ", " +
                                 std::to_string(sample_rate) + " Hz)");
            // The explicit move is needed: a member of a local is not moved on return by itself,
            // and a unique_ptr cannot be copied.
            return std::move(opened.device);
        }
        Log::instance().warning("audio: " + opened.error + "; falling back to the null audio device");
    }
    return std::make_unique<NullAudioDevice>(sample_rate);
}

}  // namespace platform
