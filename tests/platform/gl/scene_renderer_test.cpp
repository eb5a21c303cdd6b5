// The 3D view drawn into a small hidden window on a private X display, checked pixel by pixel at
// the places the cameras project things to. One window serves the whole suite.
#include "platform/gl/scene_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/quality_settings.h"
#include "platform/gl/gl_program.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/render/skybox.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window.h"
#include "support/hidden_window.h"

namespace platform {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr float kTolerance = 0.02f;  // about 5 of 255 levels

Color rgb(float r, float g, float b) { return {r, g, b, 1}; }

::testing::AssertionResult near_color(const Color& got, const Color& want, float tolerance = kTolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

// A 2 × 2 picture: red and green on the top row, blue and white below.
std::shared_ptr<Texture> four_colours() {
    auto t = std::make_shared<Texture>();
    t->name = "four";
    t->width = t->height = 2;
    t->pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return t;
}

class SceneRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto opened = test_support::open_hidden_window(kWidth, kHeight);
        window_ = std::move(opened.window);
        error_ = opened.error;
        if (window_) textures_ = std::make_unique<GlTextureCache>();
    }
    static void TearDownTestSuite() {
        textures_.reset();
        window_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(window_) << error_;
        ASSERT_EQ(window_->drawable_width(), kWidth);
        Log::instance().set_echo_to_stderr(false);
        engine.system<RenderSystem>().set_screen_size(kWidth, kHeight);
    }

