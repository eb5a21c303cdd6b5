#pragma once
// The engine's drawing registry: which renderers, cameras and particle systems are live (enabled,
// on active objects), and which renderers a camera sees. One per engine (engine.system<RenderSystem>()),
// created by the first render component that wakes. The window iterates these lists; it need not
// walk the scene.
//
// Visibility: renderers sit in a RenderGrid by their world bounds. A renderer whose object moves
// (it listens for transform changes) or whose mesh changes is only marked; the next query
// re-files the marked ones, so a level built in one frame is filed once, and a frame costs in
// proportion to what moved, not to the size of the level.
//
// Particles: frame() steps every live particle system after the frame's late update, with the
// frame's scaled time (or unscaled, for systems that ask), so game code that changes an effect's
// settings or moves it during the frame is seen by that frame's step.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/bounds.h"
#include "platform/render/frustum.h"
#include "platform/render/render_grid.h"

namespace platform {

class Camera;
class MeshRenderer;
class ParticleSystem;

class RenderSystem final : public EngineSystem {
public:
    explicit RenderSystem(Engine& engine) : engine_(engine) {}

    // Live components. Renderers and particle systems come in no fixed order; cameras in the order
    // they were enabled.
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<ParticleSystem*>& particle_systems() const { return particle_systems_; }

    // The live camera with the lowest depth (the first enabled among equals); null without one.
    Camera* main_camera() const;
    // Live cameras in drawing order: by depth, equals in the order they were enabled.
    std::vector<Camera*> cameras_in_draw_order() const;

    // Appends the live, visible renderers whose world bounds intersect the box, or pass the
    // frustum's test (Frustum::intersects), in no particular order.
    void query(const Bounds& box, std::vector<MeshRenderer*>& out);
    void query(const Frustum& frustum, std::vector<MeshRenderer*>& out);
    void query(const Camera& camera, std::vector<MeshRenderer*>& out);

    // The screen is the device's (the window's drawable size in pixels); until one is set, 1280 × 720.
    // Cameras take their aspect from it.
    void set_screen_size(int width, int height) { engine_.device().set_screen_size(width, height); }
    int screen_width() const {
        return engine_.device().screen_width() > 0 ? engine_.device().screen_width() : 1280;
    }
    int screen_height() const {
        return engine_.device().screen_height() > 0 ? engine_.device().screen_height() : 720;
    }
    float screen_aspect() const { return float(screen_width()) / float(screen_height()); }

    void frame(float dt, float unscaled_dt) override;

    // Component plumbing.
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void renderer_moved(MeshRenderer& r);
    void add(Camera& c);
    void remove(Camera& c);
    void add(ParticleSystem& p);
    void remove(ParticleSystem& p);

private:
    struct Slot {
        MeshRenderer* renderer = nullptr;
        std::uint32_t dense = 0;  // index in renderers_
        bool pending = false;     // to be (re)filed in the grid before the next query
    };
    void flush_moves();
    template <class Test>
    void collect(const Bounds& area, Test&& test, std::vector<MeshRenderer*>& out);

    Engine& engine_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
    std::vector<std::uint32_t> pending_;
    RenderGrid grid_;
    std::vector<Camera*> cameras_;
    std::vector<ParticleSystem*> particle_systems_;
};

}  // namespace platform
