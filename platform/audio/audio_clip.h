#pragma once
// Decoded audio: the whole clip in memory as interleaved float samples, shared read-only between the
// players that use it and the mixer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip;

// Result of loading a clip: either `clip` or a readable `error` naming the source and the reason.
struct AudioClipResult {
    std::shared_ptr<const AudioClip> clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

class AudioClip {
    struct Key {
        explicit Key() = default;
    };

public:
    // Decodes a WAV, OGG/Vorbis or FLAC file (anything libsndfile reads) with 1 or 2 channels.
    // The clip's name is the file name without folder and extension. Failures are also logged as errors.
    static AudioClipResult load(const std::string& path);
    // The same from bytes in memory; `name` names the clip and appears in errors.
    static AudioClipResult decode(const void* data, std::size_t size, std::string name);
    // A clip from samples already in memory (generated audio, tests): `samples` interleaved, its size a
    // multiple of `channels` (1 or 2), `sample_rate` in frames per second (> 0).
    static AudioClipResult from_samples(std::string name, int channels, int sample_rate,
                                        std::vector<float> samples);

    AudioClip(Key, std::string name, int channels, int sample_rate, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }        // 1 (mono) or 2 (stereo)
    int sample_rate() const { return sample_rate_; }  // frames per second
    std::int64_t frames() const { return static_cast<std::int64_t>(samples_.size()) / channels_; }
    double length() const { return static_cast<double>(frames()) / sample_rate_; }  // seconds
    // Interleaved: frame i, channel c is samples()[i * channels() + c], nominally in [-1, 1].
    const std::vector<float>& samples() const { return samples_; }

private:
    static AudioClipResult decode(const void* data, std::size_t size, std::string name,
                                  const std::string& source);

    std::string name_;
    int channels_;
    int sample_rate_;
    std::vector<float> samples_;
};

}  // namespace platform
