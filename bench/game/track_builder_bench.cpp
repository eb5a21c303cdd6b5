// One preparation's path: laying out a ground map and creating its tiles, for a short and a long
// song (1,000 and 10,000 tiles), so the cost per tile can be compared across sizes; and with a bare
// template tile (the piece holds only state_ground) against the full one (mesh renderer, body and
// collider too), which shows what the engine's registration of each copy costs. Goal: 10,000
// tiles in under 8 ms, half a frame at 60 Hz.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "game/state_ground.h"
#include "game/track_builder.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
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

struct scene_content {
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    platform::GameObject& plane = engine.create_object("plane");
    platform::GameObject& parent = engine.create_object("tiles");
    platform::GameObject& marker = engine.create_object("checkPoint");

    explicit scene_content(bool full) {
        platform::Log::instance().set_echo_to_stderr(false);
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

BENCHMARK(BM_LayoutOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTrack)
    ->ArgNames({"tiles", "full"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
