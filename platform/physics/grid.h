#pragma once
// Uniform hashed grid over axis-aligned boxes, keyed by small integer ids (the world's collider
// slots). Only occupied cells exist, so memory follows the number of boxes, and a query touches only
// the cells it covers: its cost does not depend on how many boxes live elsewhere.
//
// Queries report candidates in no particular order; the world only derives order-independent
// results from them (nearest hit with a slot tie-break, sorted lists), which keeps it deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/base/math.h"

namespace platform {

// World-space axis-aligned box.
struct Aabb {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    static Aabb from_center(const Vec3& center, const Vec3& half) { return {center - half, center + half}; }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 half_extents() const { return (max - min) * 0.5f; }
    friend bool operator==(const Aabb&, const Aabb&) = default;
};

class SpatialGrid {
public:
    // cell_size in world units (default 2: a 1-unit tile touches at most 8 cells).
    explicit SpatialGrid(float cell_size = 2.0f);

    float cell_size() const { return cell_; }
    bool contains(uint32_t id) const { return id < entries_.size() && entries_[id].present; }
    void insert(uint32_t id, const Aabb& box);
    // Moves an inserted box; cheap when it stays within the same cells.
    void update(uint32_t id, const Aabb& box);
    void erase(uint32_t id);

    // Frees the cells kept empty, with their lists and the room they took in the table: a level's
    // path gone for the menu leaves the grid holding what its boxes still need.
    void release_empty_cells();
    size_t cell_count() const { return cells_.size(); }  // cells made, empty ones kept included

    // Whether grids made from now on keep cells that fall empty (the default) or free each one at
    // once, as grids did before; for comparing the two.
    static void set_keep_empty_cells_by_default(bool keep) { keeps_empty_cells_by_default() = keep; }
    // Whether grids made from now on keep a cell's first few ids in the cell (the default) or each
    // cell's ids in a heap block of their own, as grids did before; for comparing the two.
    static void set_ids_in_place_by_default(bool on) { ids_in_place_by_default() = on; }
    // Whether grids made from now on start the probes of neighbouring cells side by side (the
    // default) or each at a hash of its own, as grids did before; for comparing the two.
    static void set_block_homes_by_default(bool on) { block_homes_by_default() = on; }

    // Calls fn(id) once for each id whose cells touch `box`: a superset of the boxes overlapping it,
    // which the caller filters exactly.
    template <class Fn>
    void query(const Aabb& box, Fn&& fn) const;

    // Visits the ids of the cells along the segment origin + t * dir, t in [0, max_t] (finite), cell by
    // cell in order of t (t is in units of |dir|). After each cell, stop(t_exit) is asked whether the
    // walk may end, t_exit being where the segment leaves that cell.
    template <class Fn, class Stop>
    void walk_ray(const Vec3& origin, const Vec3& dir, float max_t, Fn&& fn, Stop&& stop) const;

private:
    struct Range {
        int32_t lo[3], hi[3];
        friend bool operator==(const Range&, const Range&) = default;
        int64_t cell_count() const {
            return int64_t(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        }
    };
    struct Entry {
        bool present = false;
        bool oversized = false;  // spans too many cells: kept in oversized_ and checked by every query
        Range range{};
    };
    // Boxes spanning more cells than this live outside the cells.
    static constexpr int64_t kMaxCellsPerBox = 256;
    // Cell coordinates are clamped to 21 signed bits (±2 million units at the default size) so that
    // they pack into one 64-bit key; boxes beyond share the border cells, which stays correct.
    static constexpr int32_t kCellLimit = (1 << 20) - 1;

