// CPU cost of mixing: one second of a stereo 44.1 kHz song per iteration, at unit pitch (the copy path)
// and at pitch 0.7 (interpolated, as during a slow-down). `realtime_fraction` is CPU seconds spent per
// second of audio mixed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/audio/mixer.h"

namespace platform {
namespace {

void BM_MixOneSecond(benchmark::State& state) {
    constexpr int rate = 44100;
    constexpr int block = 512;  // the SDL device's callback size
    const float pitch = static_cast<float>(state.range(0)) / 100.0f;

    std::vector<float> samples(2 * rate * 30);  // 30 s, so the voice never wraps within one second
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
    auto mixer = std::make_shared<AudioMixer>(rate);
    AudioPlayer player(mixer);
    player.set_clip(AudioClip::from_samples("bench", 2, rate, std::move(samples)).clip);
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
    state.SetLabel("pitch " + std::to_string(pitch).substr(0, 4));
}
BENCHMARK(BM_MixOneSecond)->Arg(100)->Arg(70)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