    Camera& camera(const Vec3& at, const Vec3& target, CameraClear clear = CameraClear::solid_color,
                   Color background = rgb(0, 0, 0)) {
        auto& o = engine.create_object("camera");
        o.transform().set_position(at);
        const Vec3 forward = glm::normalize(target - at);
        // looking straight up or down, the world's forward stands in for its up
        const Vec3 up = std::abs(forward.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        o.transform().set_rotation(glm::quatLookAtLH(forward, up));
        auto& c = o.add_component<Camera>();
        c.clear = clear;
        c.background_color = background;
        return c;
    }
    MeshRenderer& object(const Vec3& at, std::shared_ptr<Material> material,
                         std::shared_ptr<const Mesh> mesh = Mesh::cube(), Vec3 scale = Vec3(1)) {
        auto& o = engine.create_object("object");
        o.transform().set_position(at);
        o.transform().set_local_scale(scale);
        auto& r = o.add_component<MeshRenderer>();
        r.set_mesh(std::move(mesh));
        r.set_shared_material(std::move(material));
        return r;
    }
    ParticleSystem& effect(const Vec3& at, std::shared_ptr<Material> material, int count,
                           Color start = rgb(1, 1, 1)) {
        auto& o = engine.create_object("effect");
        o.transform().set_position(at);
        Engine::AwakeBatch batch(engine);
        auto& ps = o.add_component<ParticleSystem>();
        ps.main.play_on_awake = false;
        ps.main.start_speed = 0;
        ps.main.start_size = 1;
        ps.main.start_lifetime = 100;
        ps.main.start_color = start;
        ps.emission.rate_over_time = 0;
        ps.shape.shape = EmitterShape::sphere;
        ps.shape.radius = 0;
        ps.material = std::move(material);
        ps.emit(count);
        return ps;
    }

    Texture frame(SceneRenderer& renderer) {
        engine.step();
        renderer.draw(engine, kWidth, kHeight);
        return window_->read_pixels();
    }
    // The colour drawn where `cam` shows the world point.
    static Color at(const Texture& image, const Camera& cam, const Vec3& world) {
        const Vec3 v = cam.world_to_viewport_point(world);
        return pixel(image, int(v.x * kWidth), int((1 - v.y) * kHeight));
    }
    static Color pixel(const Texture& image, int x, int y) {  // y from the top
        const auto* p = image.pixels.data() + (std::size_t(y) * kWidth + std::size_t(x)) * 4;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }

    static inline std::unique_ptr<Window> window_;
    static inline std::string error_;
    static inline std::unique_ptr<GlTextureCache> textures_;
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
};

TEST_F(SceneRendererTest, LitCubeShowsItsFacesInThreeShadesWhereTheCameraPutsIt) {
    SceneRenderer renderer(*textures_);
    Camera& cam = camera({-3, 4, -5}, {0.8f, 0, 0}, CameraClear::solid_color, rgb(0.1f, 0.2f, 0.3f));
    auto lit = Material::make("lit", ShaderKind::lit, rgb(0.8f, 0.4f, 0.2f));
    MeshRenderer& lit_cube = object({0, 0, 0}, lit);
    object({2, 0, 0}, Material::make("unlit", ShaderKind::unlit, rgb(0.3f, 0.6f, 0.9f)));
    for (int k = 0; k < 50; ++k) object({200.0f + float(k) * 2, 0, 0}, lit);  // far outside the view

    const Texture image = frame(renderer);
    const SceneLight& light = renderer.light();
    const Vec3 to_light = -glm::normalize(light.direction);
    auto shaded = [&](const Color& c, const Vec3& normal) {
        const float s = light.ambient.r + light.color.r * std::max(glm::dot(normal, to_light), 0.0f);
        return rgb(c.r * s, c.g * s, c.b * s);
    };
    const Color base = lit->color;
    EXPECT_TRUE(near_color(at(image, cam, {0, 0.5f, 0}), shaded(base, {0, 1, 0}))) << "top";
    EXPECT_TRUE(near_color(at(image, cam, {0, 0, -0.5f}), shaded(base, {0, 0, -1}))) << "front";
    EXPECT_TRUE(near_color(at(image, cam, {-0.5f, 0, 0}), shaded(base, {-1, 0, 0}))) << "left side";
    // the three shades are told apart
    EXPECT_GT(at(image, cam, {0, 0.5f, 0}).r - at(image, cam, {0, 0, -0.5f}).r, 0.1f);
    EXPECT_GT(at(image, cam, {0, 0, -0.5f}).r - at(image, cam, {-0.5f, 0, 0}).r, 0.05f);
    // unlit: the plain colour on every face
    EXPECT_TRUE(near_color(at(image, cam, {2, 0.5f, 0}), rgb(0.3f, 0.6f, 0.9f)));
    EXPECT_TRUE(near_color(at(image, cam, {2, 0, -0.5f}), rgb(0.3f, 0.6f, 0.9f)));
    EXPECT_TRUE(near_color(pixel(image, 1, 1), rgb(0.1f, 0.2f, 0.3f))) << "background";
    EXPECT_EQ(renderer.stats().cameras, 1);
    EXPECT_EQ(renderer.stats().renderers, 2);  // the far cubes are neither drawn nor counted
    EXPECT_EQ(renderer.stats().draw_calls, 2);

    // a material changed between frames shows in the next one; a hidden renderer is gone
    lit->color = rgb(0.2f, 0.9f, 0.3f);
    const Texture recoloured = frame(renderer);
    EXPECT_TRUE(near_color(at(recoloured, cam, {0, 0.5f, 0}), shaded(lit->color, {0, 1, 0})));
    lit_cube.set_visible(false);
    const Texture hidden = frame(renderer);
    EXPECT_TRUE(near_color(at(hidden, cam, {0, 0.5f, 0}), rgb(0.1f, 0.2f, 0.3f)));
    EXPECT_EQ(renderer.stats().renderers, 1);
}

// The quality level sets the pixels the view is drawn at and its anti-aliasing samples. A flat
// cube over a flat background shows only its two colours at full scale without samples; edge
// pixels between them appear where samples are averaged or a smaller view is stretched.
TEST_F(SceneRendererTest, TheQualityLevelSetsTheViewsPixelsAndSamples) {
    SceneRenderer renderer(*textures_);
    Camera& cam = camera({-3, 4, -5}, {0, 0, 0}, CameraClear::solid_color, rgb(0, 0, 1));
    object({0, 0, 0}, Material::make("red", ShaderKind::unlit, rgb(1, 0, 0)));
    auto& quality = engine.system<QualitySettings>();
    auto mixed_pixels = [&](const Texture& image) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Color c = pixel(image, x, y);
                n += !near_color(c, rgb(1, 0, 0)) && !near_color(c, rgb(0, 0, 1));
            }
        return n;
    };
    struct Case {
        int level;
        int width, height;
        bool samples;
    };
    for (const Case& c : {Case{QualitySettings::default_level, kWidth, kHeight, false},
                          Case{5, kWidth, kHeight, true}, Case{0, kWidth / 2, kHeight / 2, false},
                          Case{QualitySettings::default_level, kWidth, kHeight, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        quality.set_level(c.level);
        const Texture image = frame(renderer);
        EXPECT_EQ(renderer.stats().target_width, c.width);
        EXPECT_EQ(renderer.stats().target_height, c.height);
        if (c.samples)
            EXPECT_GE(renderer.stats().samples, 2);
        else
            EXPECT_EQ(renderer.stats().samples, 0);
        EXPECT_TRUE(near_color(at(image, cam, {0, 0.5f, 0}), rgb(1, 0, 0))) << "the cube, where it stands";
        EXPECT_TRUE(near_color(pixel(image, 1, 1), rgb(0, 0, 1))) << "background";
        if (c.width == kWidth && !c.samples)
            EXPECT_EQ(mixed_pixels(image), 0);
        else
            EXPECT_GT(mixed_pixels(image), 10);
    }
}

TEST_F(SceneRendererTest, RenderersThatDrawAlikeShareOneCallWithTheirOwnColours) {
    SceneRenderer renderer(*textures_);
    Camera& cam = camera({0, 12, 0}, {0, 0, 0});  // looking down on a 6 × 6 board
    auto red = Material::make("red", ShaderKind::unlit, rgb(1, 0, 0));
    auto blue = Material::make("blue", ShaderKind::unlit, rgb(0, 0, 1));  // another material, same look
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z)
            object({float(x) * 1.5f - 3.75f, 0, float(z) * 1.5f - 3.75f}, z < 3 ? red : blue);
    const Texture image = frame(renderer);
    EXPECT_EQ(renderer.stats().renderers, 36);
    EXPECT_EQ(renderer.stats().draw_calls, 1);
    EXPECT_TRUE(near_color(at(image, cam, {-3.75f, 0.5f, -3.75f}), rgb(1, 0, 0)));
    EXPECT_TRUE(near_color(at(image, cam, {3.75f, 0.5f, 3.75f}), rgb(0, 0, 1)));

    // a different look (lit) is a second call
    blue->shader = ShaderKind::lit;
    frame(renderer);
    EXPECT_EQ(renderer.stats().draw_calls, 2);
}

