#include "platform/physics/grid.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <set>

#include "platform/physics/world.h"

namespace platform {
namespace {

bool touches(const Aabb& a, const Aabb& b) {
    for (int k = 0; k < 3; ++k)
        if (a.max[k] < b.min[k] || b.max[k] < a.min[k]) return false;
    return true;
}

// Boxes from slivers to ones far larger than a cell (those skip the cells altogether).
Aabb random_box(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-30, 30);
    std::uniform_real_distribution<float> unit(0, 1);
    const float size = unit(rng) < 0.1f ? 40 * unit(rng) : 3 * unit(rng);
    const Vec3 c{pos(rng), pos(rng) * 0.2f, pos(rng)};
    const Vec3 h{0.02f + size * unit(rng), 0.02f + size * unit(rng), 0.02f + size * unit(rng)};
    return Aabb::from_center(c, h);
}

// Grids that keep the cells falling empty and grids that free them at once must agree.
// So must grids that keep a cell's first ids in the cell and grids that keep them on the heap
// (a cell of 7 units holds dozens of these boxes: the ids outgrow the cell's own room).
struct KeepEmptyCells {
    explicit KeepEmptyCells(bool keep, bool ids_in_place = true) {
        SpatialGrid::set_keep_empty_cells_by_default(keep);
        SpatialGrid::set_ids_in_place_by_default(ids_in_place);
    }
    ~KeepEmptyCells() {
        SpatialGrid::set_keep_empty_cells_by_default(true);
        SpatialGrid::set_ids_in_place_by_default(true);
    }
};

TEST(SpatialGrid, QueriesReportEveryTouchingBoxOnceThroughInsertsMovesAndErases) {
    struct Case {
        bool keep;
        float cell;
        bool ids_in_place;
    };
    const Case cases[] = {{true, 0.5f, true},  {true, 2.0f, true},  {true, 7.0f, true},  {false, 0.5f, true},
                          {false, 2.0f, true}, {false, 7.0f, true}, {true, 2.0f, false}, {false, 7.0f, false}};
    for (const auto& [keep, cell, ids_in_place] : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << cell << (keep ? "" : ", cells freed at once")
                                        << (ids_in_place ? "" : ", ids on the heap"));
        std::mt19937 rng(7);
        const KeepEmptyCells mode(keep, ids_in_place);
        SpatialGrid grid(cell);
        std::map<uint32_t, Aabb> live;
        for (uint32_t id = 0; id < 400; ++id) {
            live[id] = random_box(rng);
            grid.insert(id, live[id]);
        }
        for (int round = 0; round < 300; ++round) {
            const uint32_t id = rng() % 400;
            switch (rng() % 3) {
                case 0:  // small nudge, usually within the same cells
                    if (live.count(id)) {
                        live[id].min.x += 0.1f;
                        live[id].max.x += 0.1f;
                        grid.update(id, live[id]);
                    }
                    break;
                case 1:
                    live[id] = random_box(rng);
                    grid.update(id, live[id]);  // inserts when erased before
                    break;
                default:
                    live.erase(id);
                    grid.erase(id);
            }
            const Aabb q = random_box(rng);
            std::multiset<uint32_t> got;
            grid.query(q, [&](uint32_t i) { got.insert(i); });
            for (uint32_t i : got) {
                ASSERT_EQ(got.count(i), 1u) << "reported twice: " << i;
                ASSERT_TRUE(live.count(i)) << "erased id reported: " << i;
            }
            for (const auto& [i, box] : live)
                ASSERT_TRUE(!touches(box, q) || got.count(i)) << "missed id " << i << " in round " << round;
        }
    }
}