    static bool& keeps_empty_cells_by_default() {
        static bool keep = true;
        return keep;
    }
    static bool& ids_in_place_by_default() {
        static bool on = true;
        return on;
    }
    static bool& block_homes_by_default() {
        static bool on = true;
        return on;
    }
    int32_t cell_coord(float v) const;
    Range range_of(const Aabb& box) const;
    static uint64_t key(int32_t x, int32_t y, int32_t z);
    struct KeyHash {
        size_t operator()(uint64_t k) const {
            k ^= k >> 33;
            k *= 0xff51afd7ed558ccdULL;
            k ^= k >> 33;
            return size_t(k);
        }
    };
    void add_cells(uint32_t id, Entry& e);
    void drop_empty_cells();
    void remove_cells(uint32_t id, Entry& e);
    // Starts a visit: returns the stamp that marks ids already seen in this visit.
    uint32_t next_stamp() const;
    bool first_visit(uint32_t id, uint32_t stamp) const {
        if (seen_[id] == stamp) return false;
        seen_[id] = stamp;
        return true;
    }

    // Cells left empty stay until they are the majority (and at least this many) and a new cell is
    // needed, so boxes leaving and coming back do not free and make the same cells again.
    static constexpr size_t kKeptEmptyCells = 1024;

    // The occupied cells side by side, found through an open-addressing table of (key, index): a
    // look-up is one probe into a flat array, not a walk through linked buckets.
    // A cell's ids: the first few in the cell itself (a path's cell holds one to four boxes, the
    // old path's and the new one's while a path is rebuilt), more in a heap block. In place, filing
    // or taking out a box reads no memory beyond the cell, and a cell is no allocation of its own.
    class CellIds {
    public:
        static constexpr uint32_t kInPlace = 6;
        explicit CellIds(bool in_place) : cap_(in_place ? kInPlace : 0) {}
        CellIds(CellIds&& o) noexcept { take(o); }
        CellIds& operator=(CellIds&& o) noexcept {
            if (this != &o) {
                release();
                take(o);
            }
            return *this;
        }
        CellIds(const CellIds&) = delete;
        CellIds& operator=(const CellIds&) = delete;
        ~CellIds() { release(); }

        bool empty() const { return size_ == 0; }
        uint32_t* begin() { return in_place() ? in_place_ : heap_; }
        uint32_t* end() { return begin() + size_; }
        const uint32_t* begin() const { return in_place() ? in_place_ : heap_; }
        const uint32_t* end() const { return begin() + size_; }
        uint32_t& back() { return begin()[size_ - 1]; }
        void pop_back() { --size_; }
        void push_back(uint32_t id) {
            if (size_ == cap_) grow();
            begin()[size_++] = id;
        }

    private:
        bool in_place() const { return cap_ == kInPlace; }
        void grow();
        void release() {
            if (!in_place()) delete[] heap_;
        }
        void take(CellIds& o) {
            size_ = o.size_;
            cap_ = o.cap_;
            if (o.in_place()) {
                std::copy(o.in_place_, o.in_place_ + o.size_, in_place_);
            } else {
                heap_ = o.heap_;
                o.heap_ = nullptr;
                o.cap_ = 0;
                o.size_ = 0;
            }
        }
        uint32_t size_ = 0;
        uint32_t cap_ = 0;  // kInPlace: in place; otherwise the heap block's (never kInPlace)
        union {
            uint32_t in_place_[kInPlace];
            uint32_t* heap_ = nullptr;
        };
    };
    struct Cell {
        uint64_t key;
        CellIds ids;
    };
    struct Slot {
        uint64_t key;
        uint32_t cell;  // kNoCell: free
    };
    static constexpr uint32_t kNoCell = UINT32_MAX;
    // Where a key's probe starts. The cells of one 4 x 4 x 4 block of cells start side by side in
    // the table (the block's hash picks the run, the cell's place in the block the slot in it): boxes
    // made, moved or destroyed one after the other along a path find their cells in the same few
    // cache lines, where a hash of each cell would send every look-up to a line of its own.
    static constexpr uint64_t kBlockBits = (uint64_t(3) << 42) | (uint64_t(3) << 21) | 3;
    size_t home(uint64_t k) const {
        if (!block_homes_) return KeyHash{}(k) & (table_.size() - 1);
        const uint64_t in_block = ((k >> 38) & 0x30) | ((k >> 19) & 0xC) | (k & 3);
        return ((KeyHash{}(k & ~kBlockBits) << 6) | in_block) & (table_.size() - 1);
    }
    const Cell* find_cell(uint64_t k) const {
        if (table_.empty()) return nullptr;
        const size_t mask = table_.size() - 1;
        for (size_t i = home(k);; i = (i + 1) & mask) {
            const Slot& s = table_[i];
            if (s.cell == kNoCell) return nullptr;
            if (s.key == k) return &cells_[s.cell];
        }
    }
    Cell& cell_at(uint64_t k, bool& made);  // made when missing
    void erase_cell(uint64_t k);
    void rebuild_table(size_t slots);

