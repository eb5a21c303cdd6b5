#pragma once
// Small generated clips for the audio tests.
#include <sndfile.h>

#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform::test {

// value(frame, channel) for every sample of a clip `frames` long.
inline std::shared_ptr<const AudioClip> make_clip(int rate, int channels, int frames,
                                                  const std::function<float(int, int)>& value) {
    std::vector<float> s(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[static_cast<std::size_t>(i) * channels + c] = value(i, c);
    return AudioClip::from_samples("generated", channels, rate, std::move(s)).clip;
}

inline std::shared_ptr<const AudioClip> constant_clip(int rate, int channels, double seconds, float value) {
    return make_clip(rate, channels, static_cast<int>(std::lround(seconds * rate)),
                     [=](int, int) { return value; });
}

// Every sample different, channels apart: shows copies, swaps and skips.
inline float pattern(int frame, int channel) {
    return static_cast<float>((frame * 7 + channel * 13) % 211) / 211.0f - 0.5f;
}

// A folder of its own for the files a test writes, removed afterwards.
struct TempDir {
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() /
               ("mr_audio_" + std::to_string(::getpid()) + "_" + name)) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Writes a sound file with libsndfile (`format` as in SF_INFO) of value(frame, channel); false on failure.
inline bool write_sound_file(const std::string& path, int format, int channels, int rate, int frames,
                             const std::function<float(int, int)>& value) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> s(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s[static_cast<std::size_t>(i) * channels + c] = value(i, c);
    const bool written = sf_writef_float(f, s.data(), frames) == frames;
    return sf_close(f) == 0 && written;
}

// A chord of two tones per channel, loud enough to use most of the 16-bit range.
inline float chord(int frame, int channel, int rate) {
    const double t = static_cast<double>(frame) / rate;
    return static_cast<float>(0.45 * std::sin(2 * M_PI * (440.0 + 110 * channel) * t) +
                              0.3 * std::sin(2 * M_PI * 1234.5 * t));
}

// A ClipDecoder's hook that holds its worker at the start of one file's decode until opened, and
// records every decode the worker starts.
class DecodeGate {
public:
    std::function<void(const std::string&)> hook() {
        return [this](const std::string& path) { on_decode(path); };
    }
    // For a decoder that may outlive the scope that made the gate.
    static std::function<void(const std::string&)> hook(std::shared_ptr<DecodeGate> gate) {
        return [gate = std::move(gate)](const std::string& path) { gate->on_decode(path); };
    }
    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_ = path;
        open_ = false;
        started_ = false;
    }
    void wait_started() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    std::vector<std::string> decoded() const {
        std::lock_guard lock(mutex_);
        return decoded_;
    }

private:
    void on_decode(const std::string& path) {
        std::unique_lock lock(mutex_);
        decoded_.push_back(path);
        if (path != held_) return;
        started_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string held_;
    bool open_ = true;
    bool started_ = false;
    std::vector<std::string> decoded_;
};

}  // namespace platform::test