// A path torn down and laid again, then one laid elsewhere: most cells fall empty, the grid keeps
// them for the boxes put back and drops them for the ones that need new cells, and the boxes left
// or put back are still found exactly where they are.
TEST(SpatialGrid, BoxesAreFoundAfterMostCellsFellEmpty) {
    SpatialGrid grid(2.0f);
    const auto box = [](uint32_t id) {
        const Vec3 c(float(id % 100) * 4.0f, 0.0f, float(id / 100) * 4.0f);
        return Aabb::from_center(c, Vec3(0.5f));
    };
    const Aabb everything{Vec3(-10.0f), Vec3(1000.0f)};
    const auto found = [&] {
        std::set<uint32_t> got;
        grid.query(everything, [&](uint32_t i) { got.insert(i); });
        return got;
    };
    std::set<uint32_t> live;
    for (uint32_t id = 0; id < 3000; ++id) {
        grid.insert(id, box(id));
        live.insert(id);
    }
    for (uint32_t id = 0; id < 2800; ++id) {
        grid.erase(id);
        live.erase(id);
    }
    EXPECT_EQ(found(), live);
    for (uint32_t id = 0; id < 3000; id += 7) {
        grid.insert(id, box(id));
        live.insert(id);
    }
    EXPECT_EQ(found(), live);
    const auto elsewhere = [&](uint32_t id) {
        const Aabb b = box(id);
        return Aabb{b.min + Vec3(0, 0, 500), b.max + Vec3(0, 0, 500)};
    };
    for (uint32_t id = 3000; id < 3400; ++id) {
        grid.insert(id, elsewhere(id));
        live.insert(id);
    }
    EXPECT_EQ(found(), live);
    for (uint32_t id = 3000; id < 3400; ++id) {
        std::set<uint32_t> here;
        grid.query(elsewhere(id), [&](uint32_t i) { here.insert(i); });
        EXPECT_EQ(here, std::set<uint32_t>{id});
    }
    for (uint32_t id : live) {
        if (id >= 3000) continue;
        std::set<uint32_t> here;
        grid.query(box(id), [&](uint32_t i) { here.insert(i); });
        EXPECT_EQ(here, std::set<uint32_t>{id});
    }
}

// A path's cells stay when its boxes go, for the next path laid where it was; released (a level put
// away for the menu), only the cells of the boxes still there remain, and they are found as before.
TEST(SpatialGrid, EmptyCellsKeptForReturningBoxesAreReleasedOnRequest) {
    SpatialGrid grid(2.0f);
    const auto box = [](uint32_t id) { return Aabb::from_center(Vec3(float(id) * 4.0f, 0, 0), Vec3(0.5f)); };
    grid.insert(0, box(0));  // one cell, kept by its box
    const std::size_t own = grid.cell_count();
    for (uint32_t id = 1; id <= 3000; ++id) grid.insert(id, box(id));
    for (uint32_t id = 1; id <= 3000; ++id) grid.erase(id);
    EXPECT_GT(grid.cell_count(), 3000u) << "the path's cells are kept";
    grid.release_empty_cells();
    EXPECT_EQ(grid.cell_count(), own);
    for (uint32_t id = 1; id <= 50; ++id) grid.insert(id, box(id));  // a new path makes its cells again
    for (uint32_t id = 0; id <= 50; ++id) {
        std::set<uint32_t> here;
        grid.query(box(id), [&](uint32_t i) { here.insert(i); });
        EXPECT_EQ(here, std::set<uint32_t>{id});
    }
}

