/*
 * Gives render tests an engine of their own and a short way to put cubes in it. gtest builds the
 * fixture anew for each test, so objects made in one test are never seen by the next.
 */
#pragma once
// A fresh engine on the simulated clock (60 frames a second), with helpers for render objects.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/quality_settings.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"

namespace platform::testing {

class RenderTest : public ::testing::Test {
protected:
    RenderTest() { Log::instance().set_echo_to_stderr(false); }

    // The position is local, so under a parent it counts from that parent; the result is the
    // renderer, not its object.
    MeshRenderer& cube(const std::string& name, const Vec3& at, GameObject* parent = nullptr) {
        auto& o = engine.create_object(name, parent);
        o.transform().set_local_position(at);
        auto& r = o.add_component<MeshRenderer>();
        r.set_mesh(Mesh::cube());
        return r;
    }
    RenderSystem& render() { return engine.system<RenderSystem>(); }

    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
};

inline void expect_near(const Vec3& got, const Vec3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

}  // namespace platform::testing
