#pragma once
// Audio clips. A clip made in memory (load, decode, from_samples) holds its float samples for its whole
// life. A clip opened from a file (open) reads only the file's header at once and decodes its samples
// on demand: the players that play it hold the decoded samples, the clip only watches them, so they
// are freed when the last player lets go and decoded again when the clip is next played. Such a clip
// can also be decoded ahead of time on a worker thread (prefetch(), see clip_decoder.h). A clip opened
// to be streamed (open_as(path, Playback::streamed), the songs) is never decoded whole for its
// players: each player streams it from the file as it plays (see song_stream.h); acquire() still
// gives its whole decode to whoever asks for one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip;
class ClipDecoder;
class ClipPrefetch;
class DecodeJob;

// Result of loading a clip: either `clip` or a readable `error` naming the source and the reason.
struct AudioClipResult {
    std::shared_ptr<const AudioClip> clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

// Decoded samples, interleaved, immutable once made; shared by the players of a clip and, through
// them, the mixer. Clips made in memory keep float samples; opened clips keep 16-bit ones, half the
// memory (their rounding noise lies about 96 dB under full scale, far below Vorbis' own).
class AudioBuffer {
public:
    enum class Format : std::uint8_t { f32, s16 };
    static constexpr float s16_scale = 1.0f / 32767.0f;  // a 16-bit sample times this is in [-1, 1]

    // `samples` interleaved, a multiple of `channels` (1 or 2); `sample_rate` in frames per second.
    AudioBuffer(int channels, int sample_rate, std::vector<float> samples);
    AudioBuffer(int channels, int sample_rate, std::vector<std::int16_t> samples);

    Format format() const { return format_; }
    int channels() const { return channels_; }
    int sample_rate() const { return sample_rate_; }
    std::int64_t frames() const { return frames_; }
    std::size_t bytes() const { return f32_.size() * sizeof(float) + s16_.size() * sizeof(std::int16_t); }
    // Frame `frame`, channel `channel` as a float, whatever the format.
    float sample(std::int64_t frame, int channel) const {
        const auto i = static_cast<std::size_t>(frame * channels_ + channel);
        return format_ == Format::f32 ? f32_[i] : static_cast<float>(s16_[i]) * s16_scale;
    }
    const std::vector<float>& f32() const { return f32_; }         // empty unless format() is f32
    const std::vector<std::int16_t>& s16() const { return s16_; }  // empty unless format() is s16

private:
    Format format_;
    int channels_;
    int sample_rate_;
    std::int64_t frames_;
    std::vector<float> f32_;
    std::vector<std::int16_t> s16_;
};

// What it takes to decode an opened clip, copied out of it so that a decode needs nothing of the clip.
struct ClipFile {
    std::string path;
    int channels = 0;
    int sample_rate = 0;      // frames per second
    std::int64_t frames = 0;  // the length the header announced

    struct Decoded {
        std::shared_ptr<const AudioBuffer> samples;  // never null
        std::string problem;                         // the log line when decoding fell short, else empty
    };
    // Any thread. 16-bit samples, `frames` long whatever happens: silence where decoding falls short.
    Decoded decode() const;
};

class AudioClip {
    struct Key {
        explicit Key() = default;
    };

public:
    // Decodes a WAV, OGG/Vorbis or FLAC file (anything libsndfile reads) with 1 or 2 channels.
    // The clip's name is the file name without folder and extension. Failures are also logged as errors.
    static AudioClipResult load(const std::string& path);
    // Opens the same kinds of file without decoding them: only the header is read (name, channels, rate
    // and length are known at once) and the file's end is read back, so a missing, malformed or cut-off
    // file fails here, naming the file, like load(). The samples are decoded by acquire() (a streamed
    // clip's players stream them instead). A file that turns out damaged inside only when decoded plays
    // as silence from there on (an error is logged).
    static AudioClipResult open(const std::string& path);
    // How an opened clip is played: decoded whole when a player takes it (acquire()), or streamed from
    // its file a little at a time (see song_stream.h), for songs.
    enum class Playback : std::uint8_t { decoded, streamed };
    // open(), to be played the given way.
    static AudioClipResult open_as(const std::string& path, Playback playback);
    // The way the settings ask songs to be played: MR_SONGS=decoded decodes them whole, as the game
    // did before it streamed them; anything else (or unset) streams them.
    static Playback song_playback_from_environment();
    // The same from bytes in memory; `name` names the clip and appears in errors.
    static AudioClipResult decode(const void* data, std::size_t size, std::string name);
    // A clip from samples already in memory (generated audio, tests): `samples` interleaved, its size a
    // multiple of `channels` (1 or 2), `sample_rate` in frames per second (> 0).
    static AudioClipResult from_samples(std::string name, int channels, int sample_rate,
                                        std::vector<float> samples);

    AudioClip(Key, std::string name, int channels, int sample_rate, std::vector<float> samples);
    AudioClip(Key, std::string name, int channels, int sample_rate, std::int64_t frames, std::string path,
              Playback playback);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }        // 1 (mono) or 2 (stereo)
    int sample_rate() const { return sample_rate_; }  // frames per second
    std::int64_t frames() const { return frames_; }
    double length() const { return static_cast<double>(frames()) / sample_rate_; }  // seconds
    // Float samples of a clip made in memory. Interleaved: frame i, channel c is
    // samples()[i * channels() + c], nominally in [-1, 1]. Empty for an opened clip: use acquire().
    const std::vector<float>& samples() const;

    // Main thread. The clip's samples, to hold while playing it: a clip made in memory hands out its own;
    // an opened clip hands out the ones someone already holds, else those of its prefetch (waiting for
    // the worker if it is still decoding them), else decodes the file now (an error is logged and
    // silence handed out if that fails). Never null.
    std::shared_ptr<const AudioBuffer> acquire() const;
    // Main thread. Starts decoding an opened clip on `decoder`'s worker, unless its samples are in
    // memory or on the way already (that prefetch is shared). The result holds the samples once ready.
    // A clip made in memory, a streamed clip and any clip with a synchronous decoder get an empty,
    // ready prefetch.
    ClipPrefetch prefetch(ClipDecoder& decoder) const;
    // Main thread. True while the samples are in memory: always for a clip made in memory, for an opened
    // one while someone holds what acquire() gave or a finished prefetch holds them.
    bool resident() const;
    bool opened() const { return !path_.empty(); }  // opened from a file, decoded on demand
    bool streamed() const { return streamed_; }     // opened, and streamed by its players
    // What it takes to decode an opened clip (empty for one made in memory).
    ClipFile file() const { return {path_, channels_, sample_rate_, frames_}; }

private:
    static AudioClipResult decode(const void* data, std::size_t size, std::string name,
                                  const std::string& source);

    std::string name_;
    int channels_;
    int sample_rate_;
    std::int64_t frames_;
    std::shared_ptr<const AudioBuffer> buffer_;  // a clip made in memory: its samples
    std::string path_;                           // an opened clip: its file
    bool streamed_ = false;
    mutable std::weak_ptr<const AudioBuffer> decoded_;  // an opened clip: what its holders share
    mutable std::weak_ptr<DecodeJob> pending_;          // an opened clip: its latest prefetch
};

}  // namespace platform
