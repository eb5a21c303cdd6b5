#include "platform/physics/grid.h"

namespace platform {

SpatialGrid::SpatialGrid(float cell_size)
    : cell_(cell_size > 0 ? cell_size : 2.0f), inv_cell_(1.0f / cell_) {}

int32_t SpatialGrid::cell_coord(float v) const {
    const float c = std::floor(v * inv_cell_);
    // written so that NaN lands on the border too
    if (!(c > float(-kCellLimit))) return -kCellLimit;
    if (!(c < float(kCellLimit))) return kCellLimit;
    return int32_t(c);
}

SpatialGrid::Range SpatialGrid::range_of(const Aabb& box) const {
    Range r{};
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = cell_coord(box.min[a]);
        r.hi[a] = std::max(r.lo[a], cell_coord(box.max[a]));
    }
    return r;
}

uint64_t SpatialGrid::key(int32_t x, int32_t y, int32_t z) {
    const auto pack = [](int32_t v) {
        return uint64_t(uint32_t(std::clamp(v, -kCellLimit, kCellLimit)) & 0x1FFFFFu);
    };
    return (pack(x) << 42) | (pack(y) << 21) | pack(z);
}

uint32_t SpatialGrid::next_stamp() const {
    if (++stamp_ == 0) {  // wrapped: forget old marks
        std::fill(seen_.begin(), seen_.end(), 0u);
        stamp_ = 1;
    }
    return stamp_;
}

void SpatialGrid::add_cells(uint32_t id, Entry& e) {
    e.oversized = e.range.cell_count() > kMaxCellsPerBox;
    if (e.oversized) {
        oversized_.push_back(id);
        return;
    }
    const Range& r = e.range;
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) cells_[key(x, y, z)].push_back(id);
}

void SpatialGrid::remove_cells(uint32_t id, Entry& e) {
    if (e.oversized) {
        oversized_.erase(std::find(oversized_.begin(), oversized_.end(), id));
        return;
    }
    const Range& r = e.range;
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                const auto it = cells_.find(key(x, y, z));
                auto& ids = it->second;
                *std::find(ids.begin(), ids.end(), id) = ids.back();
                ids.pop_back();
                if (ids.empty()) cells_.erase(it);  // keeps memory bounded by the occupied cells
            }
}

void SpatialGrid::insert(uint32_t id, const Aabb& box) {
    if (id >= entries_.size()) {
        entries_.resize(id + 1);
        seen_.resize(id + 1, 0u);
    }
    Entry& e = entries_[id];
    if (e.present) return update(id, box);
    e.present = true;
    e.range = range_of(box);
    add_cells(id, e);
}

void SpatialGrid::update(uint32_t id, const Aabb& box) {
    if (!contains(id)) return insert(id, box);
    Entry& e = entries_[id];
    const Range r = range_of(box);
    if (r == e.range) return;
    remove_cells(id, e);
    e.range = r;
    add_cells(id, e);
}

void SpatialGrid::erase(uint32_t id) {
    if (!contains(id)) return;
    remove_cells(id, entries_[id]);
    entries_[id].present = false;
}

}  // namespace platform