TEST_F(SceneRendererTest, SkyIsAGradientThatFollowsTheViewOrAPanorama) {
    auto panorama = std::make_shared<Texture>();  // red above, green below
    panorama->width = 1;
    panorama->height = 2;
    panorama->pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    SceneRenderer renderer(*textures_, [&](const std::string& name) {
        return name == "pano" ? panorama : std::shared_ptr<Texture>{};
    });
    Camera& cam = camera({0, 0, 0}, {0, 0, 1}, CameraClear::skybox, rgb(0.5f, 0.5f, 0.5f));
    const Texture no_sky = frame(renderer);  // no Skybox yet: the background colour
    EXPECT_TRUE(near_color(pixel(no_sky, 80, 10), rgb(0.5f, 0.5f, 0.5f)));

    auto sky = Material::make("sky", ShaderKind::sky, rgb(0, 0, 1));
    sky->secondary_color = rgb(1, 1, 1);
    cam.game_object().add_component<Skybox>().set_material(sky);
    const Texture level = frame(renderer);
    // looking level with a 60° view: the top row looks 30° up (half way), below the middle is horizon
    EXPECT_TRUE(near_color(pixel(level, 80, 0), rgb(0.5f, 0.5f, 1), 0.03f));
    EXPECT_TRUE(near_color(pixel(level, 80, kHeight - 1), rgb(1, 1, 1)));
    EXPECT_TRUE(near_color(pixel(level, 80, kHeight / 2 + 2), rgb(1, 1, 1)));
    EXPECT_EQ(renderer.stats().draw_calls, 1);

    cam.transform().set_euler_angles({-90, 0, 0});
    ASSERT_NEAR(cam.transform().forward().y, 1, 1e-4);
    const Texture up = frame(renderer);
    EXPECT_TRUE(near_color(pixel(up, 80, 60), rgb(0, 0, 1), 0.03f));

    sky->main_texture = "pano";
    const Texture pano_up = frame(renderer);
    EXPECT_TRUE(near_color(pixel(pano_up, 80, 60), rgb(1, 0, 0)));
    cam.transform().set_euler_angles({90, 0, 0});
    const Texture pano_down = frame(renderer);
    EXPECT_TRUE(near_color(pixel(pano_down, 80, 60), rgb(0, 1, 0)));
}

