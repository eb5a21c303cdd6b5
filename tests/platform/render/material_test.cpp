// Shared materials and per-renderer copies.
#include "render_fixture.h"

namespace platform {
namespace {

using testing::RenderTest;

TEST_F(RenderTest, AChangeToASharedMaterialShowsOnEveryRenderer) {
    auto stone = Material::make("stone", ShaderKind::lit, {0.5f, 0.5f, 0.5f, 1});
    MeshRenderer& a = cube("a", {0, 0, 0});
    MeshRenderer& b = cube("b", {1, 0, 0});
    a.set_shared_material(stone);
    // The second list starts with stone, since shared_material() is expected to return the first
    // entry.
    b.set_shared_materials({stone, Material::make("moss")});
    // a template copy shares the template's materials too
    MeshRenderer* c = engine.instantiate(a.game_object()).get_component<MeshRenderer>();
    ASSERT_NE(c, nullptr);

    // Changed through the test's own pointer, with no call to the renderers, so they must hold the
    // same object to show it.
    stone->color = {1, 0, 0, 1};
    for (MeshRenderer* r : {&a, &b, c}) {
        EXPECT_EQ(r->shared_material(), stone);
        EXPECT_EQ(r->shared_material()->color, (Color{1, 0, 0, 1}));
    }
    EXPECT_EQ(b.shared_materials().size(), 2u);
}

TEST_F(RenderTest, AnOwnMaterialIsACopyForThatRendererOnly) {
    auto sea = Material::make("sea", ShaderKind::unlit);
    sea->main_texture = "water";
    MeshRenderer& a = cube("a", {0, 0, 0});
    MeshRenderer& b = cube("b", {1, 0, 0});
    a.set_shared_material(sea);
    b.set_shared_material(sea);

    // The first call makes the copy and puts it in the renderer's place for the shared one. Later
    // calls return that same object, so the reference stays usable for further edits.
    Material& own = a.material();
    EXPECT_EQ(&own, &a.material());  // made once
    EXPECT_EQ(own.name, "sea (Instance)");
    EXPECT_EQ(own.main_texture, "water");
    own.color = {0, 0, 1, 1};
    // Still the default white, and b still points at the shared object, so the blue reached only
    // a's copy.
    EXPECT_EQ(sea->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(b.shared_material(), sea);

    // a renderer without any material gets a plain one
    MeshRenderer& bare = cube("bare", {2, 0, 0});
    EXPECT_EQ(bare.material().shader, ShaderKind::lit);
    EXPECT_EQ(bare.material().color, (Color{1, 1, 1, 1}));
}

// Scrolls its renderer's texture every physics step, the way scenery water does.
struct Scroller : ComponentOf<Scroller> {
    Vec2 per_step{0.01f, -0.02f};
    // The first step gives the renderer its own copy and later steps add to it. Going through
    // shared_material() would scroll every renderer that uses the material.
    void fixed_update() override {
        auto* r = game_object().get_component<MeshRenderer>();
        r->material().main_texture_offset += per_step;
    }
};

TEST_F(RenderTest, TextureOffsetAccumulatesOnTheRenderersMaterial) {
    auto water = Material::make("water", ShaderKind::unlit);
    MeshRenderer& sea = cube("sea", {0, 0, 0});
    MeshRenderer& lake = cube("lake", {5, 0, 0});
    sea.set_shared_material(water);
    lake.set_shared_material(water);
    sea.game_object().add_component<Scroller>();

    engine.run_seconds(1.0);  // 50 physics steps of 0.02 s
    // Returns the copy the scroller has been changing, so the sum is 50 × 0.01 = 0.5 and 50 ×
    // -0.02 = -1. The tolerance allows for rounding in 50 float additions.
    const Vec2 offset = sea.material().main_texture_offset;
    EXPECT_NEAR(offset.x, 0.5f, 1e-4f);
    EXPECT_NEAR(offset.y, -1.0f, 1e-4f);
    EXPECT_EQ(sea.material().main_texture_scale, Vec2(1, 1));
    EXPECT_EQ(lake.shared_material()->main_texture_offset, Vec2(0, 0));  // the shared one stays put
}

}  // namespace
}  // namespace platform
