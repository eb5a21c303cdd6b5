// New bodies and boxes take their place in the world where their objects stand at the next step
// or query, not where they were made, and a box made before its body joins the body.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

namespace platform {
namespace {

TEST(PhysicsWorldPlacement, AnUnplacedBoxIsOutOfTheWorldUntilItGetsItsBox) {
    PhysicsWorld w;
    const BodyId body = w.create_body({.position = {0, 0, 0}});
    w.create_box({.half_extents = Vec3(0.5f), .body = body});
    const ColliderId trigger = w.create_box({.center = {5, 0, 0}, .is_trigger = true, .placed = false});
    EXPECT_FALSE(w.raycast_down({5, 3, 0}, 10));
    w.set_position(body, {5, 0, 0});
    w.step(0.02f);
    EXPECT_TRUE(w.trigger_events().empty());
    EXPECT_TRUE(w.is_alive(trigger));

    w.set_box(trigger, {5, 0, 0}, Vec3(0.5f));
    ASSERT_TRUE(w.raycast_down({5, 3, 0}, 10));
    w.step(0.02f);
    ASSERT_EQ(w.trigger_events().size(), 1u);
    EXPECT_EQ(w.trigger_events()[0].phase, TriggerPhase::enter);
}

class PlacementScene : public ::testing::Test {
protected:
    PlacementScene() { Log::instance().set_echo_to_stderr(false); }
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
    PhysicsSystem& physics = engine.system<PhysicsSystem>();
};

TEST_F(PlacementScene, CopiesMovedRightAfterTheyAreMadeAreFoundOnlyWhereTheyStand) {
    auto& tmpl = engine.create_object("tile");
    auto& piece = engine.create_object("piece", &tmpl);
    piece.add_component<Rigidbody>().set_kinematic(true);
    piece.add_component<BoxCollider>();
    tmpl.transform().set_local_position({0, -2, -50});
    for (int k = 0; k < 3; ++k) {
        auto& t = engine.instantiate(tmpl);
        t.transform().set_local_position({static_cast<float>(k), -2, 0});
    }
    for (int k = 0; k < 3; ++k) {
        auto hit = physics.raycast_down({static_cast<float>(k), 0, 0}, 5);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, 1.5f, 1e-5);
    }
    auto at_template = physics.raycast_down({0, 0, -50}, 5);
    ASSERT_TRUE(at_template);  // only the template itself
    EXPECT_EQ(&at_template->collider->game_object(), &piece);
}

TEST_F(PlacementScene, ABoxAlreadyInTheWorldJoinsABodyAddedLaterAndFallsWithIt) {
    auto& o = engine.create_object("crate");
    o.transform().set_local_position({0, 10, 0});
    o.add_component<BoxCollider>();
    engine.run_frames(2);
    ASSERT_TRUE(physics.raycast_down({0, 12, 0}, 5));
    o.add_component<Rigidbody>();  // dynamic, with gravity
    engine.run_seconds(0.5);
    const float y = o.transform().position().y;
    EXPECT_LT(y, 10 - 0.9f);  // about g t² / 2 = 1.2
    auto hit = physics.raycast_down({0, 12, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 12 - (y + 0.5f), 1e-3);  // the box went down with its body
}

TEST_F(PlacementScene, OnlyBodiesThatCanMoveAreWrittenBackAfterASwitch) {
    auto& a = engine.create_object("a");
    a.transform().set_local_position({0, 5, 0});
    auto& ra = a.add_component<Rigidbody>();
    a.add_component<BoxCollider>();
    ra.set_kinematic(true);
    engine.run_seconds(0.5);
    EXPECT_FLOAT_EQ(a.transform().position().y, 5);
    ra.set_kinematic(false);  // released, like a dropped tile
    engine.run_seconds(0.5);
    const float fallen = a.transform().position().y;
    EXPECT_LT(fallen, 5 - 0.9f);
    ra.set_kinematic(true);
    ra.set_kinematic(false);  // switched back and forth between steps: listed once
    ra.set_kinematic(true);
    engine.run_seconds(0.5);
    EXPECT_FLOAT_EQ(a.transform().position().y, fallen);
}

}  // namespace
}  // namespace platform
