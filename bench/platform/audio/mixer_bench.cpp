// CPU cost of mixing: one second of a stereo 44.1 kHz song per iteration, at unit pitch (the copy path)
// and at pitch 0.7 (interpolated, as during a slow-down), from float samples (clips made in memory) and
// from 16-bit ones (clips opened from files). `realtime_fraction` is CPU seconds spent per second of
// audio mixed.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/audio/mixer.h"

namespace platform {
namespace {

void BM_MixOneSecond(benchmark::State& state) {
    constexpr int rate = 44100;
    constexpr int block = 512;  // the SDL device's callback size
    const float pitch = static_cast<float>(state.range(0)) / 100.0f;

    const bool s16 = state.range(1) != 0;

    std::vector<float> samples(2 * rate * 30);  // 30 s, so the voice never wraps within one second
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
    std::shared_ptr<const AudioClip> clip;
    if (s16) {
        // the same samples through a file, opened: 16-bit once decoded
        const auto path =
            std::filesystem::temp_directory_path() / ("mr_mix_bench_" + std::to_string(::getpid()) + ".wav");
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!f) return state.SkipWithError("cannot write the clip");
        sf_writef_float(f, samples.data(), rate * 30);
        sf_close(f);
        clip = AudioClip::open(path.string()).clip;
        std::filesystem::remove(path);
    } else {
        clip = AudioClip::from_samples("bench", 2, rate, std::move(samples)).clip;
    }
    if (!clip) return state.SkipWithError("no clip");
    auto mixer = std::make_shared<AudioMixer>(rate);
    AudioPlayer player(mixer);
    player.set_clip(clip);  // decodes an opened clip, before the loop
    player.set_loop(true);
    player.set_pitch(pitch);
    player.play();

    std::vector<float> out(2 * block);
    for (auto _ : state) {
        for (int done = 0; done < rate; done += block) {
            mixer->mix(out.data(), std::min(block, rate - done));
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    // one iteration is one second of audio; inverted rate = CPU seconds per iteration
    state.counters["realtime_fraction"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel("pitch " + std::to_string(pitch).substr(0, 4) + (s16 ? ", 16-bit" : ", float"));
}
BENCHMARK(BM_MixOneSecond)->ArgsProduct({{100, 70}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
