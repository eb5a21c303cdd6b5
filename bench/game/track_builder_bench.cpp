// One preparation's path: laying out a ground map and creating its tiles, for a short and a long
// song (1,000 and 10,000 tiles), so the cost per tile can be compared across sizes; and with a bare
// template tile (the piece holds only state_ground) against the full one (mesh renderer, body and
// collider too), which shows what the engine's registration of each copy costs. Goals: 10,000 full
// tiles built in under 4 ms, and a rebuild (destroy and build) costing at most 1.5 times as much
// per tile with 10,000 tiles as with 100.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "game/state_ground.h"
#include "game/track_builder.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/object_storage.h"
#include "platform/core/routine.h"
#include "platform/physics/collider.h"
#include "platform/physics/grid.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"
#include "platform/render/mesh_renderer.h"

namespace {

// A charted song: turns, jumps, slides, assembling tiles and a checkpoint now and then.
std::string make_map(std::size_t tiles) {
    const std::string block = "!...J...M..!..S.....!.M..J...C...";
    std::string map;
    while (map.size() < tiles) map += block;
    map.resize(tiles);
    return map;
}

// `way` selects how the engine does a path's work: 0 as it did before, 1 as it does now.
// - Filing boxes: 0 one physics grid for solid boxes and triggers, its cells freed as soon as they
//   fall empty; 1 triggers in a grid of their own, so a tile's trigger pairs are looked for among
//   the few triggers only, and cells kept for the boxes that come back to them; the cell look-up
//   starts neighbouring cells' probes side by side in its table; 0 each cell's ids in a heap block
//   of their own, 1 the first few in the cell.
// - Storage: 0 every tile's objects and components each a heap block of their own; 1 a build's
//   tiles laid side by side in storage blocks of their own, in the order they are made.
// - Destroying a component: 0 looks through every running routine and scheduled call for its own;
//   1 trusts the component's count of them (none for a tile).
// - The frame's teardown: 0 visits each destroyed tile again to take it out of the parent's list,
//   and takes each body and box out of the physics world when disabled and again when destroyed;
//   1 takes the parent's whole list at once, and leaves the world once, on destruction.
// - Walks over a path (filing the new one's bodies and boxes, starting its pieces, freeing the old
//   one): 0 take each tile as it comes; 1 ask for the tiles a few places ahead while working on one.
// Set before the scene is made: a world and its grids take the setting when made. The cell table
// (open addressing) and the components' smaller method table are the same in both.
struct engine_way {
    explicit engine_way(std::int64_t way) { set(way != 0); }
    ~engine_way() { set(true); }
    static void set(bool now) {
        platform::SpatialGrid::set_keep_empty_cells_by_default(now);
        platform::SpatialGrid::set_block_homes_by_default(now);
        platform::SpatialGrid::set_ids_in_place_by_default(now);
        platform::PhysicsWorld::set_triggers_apart_by_default(now);
        platform::ObjectStorageGroup::set_grouping_by_default(now);
        platform::RoutineScheduler::set_owner_counts_used(now);
        platform::Engine::set_quick_teardown(now);
        platform::ObjectStorage::set_ask_ahead(now);
    }
};

// What keeps running beside the path in a level: the controllers' and the plug-ins' waiting routines
// and repeating scheduled calls (a level has a few dozen). Destroying a tile must not look at them.
class busy_scene : public platform::ComponentOf<busy_scene> {
public:
    int ticks = 0;
    void awake() override {
        register_method("Tick", &busy_scene::tick);
        for (int i = 0; i < 32; ++i) start_routine(wait_long());
        for (int i = 0; i < 8; ++i) invoke_repeating("Tick", 1000, 1000);
    }
    void tick() { ++ticks; }

private:
    static platform::Routine wait_long() {
        for (;;) co_await platform::wait_seconds(1000);
    }
};

struct scene_content {
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    platform::GameObject& plane = engine.create_object("plane");
    platform::GameObject& parent = engine.create_object("tiles");
    platform::GameObject& marker = engine.create_object("checkPoint");