TEST_F(SceneRendererTest, TransparentSurfacesBlendBackToFrontAndHideNothingBehind) {
    SceneRenderer renderer(*textures_);
    Camera& cam = camera({0, 0, 0}, {0, 0, 1});
    auto see_through = [](const char* name, Color c) {
        auto m = Material::make(name, ShaderKind::unlit, c);
        m->transparent = true;
        return m;
    };
    // each pair stands on one ray from the camera, the nearer half as far away
    // left: half-blue over an opaque red wall
    object({-1.5f, 0, 6}, Material::make("wall", ShaderKind::unlit, rgb(1, 0, 0)), Mesh::quad());
    object({-0.75f, 0, 3}, see_through("glass", {0, 0, 1, 0.5f}), Mesh::quad(), {0.4f, 0.4f, 1});
    // right: half-green in front of half-blue over black, the nearer one made first so that only
    // sorting puts it last
    object({0.75f, 0, 3}, see_through("near", {0, 1, 0, 0.5f}), Mesh::quad(), {0.4f, 0.4f, 1});
    object({1.5f, 0, 6}, see_through("far", {0, 0, 1, 0.5f}), Mesh::quad(), {0.9f, 0.9f, 1});
    // top: a glowing particle behind glass still shows through it (added light: in any order)
    effect({0, 1.5f, 6}, Material::make("glow", ShaderKind::particle, rgb(0.5f, 0.5f, 0)), 1);
    object({0, 0.75f, 3}, see_through("glass 2", {0, 0, 1, 0.5f}), Mesh::quad(), {0.4f, 0.4f, 1});

    const Texture image = frame(renderer);
    EXPECT_TRUE(near_color(at(image, cam, {-0.75f, 0, 3}), rgb(0.5f, 0, 0.5f)));
    EXPECT_TRUE(near_color(at(image, cam, {0.75f, 0, 3}), rgb(0, 0.5f, 0.25f)));
    EXPECT_TRUE(near_color(at(image, cam, {0, 0.75f, 3}), rgb(0.5f, 0.5f, 0.5f)));
    // culled from behind: a quad faces −z only
    cam.transform().set_position({0, 0, 10});
    cam.transform().set_euler_angles({0, 180, 0});
    const Texture behind = frame(renderer);
    EXPECT_TRUE(near_color(at(behind, cam, {-1.5f, 0, 6}), rgb(0, 0, 0)));
}

