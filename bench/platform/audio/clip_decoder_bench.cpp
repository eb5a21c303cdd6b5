// What a card change costs the main thread: starting the chosen card's preview (an opened, not yet
// decoded stereo 44.1 kHz Ogg/Vorbis clip, Arg seconds long) when it decodes within that frame, against
// asking the decoder's worker for it and starting it in the frame its samples are ready. The time is
// the main thread's alone; `ready_ms` is how long after the request the worker had the samples (how
// many frames later the preview starts). Arg 30 is a preview, 120 a level's song.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/platform/audio/bench_song.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/clip_decoder.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string write_song(int seconds) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("mr_decode_bench_" + std::to_string(::getpid()) + "_" + std::to_string(seconds) + ".ogg");
    return bench_audio::write_song(path, seconds) ? path.string() : std::string{};
}

// One file per length, written once per run and removed at exit.
const std::string& song(int seconds) {
    struct Files {
        std::map<int, std::string> paths;
        ~Files() {
            std::error_code ec;
            for (const auto& [s, p] : paths) std::filesystem::remove(p, ec);
        }
    };
    static Files files;
    Log::instance().set_echo_to_stderr(false);
    auto& path = files.paths[seconds];
    if (path.empty()) path = write_song(seconds);
    return path;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The card change's frame: the player takes the clip and plays it, decoding it then and there.
void BM_CardChangeDecodingInTheFrame(benchmark::State& state) {
    const auto& path = song(static_cast<int>(state.range(0)));
    if (path.empty()) return state.SkipWithError("cannot write the song");
    NullAudioDevice device;
    AudioPlayer player(device.mixer());
    for (auto _ : state) {
        const auto clip = AudioClip::open(path).clip;  // as the menu opens every preview when it is built
        const auto start = Clock::now();
        player.set_clip(clip);
        player.play();
        state.SetIterationTime(seconds_since(start));
        device.advance(1.0 / 60);  // the mixer lets go of the previous card's samples
    }
}
// a fixed number of card changes: timing only the main thread's share, the worker's share would
// otherwise multiply the iterations the library runs
BENCHMARK(BM_CardChangeDecodingInTheFrame)
    ->Arg(30)
    ->Arg(120)
    ->Iterations(12)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The card change's frame asks the worker; the frame that finds the samples ready starts them. The
// frames in between cost the main thread nothing but a look at ready().
void BM_CardChangeDecodingOnTheWorker(benchmark::State& state) {
    const auto& path = song(static_cast<int>(state.range(0)));
    if (path.empty()) return state.SkipWithError("cannot write the song");
    NullAudioDevice device;
    AudioPlayer player(device.mixer());
    ClipDecoder decoder;
    double ready_seconds = 0;
    for (auto _ : state) {
        const auto clip = AudioClip::open(path).clip;
        const auto asked = Clock::now();
        const ClipPrefetch prefetch = clip->prefetch(decoder);
        double main_thread = seconds_since(asked);
        while (!prefetch.ready()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        ready_seconds += seconds_since(asked);
        const auto start = Clock::now();
        player.set_clip(clip);
        player.play();
        main_thread += seconds_since(start);
        state.SetIterationTime(main_thread);
        device.advance(1.0 / 60);
    }
    state.counters["ready_ms"] = benchmark::Counter(ready_seconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CardChangeDecodingOnTheWorker)
    ->Arg(30)
    ->Arg(120)
    ->Iterations(12)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