    explicit scene_content(bool full, bool busy = false) {
        platform::Log::instance().set_echo_to_stderr(false);
        if (busy) engine.create_object("level").add_component<busy_scene>();
        auto& piece = engine.create_object("piece", &plane);
        if (full) {
            piece.add_component<platform::MeshRenderer>().set_mesh(platform::Mesh::cube());
            auto& body = piece.add_component<platform::Rigidbody>();
            body.set_kinematic(true);
            body.set_use_gravity(false);
            piece.add_component<platform::BoxCollider>();
        }
        piece.add_component<state_ground>();
        auto& volume = marker.add_component<platform::BoxCollider>();
        volume.set_trigger(true);
        marker.set_active(false);
        plane.transform().set_local_position(platform::Vec3(0, 0, -50));
    }
};

std::vector<std::int32_t> every_fourth_tile(std::size_t tiles) {
    std::vector<std::int32_t> notes;
    for (std::size_t k = 0; k < tiles; k += 4) notes.push_back(static_cast<std::int32_t>(k * 24));
    return notes;
}

void BM_LayoutOnly(benchmark::State& state) {
    const auto tiles = static_cast<std::size_t>(state.range(0));
    const std::string map = make_map(tiles);
    const auto notes = every_fourth_tile(tiles);
    for (auto _ : state) benchmark::DoNotOptimize(layout_track(map, platform::Vec3(0), 96, notes));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildTrack(benchmark::State& state) {
    const auto tiles = static_cast<std::size_t>(state.range(0));
    const std::string map = make_map(tiles);
    const auto notes = every_fourth_tile(tiles);
    const engine_way way(state.range(2));
    scene_content s(state.range(1) != 0);
    const track_scene refs{&s.plane, &s.parent, &s.marker};
    std::mt19937 rng(1);
    const marker_setup setup = [](platform::GameObject&, bool) {};
    for (auto _ : state) {
        const track_layout layout = layout_track(map, s.plane.transform().local_position(), 96, notes);
        track_build b = build_track(refs, layout, rng, setup);
        benchmark::DoNotOptimize(b._stateEffects.data());
        state.PauseTiming();
        destroy_track(s.parent);
        s.engine.step();  // frees the tiles, as the next preparation's first frame does
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A path laid again and again in one scene, as a retried level lays it.
struct rebuilt_path {
    std::string map;
    std::vector<std::int32_t> notes;
    engine_way way;
    scene_content s;
    track_scene refs{&s.plane, &s.parent, &s.marker};
    std::mt19937 rng{1};
    marker_setup setup = [](platform::GameObject&, bool) {};

    rebuilt_path(std::size_t tiles, std::int64_t way_, bool busy)
        : map(make_map(tiles)), notes(every_fourth_tile(tiles)), way(way_), s(true, busy) {}
    void destroy() { destroy_track(s.parent); }
    void build() {
        const track_layout layout = layout_track(map, s.plane.transform().local_position(), 96, notes);
        track_build b = build_track(refs, layout, rng, setup);
        benchmark::DoNotOptimize(b._stateEffects.data());
    }
};

// A whole preparation as the game runs it: the previous path is destroyed and the new one built in
// one frame; the engine frees the old tiles at that frame's end, and the next frame starts the new
// pieces and files their bodies and boxes in the physics world. Timed from the destroy to the end of
// that next frame. `per_tile_ratio_to_100` is the long path's time per tile over the short one's: the
// engine's share of a preparation should grow with the number of tiles, not with its square.
// `routines` 1: the scene also runs a level's routines and scheduled calls (busy_scene).
double g_rebuild_ns_per_tile_100[2][2] = {};  // by way, routines

void BM_RebuildTrack(benchmark::State& state) {
    const auto tiles = static_cast<std::size_t>(state.range(0));
    rebuilt_path p(tiles, state.range(1), state.range(2) != 0);
    const auto rebuild = [&] {
        p.destroy();
        p.build();
        p.s.engine.step();  // the preparation's frame: the old tiles go at its end
        p.s.engine.step();  // the next one: the new pieces start, the physics world files them
    };
    rebuild();  // a previous build to destroy
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rebuild();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations()) / double(tiles);
    double& short_one = g_rebuild_ns_per_tile_100[state.range(1) != 0][state.range(2) != 0];
    if (tiles == 100) short_one = ns;
    if (tiles != 100 && short_one > 0) state.counters["per_tile_ratio_to_100"] = ns / short_one;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One frame of play with the path built: the player's object (a dynamic body with a box) rides the
// path, the engine steps a frame (components, fixed physics steps, frame work), and the downward probe
// looks for the tile under it. Tiles are kinematic bodies that never move, so the frame should cost
// the same with 100 tiles as with 10,000: `ratio_to_100` is the long path's time per frame over the
// short one's.
double g_frame_ns_100 = 0;

void BM_FrameWithTrack(benchmark::State& state) {
    const auto tiles = static_cast<std::size_t>(state.range(0));
    const std::string map = make_map(tiles);
    const auto notes = every_fourth_tile(tiles);
    scene_content s(true);
    const track_scene refs{&s.plane, &s.parent, &s.marker};
    std::mt19937 rng(1);
    const track_layout layout = layout_track(map, s.plane.transform().local_position(), 96, notes);
    track_build b = build_track(refs, layout, rng);
    auto& player = s.engine.create_object("_user");
    player.transform().set_local_position(platform::Vec3(0, -1, 0));
    player.add_component<platform::Rigidbody>().set_use_gravity(false);
    player.add_component<platform::BoxCollider>();
    auto& physics = s.engine.system<platform::PhysicsSystem>();
    s.engine.run_frames(3);

    std::size_t k = 0;
    float along = 0;
    std::int64_t hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        along += 0.25f;  // a tile every four frames
        if (along >= 1) {
            along = 0;
            k = (k + 1) % (tiles - 1);
        }
        const platform::Vec3 a = layout.tiles[k].position, z = layout.tiles[k + 1].position;
        player.transform().set_local_position(
            platform::Vec3(a.x + (z.x - a.x) * along, -1, a.z + (z.z - a.z) * along));
        s.engine.step();
        const auto hit = physics.raycast_down(player.transform().position(), 10);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    if (tiles == 100) g_frame_ns_100 = ns;
    if (tiles != 100 && g_frame_ns_100 > 0) state.counters["ratio_to_100"] = ns / g_frame_ns_100;
    state.counters["ray_hit_share"] = double(hits) / double(state.iterations());
}

BENCHMARK(BM_LayoutOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTrack)
    ->ArgNames({"tiles", "full", "way"})
    ->ArgsProduct({{1000, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildTrack)
    ->ArgNames({"tiles", "way", "routines"})
    ->ArgsProduct({{100, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithTrack)->ArgName("tiles")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same preparation split into its phases (destroying the old tiles, laying out and building the
// new ones, the frame that frees the old tiles, the next frame that starts the new ones), each as
// microseconds per preparation, to show which phase grows faster than the number of tiles.
void BM_RebuildPhases(benchmark::State& state) {
    rebuilt_path p(static_cast<std::size_t>(state.range(0)), state.range(1), state.range(2) != 0);
    using clock = std::chrono::steady_clock;
    std::chrono::duration<double, std::micro> destroy{}, build{}, first_step{}, second_step{};
    const auto rebuild = [&] {
        const auto t0 = clock::now();
        p.destroy();
        const auto t1 = clock::now();
        p.build();
        const auto t2 = clock::now();
        p.s.engine.step();
        const auto t3 = clock::now();
        p.s.engine.step();
        const auto t4 = clock::now();
        destroy += t1 - t0;
        build += t2 - t1;
        first_step += t3 - t2;
        second_step += t4 - t3;
    };
    rebuild();  // a previous build to destroy
    destroy = build = first_step = second_step = {};
    for (auto _ : state) rebuild();
    const double n = double(state.iterations());
    state.counters["destroy_us"] = destroy.count() / n;
    state.counters["build_us"] = build.count() / n;
    state.counters["step1_us"] = first_step.count() / n;
    state.counters["step2_us"] = second_step.count() / n;
}
BENCHMARK(BM_RebuildPhases)
    ->ArgNames({"tiles", "way", "routines"})
    ->ArgsProduct({{100, 10000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
}  // namespace
