// Cameras: what they see, their matrices, the main camera and the sky.
#include "render_fixture.h"

#include "platform/render/skybox.h"

namespace platform {
namespace {

using testing::expect_near;
using testing::RenderTest;

// Fixes the aspect and the far plane so the expected edges do not depend on the screen size. The
// field of view keeps its default, which the tests below take as 60 degrees vertically.
class CameraTest : public RenderTest {
protected:
    Camera& make_camera(const std::string& name, const Vec3& at = {0, 0, 0}, const Vec3& euler = {0, 0, 0}) {
        auto& o = engine.create_object(name);
        o.transform().set_position(at);
        o.transform().set_euler_angles(euler);
        auto& c = o.add_component<Camera>();
        c.aspect = 1;
        c.far_clip = 100;
        return c;
    }
};

TEST_F(CameraTest, FrustumKeepsWhatIsInFrontAndInsideOnly) {
    struct Case {
        const char* what;
        Bounds box;
        bool seen;
    };
    // At distance 10 the view reaches 10 × tan(30°) ≈ 5.77 to each side. The box at x = -5.9 spans
    // -6.4 to -5.4 and so crosses the edge, while the one at -12 stays outside. The box around the
    // camera matters because it is seen although its centre lies before the near plane.
    const Case cases[] = {
        {"in front", {{0, 0, 10}, {0.5f, 0.5f, 0.5f}}, true},
        {"behind", {{0, 0, -10}, {0.5f, 0.5f, 0.5f}}, false},
        {"left, outside the 60 degree view", {{-12, 0, 10}, {0.5f, 0.5f, 0.5f}}, false},
        {"above, outside", {{0, 12, 10}, {0.5f, 0.5f, 0.5f}}, false},
        {"half over the left edge", {{-5.9f, 0, 10}, {0.5f, 0.5f, 0.5f}}, true},
        {"closer than the near plane", {{0, 0, 0.1f}, {0.05f, 0.05f, 0.05f}}, false},
        {"beyond the far plane", {{0, 0, 150}, {1, 1, 1}}, false},
        {"around the camera", {{0, 0, 0}, {5, 5, 5}}, true},
    };
    Camera& cam = make_camera("cam");
    for (const auto& c : cases) EXPECT_EQ(cam.sees(c.box), c.seen) << c.what;

    // turned to look along +x, the same camera sees the other side of the world
    cam.transform().set_euler_angles({0, 90, 0});
    // A turn of 90° about y takes forward from +z to +x, so the box that was in front is now off
    // to the side.
    EXPECT_TRUE(cam.sees({{10, 0, 0}, {0.5f, 0.5f, 0.5f}}));
    EXPECT_FALSE(cam.sees({{0, 0, 10}, {0.5f, 0.5f, 0.5f}}));
    EXPECT_FALSE(cam.sees({{-10, 0, 0}, {0.5f, 0.5f, 0.5f}}));
}

TEST_F(CameraTest, ViewportPointsRunFromBottomLeftWithDistanceInFront) {
    Camera& cam = make_camera("cam", {0, 0, -10});
    // The third number is the distance along the view direction in world units, here from z = -10
    // to 0, and not a depth between 0 and 1.
    expect_near(cam.world_to_viewport_point({0, 0, 0}), {0.5f, 0.5f, 10});
    // tan(30°) × 10 to the right and up reaches the view's edges
    const float edge = 10 * std::tan(glm::radians(30.0f));
    expect_near(cam.world_to_viewport_point({edge, 0, 0}), {1, 0.5f, 10});
    // The lower edge is y = 0, so viewport y grows upwards.
    expect_near(cam.world_to_viewport_point({0, -edge, 0}), {0.5f, 0, 10});
    // the object's scale does not change the view
    cam.transform().set_local_scale({3, 3, 3});
    // Dividing the view by the scale would leave x and y unchanged, since their ratio to the
    // distance stays the same; the distance would become 10 / 3 and give the mistake away.
    expect_near(cam.world_to_viewport_point({edge, 0, 0}), {1, 0.5f, 10});
}

TEST_F(CameraTest, OrthographicViewsAreBoxesOfTheirSize) {
    Camera& cam = make_camera("cam");
    cam.orthographic = true;
    // The size is half the height, so the view reaches 5 up and down, and 5 × 2 = 10 to each side
    // with the aspect of 2.
    cam.orthographic_size = 5;
    cam.aspect = 2;
    // Zero half sizes turn the boxes into points, which places the edge between 9.9 and 10.1.
    EXPECT_TRUE(cam.sees({{9.9f, 4.9f, 50}, {0, 0, 0}}));
    EXPECT_FALSE(cam.sees({{10.1f, 0, 50}, {0, 0, 0}}));
    EXPECT_FALSE(cam.sees({{0, 5.1f, 50}, {0, 0, 0}}));
    // The lower right corner of the view, at distance 20. Unlike in a perspective view, the
    // distance has no effect on x and y.
    expect_near(cam.world_to_viewport_point({10, -5, 20}), {1, 0, 20});
}

TEST_F(CameraTest, AspectFollowsTheScreenUnlessSet) {
    Camera& cam = make_camera("cam");
    // Zero stands for "follow the screen"; make_camera had set 1.
    cam.aspect = 0;
    EXPECT_FLOAT_EQ(cam.aspect_ratio(), 1280.0f / 720.0f);
    render().set_screen_size(1000, 500);
    EXPECT_FLOAT_EQ(cam.aspect_ratio(), 2.0f);
    cam.aspect = 0.5f;
    EXPECT_FLOAT_EQ(cam.aspect_ratio(), 0.5f);
}

TEST_F(CameraTest, MainCameraIsTheLiveOneWithLowestDepth) {
    EXPECT_EQ(Camera::main(engine), nullptr);
    Camera& first = make_camera("first");
    Camera& second = make_camera("second");
    Camera& overlay = make_camera("overlay");
    overlay.depth = 1;
    EXPECT_EQ(Camera::main(engine), &first);  // equal depths: the first enabled
    second.depth = -1;
    EXPECT_EQ(Camera::main(engine), &second);
    // Lowest depth first: second at -1, then first at the default depth, then overlay at 1, so the
    // main camera is also the first to draw.
    EXPECT_EQ(render().cameras_in_draw_order(), (std::vector<Camera*>{&second, &first, &overlay}));
    // An inactive object and a disabled component both take a camera out of the choice, and the
    // next lowest depth takes over each time.
    second.game_object().set_active(false);
    EXPECT_EQ(Camera::main(engine), &first);
    first.set_enabled(false);
    EXPECT_EQ(Camera::main(engine), &overlay);
    engine.destroy(overlay.game_object());
    engine.step();
    // With the last candidate destroyed and two others switched off, the answer is null again, so
    // callers must be ready for it.
    EXPECT_EQ(Camera::main(engine), nullptr);
}

TEST_F(CameraTest, TheLevelSetsTheCamerasSky) {
    Camera& cam = make_camera("cam");
    auto& sky = cam.game_object().add_component<Skybox>();
    // An enabled sky component without a material still gives no sky.
    EXPECT_EQ(cam.sky_material(), nullptr);
    auto dusk = Material::make("dusk", ShaderKind::sky, {0.2f, 0.1f, 0.4f, 1});
    sky.set_material(dusk);
    EXPECT_EQ(cam.sky_material(), dusk);
    sky.set_enabled(false);
    EXPECT_EQ(cam.sky_material(), nullptr);
    // Enabled again first, so that the null below can only come from the clear mode.
    sky.set_enabled(true);
    cam.clear = CameraClear::solid_color;
    EXPECT_EQ(cam.sky_material(), nullptr);
}

}  // namespace
}  // namespace platform
