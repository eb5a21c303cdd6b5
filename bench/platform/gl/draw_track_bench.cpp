// One frame of the 3D view for a path of N unit cubes winding over the ground, the camera
// following the path's start as the game's does (60° down, 15 units up). Culling and batching
// should make the frame cost follow what is on screen: /10000 should take no more than 1.5 times
// /100. Each iteration is draw() and glFinish(), so the time covers the driver's work too.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gl/scene_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/skybox.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window.h"
#include "tests/support/hidden_window.h"

namespace platform {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

Window& window() {
    static std::unique_ptr<Window> w = [] {
        Log::instance().set_echo_to_stderr(false);
        auto opened = test_support::open_hidden_window(kWidth, kHeight);
        if (!opened.window) throw std::runtime_error("no window: " + opened.error);
        return std::move(opened.window);
    }();
    return *w;
}

struct Track {
    explicit Track(int tiles) {
        Engine::AwakeBatch batch(engine);
        engine.system<RenderSystem>().set_screen_size(kWidth, kHeight);
        auto& path = engine.create_object("path");
        auto look = Material::make("tile", ShaderKind::lit, {0.9f, 0.6f, 0.3f, 1});
        Vec3 at{0, -2, 0};
        bool along_x = true;
        int run = 0, run_length = 5;
        for (int k = 0; k < tiles; ++k) {
            auto& o = engine.create_object("tile", &path);
            o.transform().set_local_position(at);
            auto& r = o.add_component<MeshRenderer>();
            r.set_mesh(Mesh::cube());
            r.set_shared_material(look);
            if (++run == run_length) {
                along_x = !along_x;
                run = 0;
                run_length = 3 + (k * 5) % 7;
            }
            at += along_x ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        }
        auto& cam = engine.create_object("camera");
        cam.transform().set_euler_angles({60, 45, 0});
        cam.transform().set_position(Vec3(0, -2, 0) - cam.transform().forward() * (15 / 0.866f));
        cam.add_component<Camera>();
        auto sky = Material::make("sky", ShaderKind::sky, {0.3f, 0.5f, 0.8f, 1});
        sky->secondary_color = {0.9f, 0.9f, 1, 1};
        cam.add_component<Skybox>().set_material(sky);
    }
    Engine engine{std::make_unique<SimClock>()};
};

void BM_DrawTrack(benchmark::State& state) {
    window().make_current();
    GlTextureCache textures;
    SceneRenderer renderer(textures);
    Track track(int(state.range(0)));
    track.engine.step();
    renderer.draw(track.engine, kWidth, kHeight);  // meshes uploaded, grid filed
    glFinish();
    for (auto _ : state) {
        renderer.draw(track.engine, kWidth, kHeight);
        glFinish();
    }
    state.counters["renderers"] = renderer.stats().renderers;
    state.counters["draw_calls"] = renderer.stats().draw_calls;
}
BENCHMARK(BM_DrawTrack)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
