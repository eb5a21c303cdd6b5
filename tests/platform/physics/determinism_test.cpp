#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/world.h"

namespace platform {
namespace {

constexpr float kDt = 0.02f;

struct Trace {
    std::vector<Vec3> positions;  // every body, every step
    std::vector<TriggerEvent> events;
    float final_player_y = 0;
};

// A game-like run: a zigzag path of tiles on kinematic bodies with trigger markers, a player walked
// along it by setting x/z, two tiles released to fall away ahead of it, and the end of the path, off
// which the player falls.
Trace run_level(float cell_size) {
    PhysicsWorld w(cell_size);
    std::vector<Vec3> path;
    std::vector<BodyId> tiles;
    Vec3 at{0, -2, 0};
    for (int k = 0; k < 120; ++k) {
        path.push_back(at);
        const BodyId b = w.create_body({.position = at, .kinematic = true, .use_gravity = false});
        w.create_box({.half_extents = Vec3(0.5f), .body = b, .user = uint64_t(k)});
        tiles.push_back(b);
        if (k % 9 == 4)
            w.create_box({.center = at + Vec3(0, 1, 0), .half_extents = {0.5f, 1, 0.5f}, .is_trigger = true});
        const bool along_x = (k / 5) % 2 == 0;
        at += along_x ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
    }
    const BodyId player = w.create_body({.position = {0, 3, 0}});
    w.create_box({.half_extents = Vec3(0.5f), .body = player, .user = 1000});

    Trace t;
    float s = 0;
    for (int i = 0; i < 1200; ++i) {
        if (i > 60) s += 0.13f;  // land first, then travel
        const int k = std::min(int(s), int(path.size()) - 1);
        const Vec3 from = path[k],
                   to = k + 1 < int(path.size()) ? path[k + 1] : path[k] + (path[k] - path[k - 1]);
        const Vec3 p = from + (to - from) * (s - float(k));
        w.set_position(player, {p.x, w.position(player).y, p.z});
        if (k == 30 && s - float(k) < 0.13f)
            for (int drop : {36, 37}) {
                w.set_kinematic(tiles[drop], false);
                w.set_use_gravity(tiles[drop], true);
            }
        w.step(kDt);
        t.positions.push_back(w.position(player));
        for (const BodyId b : tiles) t.positions.push_back(w.position(b));
        t.events.insert(t.events.end(), w.trigger_events().begin(), w.trigger_events().end());
    }
    t.final_player_y = w.position(player).y;
    return t;
}

TEST(PhysicsDeterminism, IdenticalCallsGiveBitIdenticalRunsWhateverTheCellSize) {
    const Trace a = run_level(2.0f);
    ASSERT_LT(a.final_player_y, -4);  // the run did leave the path at its end
    ASSERT_GT(a.events.size(), 10u);
    const Trace b = run_level(2.0f);
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(a.events, b.events);
    // grid layout must not leak into results either
    for (float cell : {0.7f, 5.0f}) {
        SCOPED_TRACE(cell);
        const Trace c = run_level(cell);
        EXPECT_EQ(a.positions, c.positions);
        EXPECT_EQ(a.events, c.events);
    }
}

}  // namespace
}  // namespace platform
