// Opening a two-minute stereo 44.1 kHz Ogg/Vorbis song without decoding it (what the menu does for every
// song and preview) against decoding it whole (what it did before), and the decode an opened clip pays
// when a player first takes it. `sample_MB` is the memory the clip's samples take once the call returns.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/base/log.h"

namespace platform {
namespace {

constexpr int rate = 44100;
constexpr int seconds = 120;

// A song-like file written once per run: a chord that changes every half second, with a little noise,
// so the encoder has something to spend its bits on.
class SongFile {
public:
    SongFile()
        : path_(std::filesystem::temp_directory_path() /
                ("mr_clip_bench_" + std::to_string(::getpid()) + ".ogg")) {
        Log::instance().set_echo_to_stderr(false);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        SNDFILE* f = sf_open(path_.c_str(), SFM_WRITE, &info);
        if (!f) return;
        std::vector<float> block(2 * rate);
        std::uint32_t noise = 12345;
        for (int s = 0; s < seconds; ++s) {
            for (int i = 0; i < rate; ++i) {
                const double t = s + static_cast<double>(i) / rate;
                const double root = 220.0 * std::pow(2.0, ((s * 2 + i * 2 / rate) % 12) / 12.0);
                noise = noise * 1664525u + 1013904223u;
                const double n = (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * 0.02;
                const double left =
                    0.3 * std::sin(2 * M_PI * root * t) + 0.2 * std::sin(2 * M_PI * root * 1.5 * t);
                const double right =
                    0.3 * std::sin(2 * M_PI * root * 1.25 * t) + 0.2 * std::sin(2 * M_PI * root * 2 * t);
                block[2 * static_cast<std::size_t>(i)] = static_cast<float>(left + n);
                block[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(right + n);
            }
            sf_writef_float(f, block.data(), rate);
        }
        ok_ = sf_close(f) == 0;
    }
    ~SongFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    std::string path() const { return path_.string(); }
    bool ok() const { return ok_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

const SongFile& song() {
    static const SongFile file;
    return file;
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void BM_OpenWithoutDecoding(benchmark::State& state) {
    if (!song().ok()) return state.SkipWithError("cannot write the song");
    std::size_t resident = 0;
    for (auto _ : state) {
        const auto clip = AudioClip::open(song().path()).clip;
        if (!clip) return state.SkipWithError("open failed");
        resident = clip->resident() ? clip->acquire()->bytes() : 0;
        benchmark::DoNotOptimize(clip->frames());
    }
    state.counters["sample_MB"] = megabytes(resident);
}
BENCHMARK(BM_OpenWithoutDecoding)->Unit(benchmark::kMillisecond);

void BM_LoadDecodingWhole(benchmark::State& state) {
    if (!song().ok()) return state.SkipWithError("cannot write the song");
    std::size_t resident = 0;
    for (auto _ : state) {
        const auto clip = AudioClip::load(song().path()).clip;
        if (!clip) return state.SkipWithError("load failed");
        resident = clip->acquire()->bytes();
        benchmark::DoNotOptimize(clip->samples().data());
    }
    state.counters["sample_MB"] = megabytes(resident);
}
BENCHMARK(BM_LoadDecodingWhole)->Unit(benchmark::kMillisecond);

// Open and take the samples, as set_clip does on the main thread: the deferred decode into 16 bits.
void BM_OpenThenFirstUse(benchmark::State& state) {
    if (!song().ok()) return state.SkipWithError("cannot write the song");
    std::size_t resident = 0;
    for (auto _ : state) {
        const auto clip = AudioClip::open(song().path()).clip;
        if (!clip) return state.SkipWithError("open failed");
        const auto samples = clip->acquire();
        resident = samples->bytes();
        benchmark::DoNotOptimize(samples->s16().data());
    }
    state.counters["sample_MB"] = megabytes(resident);
}
BENCHMARK(BM_OpenThenFirstUse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
