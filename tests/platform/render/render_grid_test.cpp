// The column grid against a plain scan, through inserts, moves and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

#include "platform/render/render_grid.h"

namespace platform {
namespace {

std::set<std::uint32_t> found(RenderGrid& grid, const Bounds& area) {
    std::set<std::uint32_t> seen, out;
    grid.query(
        area, [&](const Bounds& cell) { return cell.intersects(area); },
        [&](std::uint32_t id) {
            EXPECT_TRUE(seen.insert(id).second) << "reported twice: " << id;
            if (grid.bounds(id).intersects(area)) out.insert(id);
        });
    return out;
}

TEST(RenderGrid, QueriesFindExactlyWhatAPlainScanFinds) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> place(-200, 200), small(0.1f, 6), unit(0, 1);
    auto random_box = [&] {
        // mostly tiles, now and then something very wide (a sea) that is kept aside
        const float half = unit(rng) < 0.03f ? 400 : small(rng);
        return Bounds{{place(rng), place(rng) * 0.1f, place(rng)}, {half, small(rng), half}};
    };
    RenderGrid grid(8);
    std::vector<Bounds> boxes(600);
    std::vector<bool> present(boxes.size(), false);
    for (std::uint32_t id = 0; id < boxes.size(); ++id) {
        boxes[id] = random_box();
        grid.insert(id, boxes[id]);
        present[id] = true;
    }
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 30; ++k) {
            const auto id = std::uint32_t(rng() % boxes.size());
            if (unit(rng) < 0.3f) {
                grid.erase(id);
                present[id] = false;
            } else {
                // small moves within the columns and jumps across the world
                boxes[id] = unit(rng) < 0.5f
                                ? Bounds{boxes[id].center + Vec3(0.5f, -3, 0.25f), boxes[id].extents}
                                : random_box();
                grid.update(id, boxes[id]);
                present[id] = true;
            }
        }
        // small areas use the columns under them; huge ones walk the occupied columns
        const float reach = round % 4 == 0 ? 5000.0f : small(rng) * 5;
        const Bounds area{{place(rng), 0, place(rng)}, {reach, 10, reach}};
        std::set<std::uint32_t> want;
        for (std::uint32_t id = 0; id < boxes.size(); ++id)
            if (present[id] && boxes[id].intersects(area)) want.insert(id);
        ASSERT_EQ(found(grid, area), want) << "round " << round;
    }
    for (std::uint32_t id = 0; id < boxes.size(); ++id) grid.erase(id);
    EXPECT_EQ(grid.occupied_cells(), 0u);
}

TEST(RenderGrid, ColumnsEmptiedAndRefilledKeepTheRestFindable) {
    // a row of columns, one box each; emptying columns in the middle and at the ends moves others
    // into their places
    RenderGrid grid(8);
    constexpr std::uint32_t n = 12;
    for (std::uint32_t id = 0; id < n; ++id) grid.insert(id, {{8.0f * float(id) + 4, 0, 4}, {1, 1, 1}});
    for (const std::uint32_t id : {0u, 5u, 11u, 6u}) grid.erase(id);
    grid.insert(5, {{8.0f * 5 + 4, 0, 4}, {1, 1, 1}});
    grid.update(3, {{8.0f * 3 + 4, 0, 12}, {1, 1, 1}});  // to the next row
    EXPECT_EQ(grid.occupied_cells(), 9u);
    const std::set<std::uint32_t> want{1, 2, 3, 4, 5, 7, 8, 9, 10};
    // one wide area walks every column; one narrow area per box looks up its own
    EXPECT_EQ(found(grid, {{0, 0, 0}, {5000, 10, 5000}}), want);
    for (const std::uint32_t id : want)
        EXPECT_EQ(found(grid, grid.bounds(id)), (std::set<std::uint32_t>{id})) << id;
}

TEST(RenderGrid, BoxesFarOutOrNotFiniteAreStillFound) {
    RenderGrid grid;
    const float inf = std::numeric_limits<float>::infinity();
    grid.insert(0, {{-1e12f, 0, 1e12f}, {1, 1, 1}});
    grid.insert(1, {{0, 0, 0}, {inf, 1, inf}});
    grid.insert(2, {{3, 0, 3}, {0.5f, 0.5f, 0.5f}});
    EXPECT_EQ(found(grid, {{-1e12f, 0, 1e12f}, {2, 2, 2}}), (std::set<std::uint32_t>{0, 1}));
    EXPECT_EQ(found(grid, {{3, 0, 3}, {1, 1, 1}}), (std::set<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace platform
