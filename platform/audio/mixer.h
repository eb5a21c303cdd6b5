#pragma once
// Our mixer: every playing voice summed into interleaved float stereo at the device rate.
//
// Two sides share it. The main thread owns it: players and listener settings post commands into a
// lock-free single-producer/single-consumer queue. The consumer (SDL's audio thread, or the main
// thread itself with the null device) calls mix(), which applies the commands, mixes, and publishes
// each voice's position and playing state through atomics. Neither side ever waits for the other,
// and mix() never allocates, frees or logs. A voice reads only a clip's sample buffer or a song's
// stream (see song_stream.h); buffers and streams a voice let go of stay alive on the main side until
// the consumer has applied the command that dropped them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/song_stream.h"
#include "platform/audio/spsc_queue.h"

namespace platform {

class AudioPlayer;

class AudioMixer {
public:
    static constexpr int channels = 2;         // output is always interleaved stereo
    static constexpr int max_voices = 256;     // players alive at once; more get no voice (and a warning)
    static constexpr float min_pitch = 1e-4f;  // at or below this a voice is silent and stands still

    explicit AudioMixer(int sample_rate);  // output frames per second, e.g. 44100 or 48000
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int sample_rate() const { return sample_rate_; }

    // Main thread. Listener-wide pause: all voices stand still and the output is silent; players keep
    // their playing state. Default off.
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // Main thread. Listener-wide volume, 0 to 1 (clamped), default 1.
    void set_volume(float volume);
    float volume() const { return volume_; }

    // Main thread, once per frame (the devices' advance() does it): posts commands that found the
    // queue full, frees sample buffers and streams the consumer no longer uses, and logs the problem
    // of a stream whose file broke (once).
    void update();

    // Main thread, before songs are streamed: true when the consumer is another thread (an audio
    // callback, which must never wait for a file), so a worker thread decodes the streams; false (the
    // default) when the main thread itself mixes, and the consumer decodes what it lacks.
    void set_streams_on_worker(bool on) { streams_on_worker_ = on; }
    bool streams_on_worker() const { return streams_on_worker_; }
    // Main thread: a stream of `file` for a player, decoded as set above.
    std::shared_ptr<SongStream> open_stream(const ClipFile& file);
    // Times a streamed voice found its frames not decoded yet and waited (any thread).
    std::int64_t stream_waits() const { return stream_waits_.load(std::memory_order_relaxed); }
    // Main thread: some commands still wait for room in the queue (more than it holds between mixes).
    bool backlogged() const { return !overflow_.empty(); }

    // Consumer side: writes `frames` interleaved stereo frames to `out`, clamped to [-1, 1].
    void mix(float* out, int frames);

    int voice_count() const { return max_voices - static_cast<int>(free_voices_.size()); }  // main thread

    // Output frames mixed so far, as of the end of the last mix (any thread).
    std::int64_t frames_mixed() const { return published_frames_.load(std::memory_order_acquire); }

    // One voice as the last mix left it, all values from the same mix (main thread).
    struct VoiceStamp {
        bool playing = false;  // and sounding: not under the listener's pause
        double position = 0;   // clip frames at the end of the mix
        double step = 1;       // clip frames per output frame
        // where the voice's current stretch of steady play began: the output frame and the clip frame
        std::int64_t stretch_frame = 0;
        double stretch_position = 0;
        std::int64_t frames_mixed = 0;  // output frames mixed so far, this mix included
    };
    VoiceStamp stamp(int voice) const;

private:
    friend class AudioPlayer;

    struct Command {
        enum class Kind : std::uint8_t {
            add,
            remove,
            clip,
            play,
            pause,
            stop,
            seek,
            pitch,
            volume,
            mute,
            loop,
            listener_pause,
            listener_volume
        };
        Kind kind;
        int voice = -1;
        double value = 0;                     // seek: clip frames; pitch, volume: the value; flags: 0 or 1
        const AudioBuffer* buffer = nullptr;  // clip: the samples to play, kept alive by the player
        SongStream* stream = nullptr;         // clip: or the stream to play, kept alive by the player
        std::uint64_t seq = 0;
    };

    // Consumer-side state of one voice.
    struct Voice {
        bool active = false;
        bool restretch = true;  // play, position or speed changed: a new stretch starts at the next mix
        std::int64_t stretch_frame = 0;
        double stretch_position = 0;
        const AudioBuffer* buffer = nullptr;
        SongStream* stream = nullptr;
        double position = 0;  // clip frames
        bool playing = false;
        double pitch = 1;
        float volume = 1;
        bool mute = false;
        bool loop = false;
    };

    // Written by the consumer after each mix, read by the main thread.
    struct Published {
        std::atomic<double> position{0};  // clip frames
        std::atomic<bool> playing{false};
        std::atomic<double> step{1};
        std::atomic<std::int64_t> stretch_frame{0};
        std::atomic<double> stretch_position{0};
    };
    static_assert(std::atomic<double>::is_always_lock_free);

    // Main-thread side, used by AudioPlayer. post() returns the command's sequence number; once
    // applied_seq() has reached it, the published values reflect that command.
    int add_voice();  // -1 when all voices are taken
    std::uint64_t remove_voice(int voice);
    std::uint64_t post(Command command);
    void retire(std::shared_ptr<const void> held, std::uint64_t seq);  // a buffer or a stream
    std::uint64_t applied_seq() const { return applied_seq_.load(std::memory_order_acquire); }
    double published_position(int voice) const {
        return published_[voice].position.load(std::memory_order_relaxed);
    }
    bool published_playing(int voice) const {
        return published_[voice].playing.load(std::memory_order_relaxed);
    }

    // Consumer side.
    void apply(const Command& c);
    void render(Voice& v, float* out, int frames) const;
    template <typename Sample>
    void render(Voice& v, const Sample* x, float* out, int frames) const;
    void render_stream(Voice& v, float* out, int frames);

    const int sample_rate_;

    // main thread
    bool paused_ = false;
    float volume_ = 1;
    std::uint64_t next_seq_ = 0;
    std::vector<int> free_voices_;
    std::vector<Command> overflow_;  // commands that found the queue full, in order
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const void>>> retired_;
    bool streams_on_worker_ = false;
    std::unique_ptr<StreamWorker> stream_worker_;     // made for the first stream it decodes
    std::vector<std::weak_ptr<SongStream>> streams_;  // watched for problems to log

    // shared
    SpscQueue<Command, 1024> queue_;
    std::atomic<std::uint64_t> applied_seq_{0};
    std::array<Published, max_voices> published_;
    std::atomic<std::int64_t> published_frames_{0};
    std::atomic<bool> published_paused_{false};  // the listener's pause, as the last mix applied it
    // odd while a mix publishes: a reader that saw it change reads again (a sequence lock that never
    // makes the audio thread wait)
    std::atomic<std::uint32_t> publish_version_{0};
    std::atomic<std::int64_t> stream_waits_{0};

    // consumer
    std::array<Voice, max_voices> voices_;
    bool mix_paused_ = false;
    float mix_volume_ = 1;
    bool listener_paused_before_ = false;  // mix_paused_ at the previous mix
    std::int64_t mixed_frames_ = 0;
};

}  // namespace platform
