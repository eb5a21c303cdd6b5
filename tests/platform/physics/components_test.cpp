// The physics components in scenes: bodies follow their objects, triggers reach both objects.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"
#include "support/quick_teardown.h"

namespace platform {
namespace {

struct TriggerLog : ComponentOf<TriggerLog> {
    std::vector<std::string>* log = nullptr;
    void on_trigger_enter(Collider& other) override { log->push_back(name() + " enter " + other.name()); }
    void on_trigger_exit(Collider& other) override { log->push_back(name() + " exit " + other.name()); }
};

class PhysicsScene : public ::testing::Test {
protected:
    PhysicsScene() { Log::instance().set_echo_to_stderr(false); }

    GameObject& tile(float x, float z) {
        auto& t = engine.create_object("tile", &path);
        t.transform().set_local_position({x, -2, z});
        t.add_component<BoxCollider>();
        return t;
    }
    GameObject& player(const Vec3& at) {
        auto& p = engine.create_object("_user");
        p.transform().set_local_position(at);
        p.add_component<Rigidbody>();
        p.add_component<BoxCollider>();
        return p;
    }

    std::vector<std::string> events;
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
    GameObject& path = engine.create_object("path");
};

TEST_F(PhysicsScene, ABodyFallsOntoATileAndRestsOnIt) {
    tile(0, 0);
    auto& p = player({0, 23, 0});
    engine.run_seconds(4);
    EXPECT_NEAR(p.transform().position().y, -1, 1e-4);
    engine.run_seconds(4);
    EXPECT_NEAR(p.transform().position().y, -1, 1e-4);
    EXPECT_NEAR(p.get_component<Rigidbody>()->velocity().y, 0, 1e-4);
}

TEST_F(PhysicsScene, TravellingOffTheEndOfThePathFalls) {
    for (int k = 0; k < 5; ++k) tile(static_cast<float>(k), 0);
    auto& p = player({0, -1, 0});
    float lowest_on_path = 0;
    // the game moves the object along x every frame and leaves y to physics
    for (int f = 0; f < 240; ++f) {
        Vec3 at = p.transform().local_position();
        at.x = static_cast<float>(f) * 0.04f;
        p.transform().set_local_position(at);
        engine.step();
        if (at.x < 4.4f) lowest_on_path = std::min(lowest_on_path, p.transform().position().y + 1);
    }
    EXPECT_GT(lowest_on_path, -1e-3f);
    EXPECT_LT(p.transform().position().y, -4);
}

TEST_F(PhysicsScene, TriggersTellBothObjectsOncePerEntry) {
    for (int k = 0; k < 10; ++k) tile(static_cast<float>(k), 0);
    auto& marker = engine.create_object("checkpoint");
    marker.transform().set_local_position({5, -1, 0});
    marker.add_component<BoxCollider>().set_trigger(true);
    marker.add_component<TriggerLog>().log = &events;
    auto& p = player({0, -1, 0});
    p.add_component<TriggerLog>().log = &events;
    for (int f = 0; f < 200; ++f) {
        Vec3 at = p.transform().local_position();
        at.x = std::min(9.0f, static_cast<float>(f) * 0.05f);
        p.transform().set_local_position(at);
        engine.step();
    }
    EXPECT_EQ(events, (std::vector<std::string>{"checkpoint enter _user", "_user enter checkpoint",
                                                "checkpoint exit _user", "_user exit checkpoint"}));
}

TEST_F(PhysicsScene, RayDownFindsTheTileUnderAndInactiveObjectsLeaveTheWorld) {
    auto& near_tile = tile(3, 0);
    auto& sys = engine.system<PhysicsSystem>();
    auto hit = sys.raycast_down({3, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->game_object(), &near_tile);
    EXPECT_NEAR(hit->distance, 0.5f, 1e-5);
    EXPECT_FALSE(sys.raycast_down({3, 9, 0}, 10));         // reaches only to y = -1
    near_tile.transform().set_local_position({3, -2, 7});  // moved: found where it is now
    EXPECT_FALSE(sys.raycast_down({3, -1, 0}, 10));
    EXPECT_TRUE(sys.raycast_down({3, -1, 7}, 10));
    near_tile.set_active(false);
    EXPECT_FALSE(sys.raycast_down({3, -1, 7}, 10));
    near_tile.set_active(true);
    EXPECT_TRUE(sys.raycast_down({3, -1, 7}, 10));
    engine.destroy(near_tile);
    engine.step();
    EXPECT_FALSE(sys.raycast_down({3, -1, 7}, 10));
}

// A box that moved and was then destroyed leaves a stale move behind; the object is freed before
// the next sync, and a new box takes over its world slot and its registry entry.
TEST_F(PhysicsScene, AMoveOfABoxFreedBeforeTheNextSyncIsDropped) {
    auto& sys = engine.system<PhysicsSystem>();
    auto& gone = tile(3, 0);
    ASSERT_TRUE(sys.raycast_down({3, -1, 0}, 10));
    gone.transform().set_local_position({6, -2, 0});  // queued for the next sync
    engine.destroy_immediate(gone);
    engine.step();  // a frame shorter than the physics step: no sync, the object is freed at its end
    auto& next = tile(9, 0);
    const auto hit = sys.raycast_down({9, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->game_object(), &next);
    EXPECT_FALSE(sys.raycast_down({6, -1, 0}, 10));
    EXPECT_FALSE(sys.raycast_down({3, -1, 0}, 10));
}

TEST_F(PhysicsScene, KinematicBodiesStayWhereTheirObjectIsPut) {
    auto& p = player({0, 5, 0});
    auto& rb = *p.get_component<Rigidbody>();
    rb.set_kinematic(true);
    rb.set_use_gravity(false);
    engine.run_seconds(1);
    EXPECT_FLOAT_EQ(p.transform().position().y, 5);
    rb.set_kinematic(false);
    rb.set_use_gravity(true);
    engine.run_seconds(0.5);
    EXPECT_LT(p.transform().position().y, 5 - 0.9f);  // about g t² / 2 = 1.2
}

TEST_F(PhysicsScene, CopiedTilesCollideWhereTheCopiesStand) {
    auto& tmpl = tile(0, 0);
    tmpl.set_active(false);
    for (int k = 0; k < 3; ++k) {
        auto& t = engine.instantiate(tmpl, &path);
        t.transform().set_local_position({static_cast<float>(10 + k), -2, 0});
        t.set_active(true);
    }
    EXPECT_FALSE(engine.system<PhysicsSystem>().raycast_down({0, -1, 0}, 10));  // the template sleeps
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(engine.system<PhysicsSystem>().raycast_down({static_cast<float>(10 + k), -1, 0}, 10));
}

// A tile as a level builds it: a kinematic body on the tile and its box on the piece below. Taken
// apart whole, both leave the world (however the engine tears objects down); a body destroyed on
// its own leaves its boxes behind as static ones, where they stood.
TEST_F(PhysicsScene, ABodysBoxesLeaveWithItOrStayBehindWhereTheyStood) {
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick teardown" : "object by object");
        const test_support::QuickTeardown way(quick);
        Engine e{std::make_unique<SimClock>(1.0 / 60.0)};
        auto& sys = e.system<PhysicsSystem>();
        const auto make_tile = [&](float x) -> GameObject& {
            auto& t = e.create_object("tile");
            t.transform().set_local_position({x, -2, 0});
            auto& body = t.add_component<Rigidbody>();
            body.set_kinematic(true);
            body.set_use_gravity(false);
            e.create_object("piece", &t).add_component<BoxCollider>();
            return t;
        };
        auto& whole = make_tile(0);
        auto& kept = make_tile(5);
        e.step();
        ASSERT_TRUE(sys.raycast_down({0, -1, 0}, 10));
        ASSERT_TRUE(sys.raycast_down({5, -1, 0}, 10));
        e.destroy(whole);
        e.destroy(*kept.get_component<Rigidbody>());
        e.step();
        EXPECT_FALSE(sys.raycast_down({0, -1, 0}, 10));
        EXPECT_EQ(sys.world().body_count(), 0u);
        const auto hit = sys.raycast_down({5, -1, 0}, 10);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->name(), "piece");
        EXPECT_NEAR(hit->distance, 0.5f, 1e-5);
        EXPECT_EQ(sys.world().collider_count(), 1u);
    }
}

}  // namespace
}  // namespace platform
