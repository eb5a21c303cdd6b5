// Ten minutes of song on a device whose clock runs 200 ppm fast and whose played position reads up
// to 2 ms off, the level's clock updated 60 times a second: /lock:0 keeps the engine's clock (what the
// level did before), /lock:1 follows the song as heard. `max_divergence_ms` is the largest distance
// between the level's time and the song as the speaker plays it, `end_divergence_ms` the distance at
// the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/level_clock.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/null_audio_device.h"

namespace {

void BM_LevelClockDivergence(benchmark::State& state) {
    const bool lock = state.range(0) != 0;
    constexpr int clip_rate = 4000;
    constexpr double dt = 1.0 / 60, seconds = 600;
    const auto clip = platform::AudioClip::from_samples(
                          "song", 1, clip_rate,
                          std::vector<float>(static_cast<std::size_t>(clip_rate * (seconds + 2)), 0.05f))
                          .clip;
    double worst = 0, last = 0;
    for (auto _ : state) {
        platform::NullAudioDevice device(48000);
        device.set_clock({200, 2, 256});
        platform::AudioPlayer player(device.mixer());
        player.set_clip(clip);
        LevelClock clock;
        double now = 0;
        clock.reset(now);
        clock.song_started(0);
        const double anchor = clock.time();
        player.play();
        worst = 0;
        for (int frame = 0; frame < static_cast<int>(seconds / dt); ++frame) {
            now += dt;
            device.advance(dt);
            const auto heard = player.heard(device.played_frames());
            clock.update(now, false,
                         {player.is_playing(), lock, heard.playing && heard.heard, heard.seconds});
            const double truth = player.heard(static_cast<double>(device.frames_mixed() - 256)).seconds;
            last = std::fabs(clock.time() - (anchor + truth));
            worst = std::max(worst, last);
        }
    }
    state.counters["max_divergence_ms"] = 1e3 * worst;
    state.counters["end_divergence_ms"] = 1e3 * last;
}
BENCHMARK(BM_LevelClockDivergence)
    ->ArgName("lock")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
