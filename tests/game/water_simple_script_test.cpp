/*
 * Checks that WaterSimpleScript scrolls its renderer's texture by a fixed offset per physics step.
 * The sea and the lake start with one shared material, but only the sea has the script, so the
 * lake shows whether the shared material was changed. The tests run the engine, count the physics
 * steps and derive the expected offset from that count.
 */
#include "game/water_simple_script.h"

#include <cmath>

#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "scenery_fixture.h"

namespace {

using platform::MeshRenderer;
using platform::Vec2;

class WaterSimpleScriptTest : public scenery_testing::SceneryTest {
protected:
    WaterSimpleScriptTest() {
        // A start other than zero shows that the steps are added to the material's offset instead
        // of replacing it.
        water_look->main_texture_offset = Vec2(0.25f, 0);
        auto& sea = engine.create_object("sea");
        sea_renderer = &sea.add_component<MeshRenderer>();
        sea_renderer->set_shared_material(water_look);
        water = &sea.add_component<WaterSimpleScript>();
        water->offestValue = Vec2(0.01f, -0.005f);
        auto& lake = engine.create_object("lake");
        lake_renderer = &lake.add_component<MeshRenderer>();
        lake_renderer->set_shared_material(water_look);
    }
    // Physics steps run since the engine began (the water starts before the first one).
    long fixed_steps() const {
        // Rounded because the quotient of two floating-point times can fall just below a whole
        // number, and truncation would then lose a step.
        return std::lround(engine.time().fixed_time / engine.time().fixed_delta_time);
    }
    // The offset is expected to grow without wrapping: after 100 steps x is 0.25 + 1 = 1.25 and y
    // is -0.5.
    void expect_offset(long steps) {
        EXPECT_NEAR(sea_renderer->material().main_texture_offset.x, 0.25f + 0.01f * steps, 1e-4f);
        EXPECT_NEAR(sea_renderer->material().main_texture_offset.y, -0.005f * steps, 1e-4f);
    }

    std::shared_ptr<platform::Material> water_look = platform::Material::make("water");
    MeshRenderer* sea_renderer = nullptr;
    MeshRenderer* lake_renderer = nullptr;
    WaterSimpleScript* water = nullptr;
};

TEST_F(WaterSimpleScriptTest, EveryPhysicsStepAddsTheOffsetToTheRenderersOwnMaterial) {
    engine.run_seconds(2);
    EXPECT_EQ(water->rend.get(), sea_renderer);
    EXPECT_EQ(fixed_steps(), 100);
    expect_offset(100);
    // the lake shares the material the sea started with; only the sea's own copy moves
    EXPECT_EQ(water_look->main_texture_offset, Vec2(0.25f, 0));
    EXPECT_EQ(lake_renderer->shared_material(), water_look);
    EXPECT_NE(sea_renderer->shared_material(), water_look);
}

TEST_F(WaterSimpleScriptTest, TheWaterFollowsTheTimeScale) {
    engine.run_seconds(1);
    const long before = fixed_steps();
    engine.set_time_scale(0);
    engine.run_seconds(1);
    EXPECT_EQ(fixed_steps(), before);
    expect_offset(before);
    engine.set_time_scale(0.5f);
    engine.run_seconds(2);
    // Two seconds at half speed are one second of game time, which is 50 steps of 0.02 s.
    EXPECT_EQ(fixed_steps(), before + 50);
    expect_offset(before + 50);
}

TEST_F(WaterSimpleScriptTest, WithoutARendererTheWaterDoesNothing) {
    auto& pond = engine.create_object("pond").add_component<WaterSimpleScript>();
    // This large offset would show up plainly if the pond's script moved the sea's material by
    // mistake.
    pond.offestValue = Vec2(1, 1);
    engine.run_seconds(1);
    EXPECT_FALSE(pond.rend);
    expect_offset(fixed_steps());  // the sea goes on as before
}

}  // namespace
