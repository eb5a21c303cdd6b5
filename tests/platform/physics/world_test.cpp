#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace platform {
namespace {

constexpr float kDt = 0.02f;
const Vec3 kUnitHalf{0.5f};

ColliderId add_tile(PhysicsWorld& w, const Vec3& center, const Vec3& half = kUnitHalf, uint64_t user = 0) {
    return w.create_box({.center = center, .half_extents = half, .user = user});
}

struct Player {
    BodyId body;
    ColliderId box;
};

Player add_player(PhysicsWorld& w, const Vec3& at, uint64_t user = 1) {
    Player p;
    p.body = w.create_body({.position = at});
    p.box = w.create_box({.half_extents = kUnitHalf, .body = p.body, .user = user});
    return p;
}

// Moves a body along x/z as the game does each frame, leaving y to the physics.
void walk_to(PhysicsWorld& w, BodyId b, float x, float z) { w.set_position(b, {x, w.position(b).y, z}); }

// Distance to the first thing under `origin`, or -1.
float down_distance(const PhysicsWorld& w, const Vec3& origin, float max = 20) {
    const auto hit = w.raycast_down(origin, max);
    return hit ? hit->distance : -1.0f;
}
ColliderId down_collider(const PhysicsWorld& w, const Vec3& origin) {
    const auto hit = w.raycast_down(origin, 10);
    return hit ? hit->collider : ColliderId{};
}

TEST(PhysicsFall, LandsOnATileAndStaysPut) {
    struct Case {
        float start_y, tile_half_y;
    };
    // the game's drop from 23 units, a thin tile, and a fall far faster than the tile is thick per step
    for (const Case c : {Case{23, 0.5f}, Case{23, 0.05f}, Case{500, 0.05f}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.start_y << " onto half height " << c.tile_half_y);
        PhysicsWorld w;
        add_tile(w, {0, -2, 0}, {0.5f, c.tile_half_y, 0.5f});
        const Player p = add_player(w, {0, c.start_y, 0});
        const float rest = -2 + c.tile_half_y + 0.5f;
        float lowest = c.start_y;
        for (int i = 0; i < 800; ++i) {
            w.step(kDt);
            lowest = std::min(lowest, w.position(p.body).y);
        }
        EXPECT_GE(lowest, rest - 1e-4f);  // never sank in on the way
        const float y0 = w.position(p.body).y;
        EXPECT_NEAR(y0, rest, 1e-4f);
        for (int i = 0; i < 500; ++i) {
            w.step(kDt);
            ASSERT_NEAR(w.position(p.body).y, y0, 1e-4f) << "step " << i;
            ASSERT_LT(glm::length(w.velocity(p.body)), 1e-4f) << "step " << i;
        }
    }
}

TEST(PhysicsFall, WalkingOffTheEndOfARowFallsBelowMinusFour) {
    PhysicsWorld w;
    for (int k = 0; k < 10; ++k) add_tile(w, {float(k), -2, 0});
    const Player p = add_player(w, {0, -1, 0});
    float x = 0;
    int steps_after_row = 0;
    while (w.position(p.body).y >= -4 && steps_after_row < 100) {
        x += 0.16f;  // 8 tiles per second
        walk_to(w, p.body, x, 0);
        w.step(kDt);
        if (x < 9.99f)
            ASSERT_NEAR(w.position(p.body).y, -1, 1e-4f) << "still over the row at x = " << x;
        else
            ++steps_after_row;
    }
    EXPECT_LT(w.position(p.body).y, -4);
    EXPECT_LT(steps_after_row, 60);  // about a second of free fall
}

// A row of tiles with a trigger marker standing on tile 5; the player walks along it.
struct TriggerRow : testing::Test {
    PhysicsWorld w;
    Player p;
    ColliderId marker;
    std::vector<TriggerEvent> seen;