TEST_F(SceneRendererTest, TexturedQuadShowsItsPictureUprightAndTheOffsetMovesIt) {
    auto picture = four_colours();
    int lookups = 0;
    SceneRenderer renderer(*textures_, [&](const std::string& name) {
        ++lookups;
        return name == "four" ? picture : std::shared_ptr<Texture>{};
    });
    Camera& cam = camera({0, 0, 0}, {0, 0, 1});
    auto look = Material::make("picture", ShaderKind::unlit);
    look->main_texture = "four";
    object({0, 0, 6}, look, Mesh::quad(), {4, 4, 1});
    auto missing = Material::make("missing", ShaderKind::unlit, rgb(0.4f, 0.4f, 0.4f));
    missing->main_texture = "no such picture";
    object({3.2f, 0, 6}, missing, Mesh::quad(), {1, 1, 1});

    struct Case {
        const char* what;
        Vec2 offset;
        Color tint;
        Color top_left, top_right, bottom_left, bottom_right;
    };
    const Case cases[] = {
        {"as it is", {0, 0}, rgb(1, 1, 1), rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1), rgb(1, 1, 1)},
        {"offset half across, wrapping",
         {0.5f, 0},
         rgb(1, 1, 1),
         rgb(0, 1, 0),
         rgb(1, 0, 0),
         rgb(1, 1, 1),
         rgb(0, 0, 1)},
        {"tinted by the colour",
         {0, 0},
         rgb(0.5f, 0.5f, 0.5f),
         rgb(0.5f, 0, 0),
         rgb(0, 0.5f, 0),
         rgb(0, 0, 0.5f),
         rgb(0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        look->main_texture_offset = c.offset;
        look->color = c.tint;
        const Texture image = frame(renderer);
        EXPECT_TRUE(near_color(at(image, cam, {-1, 1, 6}), c.top_left));
        EXPECT_TRUE(near_color(at(image, cam, {1, 1, 6}), c.top_right));
        EXPECT_TRUE(near_color(at(image, cam, {-1, -1, 6}), c.bottom_left));
        EXPECT_TRUE(near_color(at(image, cam, {1, -1, 6}), c.bottom_right));
        EXPECT_TRUE(near_color(at(image, cam, {3.2f, 0, 6}), rgb(0.4f, 0.4f, 0.4f))) << "plain colour";
    }
    EXPECT_EQ(lookups, 2);             // each name asked for once
    textures_->collect();              // what earlier tests left behind
    EXPECT_EQ(textures_->size(), 1u);  // a missing picture uploads nothing
}

TEST_F(SceneRendererTest, ParticlesAreSpritesOfTheirSizeAddedOrBlended) {
    SceneRenderer renderer(*textures_);
    Camera& cam = camera({0, 0, 0}, {0, 0, 1}, CameraClear::solid_color, rgb(0.2f, 0.2f, 0.2f));
    effect({-1, 0, 5}, Material::make("glow", ShaderKind::particle, rgb(0.5f, 0.5f, 1)), 1, rgb(1, 0.5f, 0));
    effect({1, 0, 5}, Material::make("smoke", ShaderKind::unlit, rgb(1, 1, 1)), 3, rgb(0, 0, 1));
    effect({300, 0, 5}, nullptr, 10);  // out of view

    const Texture image = frame(renderer);
    // additive: background + particle colour × material colour
    EXPECT_TRUE(near_color(at(image, cam, {-1, 0, 5}), rgb(0.7f, 0.45f, 0.2f)));
    // blended by alpha: covers the background
    EXPECT_TRUE(near_color(at(image, cam, {1, 0, 5}), rgb(0, 0, 1)));
    // the size is the diameter: 0.7 from the centre is clear of a sprite 1 across
    EXPECT_TRUE(near_color(at(image, cam, {1.7f, 0, 5}), rgb(0.2f, 0.2f, 0.2f)));
    EXPECT_TRUE(near_color(at(image, cam, {1, 0.7f, 5}), rgb(0.2f, 0.2f, 0.2f)));
    EXPECT_EQ(renderer.stats().particles, 4);
    EXPECT_EQ(renderer.stats().draw_calls, 2);

    // an effect scaled up with its object draws its sprites bigger: 0.7 from the centre is covered now
    auto& grown =
        effect({-1.5f, -1.9f, 5}, Material::make("grown", ShaderKind::unlit, rgb(1, 1, 1)), 1, rgb(0, 1, 0));
    grown.transform().set_local_scale({3, 3, 3});
    const Texture scaled = frame(renderer);
    EXPECT_TRUE(
        near_color(at(scaled, cam, {-0.8f, -1.9f, 5}), rgb(0, 1, 0), 0.08f));  // the dot softens outwards
    EXPECT_TRUE(near_color(at(scaled, cam, {-1.5f, -1.2f, 5}), rgb(0, 1, 0), 0.08f));
}

TEST_F(SceneRendererTest, CamerasDrawInDepthOrderEachClearingItsOwnWay) {
    SceneRenderer renderer(*textures_);
    // the back camera looks away from the cube, at a small blue wall just in front of it
    Camera& back = camera({0, 0, -10}, {0, 0, -20}, CameraClear::solid_color, rgb(1, 0, 0));
    Camera& front = camera({0, 0, -3}, {0, 0, 0}, CameraClear::depth_only);
    back.depth = 0;
    front.depth = 1;
    object({0, 0, -11}, Material::make("wall", ShaderKind::unlit, rgb(0, 0, 1)), Mesh::cube(),
           {0.8f, 0.8f, 0.1f});
    object({0, 0, 0}, Material::make("cube", ShaderKind::unlit, rgb(0, 1, 0)));

    struct Case {
        const char* what;
        float front_depth;
        CameraClear front_clear;
        Color centre;
    };
    const Case cases[] = {
        {"front last, depth cleared: its cube over the back camera's wall", 1, CameraClear::depth_only,
         rgb(0, 1, 0)},
        {"front last, nothing cleared: the wall's depth hides the cube", 1, CameraClear::nothing,
         rgb(0, 0, 1)},
        {"front first: the back camera's clear wipes it out", -1, CameraClear::depth_only, rgb(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front.depth = c.front_depth;
        front.clear = c.front_clear;
        const Texture image = frame(renderer);
        EXPECT_EQ(renderer.stats().cameras, 2);
        EXPECT_TRUE(near_color(pixel(image, 80, 60), c.centre));
        EXPECT_TRUE(near_color(pixel(image, 2, 2), rgb(1, 0, 0)));  // the back camera's clear
    }
}

TEST_F(SceneRendererTest, MeshesGoToTheCardOnceAndLeaveWithTheirMesh) {
    SceneRenderer renderer(*textures_);
    Camera& cam = camera({0, 0, -3}, {0, 0, 0});
    // one triangle, wound clockwise as seen from the camera
    auto triangle = Mesh::custom("triangle",
                                 {{{-1, -1, 0}, {0, 0, -1}, {0, 0}},
                                  {{0, 1, 0}, {0, 0, -1}, {0.5f, 1}},
                                  {{1, -1, 0}, {0, 0, -1}, {1, 0}}},
                                 {0, 1, 2});
    ASSERT_TRUE(triangle);
    auto& shape = object({0, 0, 0}, Material::make("t", ShaderKind::unlit, rgb(1, 1, 0)), triangle);
    object({5, 0, 0}, Material::make("c", ShaderKind::unlit), Mesh::cube());  // off screen
    const Texture image = frame(renderer);
    EXPECT_TRUE(near_color(at(image, cam, {0, -0.5f, 0}), rgb(1, 1, 0)));
    EXPECT_EQ(renderer.meshes_on_card(), 1u);  // only what was drawn
    frame(renderer);
    EXPECT_EQ(renderer.meshes_on_card(), 1u);

    engine.destroy(shape.game_object());
    triangle.reset();
    frame(renderer);  // the object goes at the end of the step, and the draw after it lets go
    EXPECT_EQ(renderer.meshes_on_card(), 0u);

    // and with no live camera the picture is black
    cam.set_enabled(false);
    const Texture none = frame(renderer);
    EXPECT_EQ(renderer.stats().cameras, 0);
    EXPECT_TRUE(near_color(pixel(none, 80, 60), rgb(0, 0, 0)));
}

TEST_F(SceneRendererTest, AShaderThatDoesNotCompileThrowsWithTheCompilersLog) {
    const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* broken = "#version 330 core\nout vec4 c;\nvoid main() { c = undefined_thing; }\n";
    try {
        GlProgram program("test shader", vertex, broken);
        FAIL() << "compiled";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("test shader: the fragment shader does not compile"), std::string::npos) << what;
        EXPECT_NE(what.find("undefined_thing"), std::string::npos) << what;
    }
}

}  // namespace
}  // namespace platform
