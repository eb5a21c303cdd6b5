// One physics frame of the game: the player walked along the path (x/z set, y left to physics), one
// fixed step, and one downward ray for the tile under it, with a short and a very long level.
// The cost should not grow with the number of tiles: `ratio_to_100` on the long run is its time per
// frame over the short run's (the goal is within 1.5).
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/physics/world.h"

namespace platform {
namespace {

// Tile k stands at x + z = k; the path turns every 3 to 9 tiles.
std::vector<Vec3> zigzag_path(int count) {
    std::vector<Vec3> path;
    Vec3 at{0, -2, 0};
    bool along_x = true;
    int run = 0, run_length = 5;
    for (int k = 0; k < count; ++k) {
        path.push_back(at);
        if (++run == run_length) {
            along_x = !along_x;
            run = 0;
            run_length = 3 + (k * 5) % 7;
        }
        at += along_x ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    }
    return path;
}

double g_ns_per_frame_100 = 0;

void BM_FrameOverTiles(benchmark::State& state) {
    const int tiles = int(state.range(0));
    const std::vector<Vec3> path = zigzag_path(tiles);
    PhysicsWorld w;
    for (int k = 0; k < tiles; ++k) {
        // tiles sit on kinematic bodies, as the game's tiles do (they can be released to fall)
        const BodyId b = w.create_body({.position = path[k], .kinematic = true, .use_gravity = false});
        w.create_box({.half_extents = Vec3(0.5f), .body = b, .user = uint64_t(k)});
    }
    const BodyId player = w.create_body({.position = {0, -1, 0}});
    w.create_box({.half_extents = Vec3(0.5f), .body = player});
    w.step(0.02f);

    float s = 0;
    int64_t hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s += 0.16f;  // 8 tiles per second
        if (s >= float(tiles - 1)) s = 0;
        const int k = int(s);
        const Vec3 p = path[k] + (path[k + 1] - path[k]) * (s - float(k));
        w.set_position(player, {p.x, w.position(player).y, p.z});
        w.step(0.02f);
        const auto hit = w.raycast_down(w.position(player), 10);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    if (tiles == 100) g_ns_per_frame_100 = ns;
    if (tiles != 100 && g_ns_per_frame_100 > 0) state.counters["ratio_to_100"] = ns / g_ns_per_frame_100;
    state.counters["ray_hit_share"] = double(hits) / double(state.iterations());
    state.counters["player_y"] = w.position(player).y;  // stays -1 when it rides the path
}
BENCHMARK(BM_FrameOverTiles)->Arg(100)->Arg(50000);

}  // namespace
}  // namespace platform