    void SetUp() override {
        for (int k = 0; k < 12; ++k) add_tile(w, {float(k), -2, 0});
        marker = w.create_box(
            {.center = {5, -1, 0}, .half_extents = {0.5f, 1, 0.5f}, .is_trigger = true, .user = 77});
        p = add_player(w, {0, -1, 0}, 1);
    }
    void step() {
        w.step(kDt);
        seen.insert(seen.end(), w.trigger_events().begin(), w.trigger_events().end());
    }
    void walk(float from, float to, float speed = 0.16f) {
        const float dir = to > from ? 1.0f : -1.0f;
        for (float x = from; dir * (to - x) > 0; x += dir * speed) {
            walk_to(w, p.body, x, 0);
            step();
        }
    }
};

TEST_F(TriggerRow, PassingThroughEntersOnceAndExitsOnceAndReentryReportsAgain) {
    const TriggerEvent enter{TriggerPhase::enter, marker, p.box, 77, 1};
    const TriggerEvent exit{TriggerPhase::exit, marker, p.box, 77, 1};
    walk(0, 5);  // into the marker, and a few steps inside it
    EXPECT_EQ(seen, (std::vector<TriggerEvent>{enter}));
    for (int i = 0; i < 20; ++i) step();  // staying inside repeats nothing
    EXPECT_EQ(seen, (std::vector<TriggerEvent>{enter}));
    walk(5, 10);
    EXPECT_EQ(seen, (std::vector<TriggerEvent>{enter, exit}));
    walk(10, 0);
    EXPECT_EQ(seen, (std::vector<TriggerEvent>{enter, exit, enter, exit}));
}

TEST_F(TriggerRow, LeavingTheWorldInsideATriggerEndsWithoutAnExit) {
    walk(0, 5);
    ASSERT_EQ(seen.size(), 1u);
    w.set_enabled(p.box, false);
    step();
    EXPECT_EQ(seen.size(), 1u);
    w.set_enabled(p.box, true);  // back inside: a fresh entry
    step();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].phase, TriggerPhase::enter);

    w.set_enabled(p.body, false);  // the whole body leaves
    step();
    EXPECT_EQ(seen.size(), 2u);
    w.set_enabled(p.body, true);
    step();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].phase, TriggerPhase::enter);

    w.destroy_collider(marker);
    walk(5, 10);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(PhysicsTrigger, PairsCountWhenOneSideIsATriggerAndOneSideHasABody) {
    struct Case {
        const char* name;
        bool a_body, a_trigger, b_body, b_trigger, same_body;
        size_t events;
    };
    const Case cases[] = {
        {"static trigger, static box", false, true, false, false, false, 0},
        {"static trigger, kinematic box", false, true, true, false, false, 1},
        {"kinematic trigger, static box", true, true, false, false, false, 1},
        {"two triggers on bodies", true, true, true, true, false, 1},
        {"two solid boxes", true, false, true, false, false, 0},
        {"trigger and box of one body", true, true, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        const auto make_body = [&] { return w.create_body({.kinematic = true}); };
        const BodyId shared = make_body();
        const BodyId a_body = c.a_body ? (c.same_body ? shared : make_body()) : BodyId{};
        const BodyId b_body = c.b_body ? (c.same_body ? shared : make_body()) : BodyId{};
        const ColliderId a = w.create_box({.body = a_body, .is_trigger = c.a_trigger, .user = 10});
        const ColliderId b =
            w.create_box({.center = {0.3f, 0, 0}, .body = b_body, .is_trigger = c.b_trigger, .user = 20});
        w.step(kDt);
        ASSERT_EQ(w.trigger_events().size(), c.events);
        if (c.events) {
            const TriggerEvent& e = w.trigger_events()[0];
            EXPECT_EQ(e.phase, TriggerPhase::enter);
            EXPECT_EQ(e.trigger, a);  // a trigger or, of two triggers, the lower slot
            EXPECT_EQ(e.other, b);
            EXPECT_EQ(e.trigger_user, 10u);
            EXPECT_EQ(e.other_user, 20u);
        }
    }
}

// A box made a trigger while in the world (and back) stops blocking, pairs with a solid box on a
// body, and is hit by rays only when triggers count; made solid again it blocks and pairs no more.
// Worlds that keep triggers in a grid of their own and worlds with one grid must agree.
TEST(PhysicsTrigger, ABoxSwitchedToATriggerAndBackChangesHowItIsSeen) {
    for (const bool apart : {true, false}) {
        SCOPED_TRACE(apart ? "triggers apart" : "one grid");
        PhysicsWorld::set_triggers_apart_by_default(apart);
        PhysicsWorld w;
        PhysicsWorld::set_triggers_apart_by_default(true);
        const ColliderId gate = add_tile(w, {0, 0, 0}, kUnitHalf, 7);
        const BodyId mover = w.create_body({.position = {0, 3, 0}, .kinematic = true});
        w.create_box({.half_extents = kUnitHalf, .body = mover, .user = 8});
        w.step(kDt);
        EXPECT_EQ(down_collider(w, {0, 2, 0}), gate);

        w.set_trigger(gate, true);
        EXPECT_FALSE(w.raycast_down({0, 2, 0}, 10, false));
        EXPECT_EQ(down_collider(w, {0, 2, 0}), gate);
        w.set_position(mover, {0, 0.2f, 0});
        w.step(kDt);
        ASSERT_EQ(w.trigger_events().size(), 1u);
        EXPECT_EQ(w.trigger_events()[0].phase, TriggerPhase::enter);
        EXPECT_EQ(w.trigger_events()[0].trigger, gate);

        w.set_trigger(gate, false);
        w.step(kDt);
        ASSERT_EQ(w.trigger_events().size(), 1u);
        EXPECT_EQ(w.trigger_events()[0].phase, TriggerPhase::exit);
        w.set_position(mover, {5, 3, 0});
        const auto hit = w.raycast_down({0, 2, 0}, 10, false);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, gate);
    }
}