    float cell_;
    float inv_cell_;
    bool keep_empty_cells_ = keeps_empty_cells_by_default();
    bool block_homes_ = block_homes_by_default();
    bool ids_in_place_ = ids_in_place_by_default();
    size_t empty_cells_ = 0;
    std::vector<Cell> cells_;
    std::vector<Slot> table_;  // a power of two long (64 at least), at most half full
    std::vector<Entry> entries_;
    std::vector<uint32_t> oversized_;
    mutable std::vector<uint32_t> seen_;
    mutable uint32_t stamp_ = 0;
};

template <class Fn>
void SpatialGrid::query(const Aabb& box, Fn&& fn) const {
    const uint32_t stamp = next_stamp();
    for (uint32_t id : oversized_)
        if (first_visit(id, stamp)) fn(id);
    const Range r = range_of(box);
    if (r.cell_count() > int64_t(cells_.size())) {
        // A huge query (a very fast fall): walking the occupied cells is cheaper than the range.
        for (const Cell& cell : cells_) {
            for (uint32_t id : cell.ids) {
                const Range& e = entries_[id].range;
                bool touch = true;
                for (int a = 0; a < 3; ++a) touch = touch && e.lo[a] <= r.hi[a] && r.lo[a] <= e.hi[a];
                if (touch && first_visit(id, stamp)) fn(id);
            }
        }
        return;
    }
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                const Cell* cell = find_cell(key(x, y, z));
                if (!cell) continue;
                for (uint32_t id : cell->ids)
                    if (first_visit(id, stamp)) fn(id);
            }
}

template <class Fn, class Stop>
void SpatialGrid::walk_ray(const Vec3& origin, const Vec3& dir, float max_t, Fn&& fn, Stop&& stop) const {
    const uint32_t stamp = next_stamp();
    for (uint32_t id : oversized_)
        if (first_visit(id, stamp)) fn(id);
    // Amanatides-Woo traversal: step into whichever neighbouring cell the ray reaches first.
    constexpr float inf = std::numeric_limits<float>::infinity();
    int32_t cell[3], step[3];
    float t_next[3], t_delta[3];
    int64_t budget = 3;  // cells the segment can cross, bounding the walk
    for (int a = 0; a < 3; ++a) {
        cell[a] = cell_coord(origin[a]);
        if (dir[a] > 0) {
            step[a] = 1;
            t_next[a] = ((float(cell[a]) + 1.0f) * cell_ - origin[a]) / dir[a];
            t_delta[a] = cell_ / dir[a];
        } else if (dir[a] < 0) {
            step[a] = -1;
            t_next[a] = (float(cell[a]) * cell_ - origin[a]) / dir[a];
            t_delta[a] = -cell_ / dir[a];
        } else {
            step[a] = 0;
            t_next[a] = inf;
            t_delta[a] = inf;
        }
        budget += int64_t(std::min(std::ceil(std::abs(dir[a]) * max_t * inv_cell_), 4.0e6f)) + 1;
    }
    for (; budget > 0; --budget) {
        if (const Cell* c = find_cell(key(cell[0], cell[1], cell[2])))
            for (uint32_t id : c->ids)
                if (first_visit(id, stamp)) fn(id);
        const int a =
            t_next[0] < t_next[1] ? (t_next[0] < t_next[2] ? 0 : 2) : (t_next[1] < t_next[2] ? 1 : 2);
        const float t_exit = t_next[a];
        if (t_exit > max_t || stop(t_exit)) return;
        cell[a] += step[a];
        t_next[a] += t_delta[a];
    }
}

}  // namespace platform
