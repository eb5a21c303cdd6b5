#pragma once
// A uniform grid of columns over the ground (x/z) holding boxes under small integer ids, for
// finding what lies in a camera's view without looking at everything. Levels spread over the
// ground, so columns span all heights; each column keeps the box around its contents, and a query
// skips a whole column when that box fails the caller's test.
//
// Only occupied columns exist. A query visits the columns under its area, or every occupied column
// when that is fewer (a camera with a very far clip plane): its cost follows the area looked at and
// the boxes found there, not the number of boxes elsewhere. The occupied columns lie side by side in
// one array, so walking all of them (the far camera of a long level, every frame) costs a few
// nanoseconds a column rather than a cache miss each. Boxes spanning many columns (a ground
// plane, a sea) are kept aside and offered to every query.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render/bounds.h"

namespace platform {

class RenderGrid {
public:
    // cell_size: column width in world units, 8 by default (a few dozen 1-unit tiles per column)
    explicit RenderGrid(float cell_size = 8.0f);

    float cell_size() const { return cell_; }
    bool contains(std::uint32_t id) const { return id < entries_.size() && entries_[id].present; }
    const Bounds& bounds(std::uint32_t id) const { return entries_[id].bounds; }
    std::size_t occupied_cells() const { return cells_.size(); }

    void insert(std::uint32_t id, const Bounds& box);
    void update(std::uint32_t id, const Bounds& box);  // cheap when the box stays in its columns
    void erase(std::uint32_t id);

    // Calls fn(id) once for each box in the columns under area's x/z extent whose column box passes
    // cell_test(const Bounds&), and for each box kept aside. Candidates only: the caller tests each
    // box exactly. Ids come in no particular order. fn must not change the grid.
    template <class CellTest, class Fn>
    void query(const Bounds& area, CellTest&& cell_test, Fn&& fn);

private:
    struct Range {
        std::int32_t x0, z0, x1, z1;
        friend bool operator==(const Range&, const Range&) = default;
        std::int64_t count() const { return (std::int64_t(x1) - x0 + 1) * (std::int64_t(z1) - z0 + 1); }
    };
    struct Entry {
        bool present = false;
        bool oversized = false;
        Range range{};
        Bounds bounds;
    };
    struct Cell {
        std::uint64_t key = 0;  // its column, as key(x, z)
        std::vector<std::uint32_t> ids;
        Bounds box;
        bool box_stale = false;  // recomputed before the next test (boxes inside moved or left)
    };
    static constexpr std::int64_t kMaxCellsPerBox = 64;
    // column coordinates pack into one 64-bit key; boxes beyond share the border columns
    static constexpr std::int32_t kCellLimit = (1 << 30) - 1;

    std::int32_t coord(float v) const;
    Range range_of(const Bounds& b) const;
    static std::uint64_t key(std::int32_t x, std::int32_t z) {
        return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(z);
    }
    struct KeyHash {
        std::size_t operator()(std::uint64_t k) const {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdULL;
            k ^= k >> 33;
            return std::size_t(k);
        }
    };
    Cell& cell_at(std::uint64_t k);  // made when missing
    Cell* find_cell(std::uint64_t k) {
        const auto it = index_.find(k);
        return it == index_.end() ? nullptr : &cells_[it->second];
    }
    void erase_cell(std::uint64_t k);
    void add_to_cells(std::uint32_t id, Entry& e);
    void remove_from_cells(std::uint32_t id, const Entry& e);
    void refresh(Cell& c) const;
    template <class CellTest, class Fn>
    void visit(Cell& c, std::uint32_t stamp, CellTest& cell_test, Fn& fn);
    bool first_visit(std::uint32_t id, std::uint32_t stamp) {
        if (seen_[id] == stamp) return false;
        seen_[id] = stamp;
        return true;
    }

    float cell_;
    float inv_cell_;
    std::vector<Cell> cells_;                                          // the occupied columns, in no order
    std::unordered_map<std::uint64_t, std::uint32_t, KeyHash> index_;  // column key -> its place in cells_
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> oversized_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
};

template <class CellTest, class Fn>
void RenderGrid::visit(Cell& c, std::uint32_t stamp, CellTest& cell_test, Fn& fn) {
    if (c.box_stale) refresh(c);
    if (!cell_test(c.box)) return;
    for (std::uint32_t id : c.ids)
        if (first_visit(id, stamp)) fn(id);
}

template <class CellTest, class Fn>
void RenderGrid::query(const Bounds& area, CellTest&& cell_test, Fn&& fn) {
    if (++stamp_ == 0) {  // the stamp wrapped: forget old marks
        std::fill(seen_.begin(), seen_.end(), 0u);
        stamp_ = 1;
    }
    const std::uint32_t stamp = stamp_;
    for (std::uint32_t id : oversized_)
        if (first_visit(id, stamp)) fn(id);
    const Range r = range_of(area);
    if (r.count() > std::int64_t(cells_.size())) {
        for (Cell& cell : cells_) {
            const auto x = std::int32_t(std::uint32_t(cell.key >> 32)),
                       z = std::int32_t(std::uint32_t(cell.key));
            if (x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1) visit(cell, stamp, cell_test, fn);
        }
        return;
    }
    for (std::int32_t x = r.x0; x <= r.x1; ++x)
        for (std::int32_t z = r.z0; z <= r.z1; ++z)
            if (Cell* cell = find_cell(key(x, z))) visit(*cell, stamp, cell_test, fn);
}

}  // namespace platform