TEST(PhysicsKinematic, IgnoresGravityAndVelocityUntilMadeDynamic) {
    PhysicsWorld w;
    const BodyId b = w.create_body({.position = {0, 5, 0}, .velocity = {1, 0, 0}, .kinematic = true});
    for (int i = 0; i < 50; ++i) w.step(kDt);
    EXPECT_EQ(w.position(b), Vec3(0, 5, 0));
    w.set_kinematic(b, false);
    w.set_velocity(b, Vec3(0.0f));
    for (int i = 0; i < 50; ++i) w.step(kDt);
    EXPECT_LT(w.position(b).y, 5 - 4.0f);  // about 5 units in a second
    const Vec3 held = w.position(b);
    w.set_kinematic(b, true);
    for (int i = 0; i < 10; ++i) w.step(kDt);
    EXPECT_EQ(w.position(b), held);
    w.set_kinematic(b, false);
    w.set_use_gravity(b, false);
    w.set_velocity(b, Vec3(0.0f));
    for (int i = 0; i < 10; ++i) w.step(kDt);
    EXPECT_EQ(w.position(b), held);
}

TEST(PhysicsKinematic, PushesADynamicBodyAsideAndLiftsItFromBelow) {
    PhysicsWorld w;
    add_tile(w, {0, -2, 0}, {20, 0.5f, 0.5f});  // a long floor
    const Player p = add_player(w, {0, -1, 0});
    const BodyId pusher = w.create_body({.position = {-3, -1, 0}, .kinematic = true});
    w.create_box({.half_extents = kUnitHalf, .body = pusher});
    for (float x = -3; x < 4; x += 0.1f) {
        w.set_position(pusher, {x, -1, 0});
        w.step(kDt);
    }
    EXPECT_NEAR(w.position(p.body).x, w.position(pusher).x + 1, 1e-4f);  // kept just ahead of it
    EXPECT_NEAR(w.position(p.body).y, -1, 1e-4f);
    EXPECT_EQ(w.position(pusher), Vec3(w.position(pusher).x, -1, 0));  // the pusher itself is untouched

    const BodyId lift = w.create_body({.position = {30, -2.9f, 0}, .kinematic = true});
    w.create_box({.half_extents = {0.5f, 0.4f, 0.5f}, .body = lift});
    const Player rider = add_player(w, {30, -2.0f, 0}, 2);
    for (int i = 0; i < 30; ++i) w.step(kDt);  // settle on the lift's top at -2.5
    EXPECT_NEAR(w.position(rider.body).y, -2.0f, 1e-4f);
    for (int i = 1; i <= 40; ++i) {
        w.set_position(lift, {30, -2.9f + 0.05f * float(i), 0});
        w.step(kDt);
        ASSERT_NEAR(w.position(rider.body).y, w.position(lift).y + 0.9f, 1e-4f) << "step " << i;
    }
}

// Tiles one above another under the origin, a trigger slab between them and a tile off to the side.
struct RayColumn : testing::Test {
    PhysicsWorld w;
    ColliderId top, slab, bottom, side;
    void SetUp() override {
        top = add_tile(w, {0, -2, 0}, kUnitHalf, 1);
        slab = w.create_box(
            {.center = {0, -3.5f, 0}, .half_extents = {0.5f, 0.25f, 0.5f}, .is_trigger = true, .user = 2});
        bottom = add_tile(w, {0, -6, 0}, kUnitHalf, 3);
        side = add_tile(w, {3, -2, 0}, kUnitHalf, 4);
    }
};

