// Opening a two-minute stereo 44.1 kHz Ogg/Vorbis song without decoding it (what the menu does for every
// song and preview) against decoding it whole (what it did before), and the decode an opened clip pays
// when a player first takes it, against streaming it as it plays. `sample_MB` is the memory the clip's
// samples take once the call returns.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/platform/audio/bench_song.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

constexpr int seconds = 120;

// The song written once per run (bench_song.h).
class SongFile {
public:
    SongFile()
        : path_(std::filesystem::temp_directory_path() /
                ("mr_clip_bench_" + std::to_string(::getpid()) + ".ogg")) {
        Log::instance().set_echo_to_stderr(false);
        ok_ = bench_audio::write_song(path_, seconds);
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

// The same song streamed instead: a player takes the clip, its stream opens and decodes the head, as
// the null device's consumer does; then the whole song is mixed through the stream. `open_ms` is the
// first part, the cost before the first frame; `sample_MB` what the stream holds all along.
void BM_OpenThenStream(benchmark::State& state) {
    if (!song().ok()) return state.SkipWithError("cannot write the song");
    std::size_t resident = 0;
    double open_seconds = 0;
    for (auto _ : state) {
        const auto clip = AudioClip::open_as(song().path(), AudioClip::Playback::streamed).clip;
        if (!clip) return state.SkipWithError("open failed");
        NullAudioDevice device(44100);
        AudioPlayer player(device.mixer());
        const auto t0 = std::chrono::steady_clock::now();
        player.set_clip(clip);
        open_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        player.play();
        device.advance(clip->length() + 0.1);
        if (player.is_playing()) return state.SkipWithError("the song did not play to its end");
        resident = player.stream()->bytes();
    }
    state.counters["sample_MB"] = megabytes(resident);
    state.counters["open_ms"] = 1e3 * open_seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenThenStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
