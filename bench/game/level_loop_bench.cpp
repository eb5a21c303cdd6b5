// One engine frame while a level is being played, with a path of 100 tiles and one of 10,000: the
// object travels along the path, the bench taps on every turn tile (so the object stays on the
// path), new tiles run the lookahead and every sixth one the respawn probe, and the engine steps its
// components, physics, particles and routines. The level's own frame step is constant work and its
// tiles are kinematic bodies that never move, so a frame should cost about the same for both
// lengths. Goal: the 10,000-tile frame within 1.5 times the 100-tile frame.
//
// Each iteration is one engine.step() (with the tap, when one is due, just before it). Near the end
// of the path the level is replayed from tile 0 with the timer paused, so every measured frame is a
// frame of play; the replay's preparation, ready state and spawn effect are not timed.
//
// Counters: `frame_us` the time per measured frame; `ratio` (on the 10,000-tile run, when the
// 100-tile run ran before it in the same process) its frame time over the 100-tile run's;
// `tiles_per_frame` new tiles per frame (1 / 7.5 at 120 bpm); `respawn_points_per_tile` what the
// downward probe recorded (about 1 / 6); `falls` runs that ended off the path (expected 0);
// `restarts` replays; `runs_past_a_checkpoint` replays whose run had passed a checkpoint marker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/game/level_bench_fixture.h"

namespace {

double g_frame_ns_100 = 0;  // the 100-tile run's time per frame, for the ratio

void BM_LevelFrame(benchmark::State& state) {
    const int tiles = static_cast<int>(state.range(0));
    level_bench::Level bench(level_bench::map_shape{tiles, 8, 4});
    if (!bench.start()) {
        state.SkipWithError("the level did not get ready");
        return;
    }
    auto& engine = bench.engine();
    using clock = std::chrono::steady_clock;

    std::int64_t restarts = 0, falls = 0, tiles_entered = 0, respawn_points = 0, past_checkpoint = 0;
    int last_tile = bench.tile();
    // The preparation seeds two respawn points; the probe adds one every sixth new tile.
    const auto probed = [&] { return static_cast<std::int64_t>(bench.level().lostPos.size()) - 2; };
    clock::duration paused{0};
    const auto begin = clock::now();
    for (auto _ : state) {
        // Replay before the lookahead can reach the finish (four tiles ahead), or after a fall.
        if (bench.tile() >= tiles - 8 || !bench.running()) {
            state.PauseTiming();
            const auto p0 = clock::now();
            if (!bench.running()) ++falls;
            ++restarts;
            tiles_entered += bench.tile() - last_tile;
            respawn_points += probed();
            past_checkpoint += bench.level()._stateCP._isGoToCheckPoint;  // a marker's trigger saw the object
            if (!bench.restart()) {
                state.SkipWithError("the level did not get ready again");
                break;
            }
            last_tile = bench.tile();
            paused += clock::now() - p0;
            state.ResumeTiming();
        }
        bench.tap_if_due();
        engine.step();
    }
    tiles_entered += bench.tile() - last_tile;
    respawn_points += probed();
    const double ns = std::chrono::duration<double, std::nano>(clock::now() - begin - paused).count() /
                      static_cast<double>(state.iterations());
    if (tiles == 100) g_frame_ns_100 = ns;
    if (tiles != 100 && g_frame_ns_100 > 0) state.counters["ratio"] = ns / g_frame_ns_100;
    state.counters["frame_us"] = ns / 1000;
    state.counters["tiles_per_frame"] =
        static_cast<double>(tiles_entered) / static_cast<double>(state.iterations());
    state.counters["respawn_points_per_tile"] =
        static_cast<double>(respawn_points) / static_cast<double>(std::max<std::int64_t>(tiles_entered, 1));
    state.counters["runs_past_a_checkpoint"] = static_cast<double>(past_checkpoint);
    state.counters["falls"] = static_cast<double>(falls);
    state.counters["restarts"] = static_cast<double>(restarts);
}

// 100 first: the 10,000-tile run compares itself with it.
BENCHMARK(BM_LevelFrame)->ArgName("tiles")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
