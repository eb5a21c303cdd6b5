#include "platform/physics/grid.h"

#include <iterator>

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
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                bool made = false;
                auto& ids = cell_at(key(x, y, z), made).ids;
                if (ids.empty() && !made) --empty_cells_;  // a kept cell in use again
                ids.push_back(id);
            }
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
                const uint64_t k = key(x, y, z);
                auto& ids = const_cast<Cell*>(find_cell(k))->ids;
                *std::find(ids.begin(), ids.end(), id) = ids.back();
                ids.pop_back();
                if (!ids.empty()) continue;
                if (!keep_empty_cells_) {
                    erase_cell(k);
                    continue;
                }
                // kept for the box that comes back to it (a path rebuilt where it was); dropped
                // all at once when the empty ones outnumber the rest and a box needs a cell that is
                // not there (the path went elsewhere): a whole path taken out before its successor
                // is filed finds its cells again
                ++empty_cells_;
            }
}

void SpatialGrid::drop_empty_cells() {
    std::erase_if(cells_, [](const Cell& cell) { return cell.ids.empty(); });
    empty_cells_ = 0;
    rebuild_table(table_.size());
}

void SpatialGrid::release_empty_cells() {
    drop_empty_cells();
    std::vector<Cell>(std::make_move_iterator(cells_.begin()), std::make_move_iterator(cells_.end())).swap(cells_);
    size_t slots = 64;  // at most half full, as cell_at keeps it
    while (slots < (cells_.size() + 1) * 2) slots *= 2;
    if (slots >= table_.size()) return;
    std::vector<Slot>().swap(table_);
    rebuild_table(slots);
}

void SpatialGrid::rebuild_table(size_t slots) {
    table_.assign(slots, Slot{0, kNoCell});
    const size_t mask = slots - 1;
    for (size_t c = 0; c < cells_.size(); ++c) {
        size_t i = home(cells_[c].key);
        while (table_[i].cell != kNoCell) i = (i + 1) & mask;
        table_[i] = {cells_[c].key, uint32_t(c)};
    }
}

void SpatialGrid::CellIds::grow() {
    const uint32_t cap = cap_ == 0 ? 4 : cap_ * 2;  // never kInPlace
    auto* ids = new uint32_t[cap];
    std::copy(begin(), end(), ids);
    release();
    heap_ = ids;
    cap_ = cap;
}

SpatialGrid::Cell& SpatialGrid::cell_at(uint64_t k, bool& made) {
    made = false;
    if (const Cell* c = find_cell(k)) return const_cast<Cell&>(*c);
    made = true;
    if (empty_cells_ > kKeptEmptyCells && empty_cells_ * 2 > cells_.size()) drop_empty_cells();
    if ((cells_.size() + 1) * 2 > table_.size()) rebuild_table(std::max<size_t>(64, table_.size() * 2));
    const size_t mask = table_.size() - 1;
    size_t i = home(k);
    while (table_[i].cell != kNoCell) i = (i + 1) & mask;
    table_[i] = {k, uint32_t(cells_.size())};
    cells_.push_back({k, CellIds(ids_in_place_)});
    return cells_.back();
}

// Takes a cell out at once (grids that do not keep empty cells): the last cell moves into its place
// and the probe run it leaves is closed up, so every look-up still ends at the first free slot.
void SpatialGrid::erase_cell(uint64_t k) {
    const size_t mask = table_.size() - 1;
    size_t i = home(k);
    while (table_[i].key != k || table_[i].cell == kNoCell) i = (i + 1) & mask;
    const uint32_t gone = table_[i].cell;
    if (gone + 1 != cells_.size()) {
        const uint64_t moved = cells_.back().key;
        size_t j = home(moved);
        while (table_[j].key != moved || table_[j].cell == kNoCell) j = (j + 1) & mask;
        table_[j].cell = gone;
        cells_[gone] = std::move(cells_.back());
    }
    cells_.pop_back();
    // backward-shift deletion
    for (size_t j = (i + 1) & mask; table_[j].cell != kNoCell; j = (j + 1) & mask) {
        const size_t start = home(table_[j].key);
        // the entry at j may fill the hole at i when its start does not lie cyclically in (i, j]
        const bool stays = i <= j ? (i < start && start <= j) : (i < start || start <= j);
        if (stays) continue;
        table_[i] = table_[j];
        i = j;
    }
    table_[i] = {0, kNoCell};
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