TEST_F(RayColumn, HitsTheNearestColliderUnderTheOriginWithinReach) {
    struct Case {
        Vec3 origin;
        float max;
        bool triggers;
        uint64_t user;  // 0: no hit
        float distance;
    };
    const Case cases[] = {
        {{0, -1, 0}, 10, true, 1, 0.5f},         // the tile just below
        {{0.4f, -1, -0.4f}, 10, true, 1, 0.5f},  // anywhere over its top
        {{0, -1, 0}, 0.5f, true, 1, 0.5f},       // reach is inclusive
        {{0, -1, 0}, 0.49f, true, 0, 0},         // out of reach
        {{0, -2, 0}, 10, true, 2, 1.25f},        // inside the top tile: it is skipped
        {{0, -2, 0}, 10, false, 3, 3.5f},        // ...and the trigger too when asked
        {{3, 4, 0}, 10, true, 4, 5.5f},          // from far above
        {{1.8f, -1, 0}, 10, true, 0, 0},         // between tiles
        {{0, -7, 0}, 10, true, 0, 0},            // below everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.origin.x << "," << c.origin.y << "," << c.origin.z << " max " << c.max);
        const auto hit = w.raycast_down(c.origin, c.max, c.triggers);
        ASSERT_EQ(hit.has_value(), c.user != 0);
        if (!hit) continue;
        EXPECT_EQ(hit->user, c.user);
        EXPECT_EQ(w.user(hit->collider), c.user);
        EXPECT_FLOAT_EQ(hit->distance, c.distance);
        EXPECT_EQ(hit->point, c.origin - Vec3(0, c.distance, 0));
        EXPECT_EQ(hit->normal, Vec3(0, 1, 0));
    }
}

TEST_F(RayColumn, IgnoresDisabledAndDestroyedCollidersAndTheCasterItself) {
    const Player p = add_player(w, {0, -1, 0});  // resting on `top`; the ray starts inside its box
    EXPECT_EQ(down_collider(w, w.position(p.body)), top);
    w.set_enabled(top, false);
    EXPECT_EQ(down_collider(w, {0, -1, 0}), slab);
    w.set_enabled(top, true);
    EXPECT_EQ(down_collider(w, {0, -1, 0}), top);
    w.destroy_collider(top);
    EXPECT_FALSE(w.is_alive(top));
    EXPECT_EQ(down_collider(w, {0, -1, 0}), slab);
    w.set_enabled(top, true);  // a stale handle changes nothing
    EXPECT_EQ(down_collider(w, {0, -1, 0}), slab);
    EXPECT_EQ(down_collider(w, {0, 2, 0}), p.box);  // from above, the player's box is hit
}

TEST(PhysicsRay, OnASharedEdgeItHitsOneOfTheTiles) {
    PhysicsWorld w;
    const ColliderId a = add_tile(w, {0, -2, 0});
    add_tile(w, {1, -2, 0});
    const auto hit = w.raycast_down({0.5f, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, a);  // equal distances: the lower slot
}

TEST(PhysicsRay, GeneralDirectionsReportTheFaceNormal) {
    PhysicsWorld w;
    add_tile(w, {5, 0, 0});
    auto hit = w.raycast({0, 0, 0}, {2, 0, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_FLOAT_EQ(hit->distance, 4.5f);
    EXPECT_EQ(hit->normal, Vec3(-1, 0, 0));
    hit = w.raycast({5, 0, -3}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->normal, Vec3(0, 0, -1));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 0}, 10));  // no direction
    EXPECT_FALSE(w.raycast({0, 0, 0}, {-1, 0, 0}, 10));
}