// The grid walk of raycast must find exactly what testing every collider finds.
TEST(SpatialGrid, RaycastsAgreeWithTestingEveryCollider) {
    for (float cell : {0.5f, 2.0f}) {
        SCOPED_TRACE(cell);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-35, 35), dir(-1, 1), len(0, 60);
        PhysicsWorld w(cell);
        std::vector<ColliderId> ids;
        for (int i = 0; i < 300; ++i) {
            const Aabb b = random_box(rng);
            ids.push_back(w.create_box(
                {.center = b.center(), .half_extents = b.half_extents(), .is_trigger = i % 5 == 0}));
        }
        for (int i = 0; i < 60; ++i) {  // moves, switches and removals, so stale cells would show
            const ColliderId id = ids[rng() % ids.size()];
            const Aabb b = random_box(rng);
            if (i % 3 == 0) w.set_box(id, b.center(), b.half_extents());
            if (i % 3 == 1) w.set_enabled(id, false);
            if (i % 3 == 2) w.destroy_collider(id);
        }
        int hits = 0;
        for (int r = 0; r < 2000; ++r) {
            const Vec3 o{pos(rng), pos(rng) * 0.2f, pos(rng)};
            Vec3 d = r % 4 == 0 ? Vec3(0, -1, 0) : Vec3(dir(rng), dir(rng), dir(rng));
            if (r % 7 == 0) d.z = 0;  // rays in a plane of the grid
            const float max = len(rng);
            const bool triggers = r % 2 == 0;
            const auto hit = w.raycast(o, d, max, triggers);

            // every collider in the world, by the usual slab test
            const Vec3 n = glm::normalize(d);
            float best = std::numeric_limits<float>::infinity();
            ColliderId best_id;
            for (const ColliderId id : ids) {
                if (!w.is_alive(id) || !w.is_enabled(id) || (!triggers && w.is_trigger(id))) continue;
                const Aabb b = w.world_box(id);
                float t_in = -std::numeric_limits<float>::infinity(), t_out = -t_in;
                bool miss = false;
                for (int a = 0; a < 3; ++a) {
                    if (n[a] == 0) {
                        miss = miss || o[a] < b.min[a] || o[a] > b.max[a];
                        continue;
                    }
                    const float t1 = (b.min[a] - o[a]) / n[a], t2 = (b.max[a] - o[a]) / n[a];
                    t_in = std::max(t_in, std::min(t1, t2));
                    t_out = std::min(t_out, std::max(t1, t2));
                }
                if (miss || t_in < 0 || t_in > t_out || t_in > max) continue;
                if (t_in < best || (t_in == best && id.slot < best_id.slot)) best = t_in, best_id = id;
            }
            ASSERT_EQ(hit.has_value(), bool(best_id)) << "ray " << r;
            if (!hit) continue;
            ++hits;
            EXPECT_EQ(hit->collider, best_id) << "ray " << r;
            EXPECT_FLOAT_EQ(hit->distance, best) << "ray " << r;
        }
        EXPECT_GT(hits, 200);  // the comparison covered plenty of hits
    }
}

TEST(SpatialGrid, TriggersSpanningManyCellsEnterAndExitOnce) {
    PhysicsWorld w(1.0f);
    // 6 x 6 cells, and one far beyond the per-box cell limit
    const ColliderId mid =
        w.create_box({.center = {10, 0, 0}, .half_extents = {3, 1, 3}, .is_trigger = true});
    const ColliderId huge =
        w.create_box({.center = {40, 0, 0}, .half_extents = {15, 1, 15}, .is_trigger = true});
    const BodyId b = w.create_body({.use_gravity = false});
    const ColliderId box = w.create_box({.half_extents = Vec3(0.5f), .body = b});
    std::vector<TriggerEvent> seen;
    for (float x = 0; x < 60; x += 0.1f) {
        w.set_position(b, {x, 0, 0.3f * std::sin(x)});
        w.step(0.02f);
        seen.insert(seen.end(), w.trigger_events().begin(), w.trigger_events().end());
    }
    const std::vector<TriggerEvent> expected = {
        {TriggerPhase::enter, mid, box, 0, 0},
        {TriggerPhase::exit, mid, box, 0, 0},
        {TriggerPhase::enter, huge, box, 0, 0},
        {TriggerPhase::exit, huge, box, 0, 0},
    };
    EXPECT_EQ(seen, expected);
}

TEST(SpatialGrid, MovedTilesAreFoundWhereTheyAreNow) {
    PhysicsWorld w;
    const ColliderId tile = w.create_box({.center = {0, -2, 0}});
    const BodyId b = w.create_body({.position = {0, -1, 0}});
    w.create_box({.half_extents = Vec3(0.5f), .body = b});
    w.step(0.02f);
    ASSERT_NEAR(w.position(b).y, -1, 1e-4f);
    w.set_box(tile, {25, -2, 13}, Vec3(0.5f));     // many cells away
    EXPECT_FALSE(w.raycast_down({0, -1, 0}, 20));  // from inside the resting body: nothing under it
    const auto hit = w.raycast_down({25, 5, 13}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, tile);
    for (int i = 0; i < 50; ++i) w.step(0.02f);
    EXPECT_LT(w.position(b).y, -4);  // its support went away
}

}  // namespace
}  // namespace platform
