// The audio callback's work against its deadline: one 256-frame buffer at 48 kHz (5.33 ms of sound)
// mixed from a 44.1 kHz stereo song (resampled, as every shipped song is) and Arg-1 short effects at
// other rates and pitches, the commands of a frame applied first. `share` is the callback's time over
// the buffer's duration (the goal: under 0.10); `buffer_us` the duration itself.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sdl_audio_device.h"

namespace platform {
namespace {

std::shared_ptr<const AudioClip> tone(int rate, int channels, double seconds) {
    std::vector<float> s(static_cast<std::size_t>(rate * seconds) * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.2f * static_cast<float>(std::sin(static_cast<double>(i) * 0.03));
    return AudioClip::from_samples("tone", channels, rate, std::move(s)).clip;
}

void BM_MixCallback(benchmark::State& state) {
    constexpr int rate = 48000;
    constexpr int frames = SdlAudioDevice::max_buffer_frames;
    auto mixer = std::make_shared<AudioMixer>(rate);
    std::vector<std::unique_ptr<AudioPlayer>> players;
    const auto song = tone(44100, 2, 120);
    const auto effect = tone(22050, 1, 600);  // long enough never to end within the run
    for (int i = 0; i < state.range(0); ++i) {
        players.push_back(std::make_unique<AudioPlayer>(mixer));
        players.back()->set_clip(i == 0 ? song : effect);
        if (i > 0) players.back()->set_pitch(0.8f + 0.05f * static_cast<float>(i % 8));
        players.back()->set_loop(true);
        players.back()->play();
    }
    std::vector<float> out(2 * frames);
    mixer->mix(out.data(), frames);
    double seconds = 0;
    std::int64_t buffers = 0;
    for (auto _ : state) {
        // a frame's worth of commands, as the main thread posts them
        players[0]->set_volume(0.9f);
        mixer->update();
        const auto t0 = std::chrono::steady_clock::now();
        mixer->mix(out.data(), frames);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
        ++buffers;
    }
    const double buffer_seconds = static_cast<double>(frames) / rate;
    state.counters["buffer_us"] = 1e6 * buffer_seconds;
    state.counters["callback_us"] = 1e6 * seconds / static_cast<double>(buffers);
    state.counters["share"] = seconds / static_cast<double>(buffers) / buffer_seconds;
}
BENCHMARK(BM_MixCallback)->ArgName("voices")->Arg(1)->Arg(9)->Arg(33)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