TEST(PhysicsLifetime, DisabledBodiesStandStillAndBlockNothing) {
    PhysicsWorld w;
    add_tile(w, {0, -2, 0});
    const BodyId shelf = w.create_body({.position = {0, 3, 0}, .kinematic = true});
    w.create_box({.half_extents = kUnitHalf, .body = shelf});
    const Player p = add_player(w, {0, 6, 0});
    w.set_enabled(p.body, false);
    for (int i = 0; i < 50; ++i) w.step(kDt);
    EXPECT_EQ(w.position(p.body), Vec3(0, 6, 0));   // not integrated
    EXPECT_EQ(down_distance(w, {0, 10, 0}), 6.5f);  // its box is gone: the shelf is hit
    w.set_enabled(shelf, false);
    EXPECT_EQ(down_distance(w, {0, 10, 0}), 11.5f);
    w.set_enabled(p.body, true);
    for (int i = 0; i < 150; ++i) w.step(kDt);
    EXPECT_NEAR(w.position(p.body).y, -1, 1e-4f);  // fell through where the shelf was
    w.set_enabled(shelf, true);
    EXPECT_EQ(down_distance(w, {0, 10, 0}), 6.5f);
}

TEST(PhysicsLifetime, DestroyedBodiesTakeTheirCollidersAndStaleHandlesStayInert) {
    PhysicsWorld w;
    add_tile(w, {0, -2, 0});
    const Player p = add_player(w, {0, -1, 0});
    ASSERT_EQ(w.body_count(), 1u);
    ASSERT_EQ(w.collider_count(), 2u);
    w.destroy_body(p.body);
    EXPECT_FALSE(w.is_alive(p.body));
    EXPECT_FALSE(w.is_alive(p.box));
    EXPECT_EQ(w.body_count(), 0u);
    EXPECT_EQ(w.collider_count(), 1u);
    EXPECT_EQ(down_distance(w, {0, 2, 0}), 3.5f);  // straight to the tile

    const Player q = add_player(w, {0, 10, 0});  // reuses the slots under new generations
    EXPECT_EQ(q.body.slot, p.body.slot);
    EXPECT_NE(q.body, p.body);
    w.set_position(p.body, {0, 50, 0});
    w.set_kinematic(p.body, true);
    w.destroy_collider(p.box);
    w.destroy_body(p.body);
    EXPECT_EQ(w.position(q.body), Vec3(0, 10, 0));
    EXPECT_TRUE(w.is_alive(q.box));
    EXPECT_EQ(w.position(p.body), Vec3(0.0f));

    // a collider detached before its body goes stays as a static box
    w.set_body(q.box, {});
    w.destroy_body(q.body);
    EXPECT_TRUE(w.is_alive(q.box));
    EXPECT_EQ(w.world_box(q.box).center(), Vec3(0, 10, 0));
}

TEST(PhysicsLifetime, AttachedBoxesFollowTheirBodyAtAnOffset) {
    PhysicsWorld w;
    const BodyId b = w.create_body({.position = {1, 2, 3}, .kinematic = true});
    const ColliderId c = w.create_box({.center = {0, 0.5f, 0}, .half_extents = {1, 1, 1}, .body = b});
    EXPECT_EQ(w.world_box(c), (Aabb{{0, 1.5f, 2}, {2, 3.5f, 4}}));
    w.set_position(b, {10, 0, 0});
    EXPECT_EQ(w.world_box(c).center(), Vec3(10, 0.5f, 0));
    EXPECT_EQ(w.body_of(c), b);
    w.set_box(c, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(w.raycast_down({10, 5, 0}, 10));
    EXPECT_FALSE(w.raycast_down({1, 5, 3}, 10));
}

}  // namespace
// A body moved along a row of unit tiles with one missing: it drops into the gap and, moved on into
// the next tile's side, is pushed back out of that side and keeps falling instead of being lifted
// onto the tile. Slow enough it falls away; a row without the gap carries it all the way.
TEST(PhysicsSideContact, ABodyThatDroppedIntoAGapDoesNotClimbTheNextTile) {
    for (const bool gap : {true, false}) {
        SCOPED_TRACE(gap);
        PhysicsWorld w;
        for (int k = 0; k < 12; ++k)
            if (!gap || k != 4) add_tile(w, {float(k), -2, 0});
        const BodyId body = w.create_body({.position = {0, -1, 0}});
        w.create_box({.half_extents = {0.2f, 0.5f, 0.2f}, .body = body});
        for (float x = 0; x <= 10; x += 0.1f) {  // 5 units a second, like a slow song
            walk_to(w, body, x, 0);
            w.step(kDt);
        }
        if (gap)
            EXPECT_LT(w.position(body).y, -2.5f);  // below the tiles: it fell
        else
            EXPECT_NEAR(w.position(body).y, -1, 1e-4f);  // still standing on the row
    }
}

}  // namespace platform
