// What a following camera sees of a level, asked once per frame: through the RenderSystem's grid,
// and by testing every live renderer. The grid's time per query should stay flat as the level
// grows from 1,000 to 100,000 tiles; the scan's grows with it.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"

namespace platform {
namespace {

struct Level {
    explicit Level(int tiles) {
        Log::instance().set_echo_to_stderr(false);
        Engine::AwakeBatch batch(engine);
        auto& path = engine.create_object("path");
        Vec3 at{0, -2, 0};
        bool along_x = true;
        int run = 0, run_length = 5;
        for (int k = 0; k < tiles; ++k) {
            auto& o = engine.create_object("tile", &path);
            o.transform().set_local_position(at);
            o.transform().set_local_scale({1.8f, 1, 1.8f});
            o.add_component<MeshRenderer>().set_mesh(Mesh::cube());
            points.push_back(at);
            if (++run == run_length) {
                along_x = !along_x;
                run = 0;
                run_length = 3 + (k * 5) % 7;
            }
            at += along_x ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        }
        camera = &engine.create_object("cam").add_component<Camera>();
        camera->far_clip = 60;
    }
    // walks the camera along the first thousand tiles, a little further each frame
    void next_frame() {
        s += 0.13f;
        if (s >= 999) s = 0;
        camera->transform().set_position(points[std::size_t(s)] + Vec3(-6, 12, -6));
        camera->transform().set_euler_angles({45, 45, 0});
    }

    Engine engine{std::make_unique<SimClock>()};
    std::vector<Vec3> points;
    Camera* camera = nullptr;
    float s = 0;
};

void BM_VisibleThroughGrid(benchmark::State& state) {
    Level level(int(state.range(0)));
    RenderSystem& sys = level.engine.system<RenderSystem>();
    std::vector<MeshRenderer*> out;
    std::size_t found = 0;
    for (auto _ : state) {
        level.next_frame();
        out.clear();
        sys.query(*level.camera, out);
        found += out.size();
    }
    state.counters["visible"] = double(found) / double(state.iterations());
}

void BM_VisibleByScan(benchmark::State& state) {
    Level level(int(state.range(0)));
    RenderSystem& sys = level.engine.system<RenderSystem>();
    std::vector<MeshRenderer*> out;
    std::size_t found = 0;
    for (auto _ : state) {
        level.next_frame();
        out.clear();
        const Frustum f = level.camera->frustum();
        for (MeshRenderer* r : sys.renderers())
            if (f.intersects(r->bounds())) out.push_back(r);
        found += out.size();
    }
    state.counters["visible"] = double(found) / double(state.iterations());
}

BENCHMARK(BM_VisibleThroughGrid)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibleByScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
