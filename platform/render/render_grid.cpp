/*
 * Files box ids into ground columns so that a query only has to walk nearby ones. insert() and
 * update() turn a box into a column range and add_to_cells() writes the id into each column; the
 * entry remembers that range, and removal relies on it later. index_ and cells_ must change
 * together, since one stores positions in the other. Column boxes are repaired lazily: changes
 * mark them stale and the next visit recomputes them.
 */
#include "platform/render/render_grid.h"

#include <algorithm>
#include <cmath>

namespace platform {

RenderGrid::RenderGrid(float cell_size) : cell_(cell_size > 0 ? cell_size : 8.0f), inv_cell_(1.0f / cell_) {}

std::int32_t RenderGrid::coord(float v) const {
    // floor, not truncation, keeps negative positions apart: with 8-unit cells, -0.5 falls in
    // column -1, not 0. NaN and huge values are handled before the cast, which is undefined for
    // them.
    const double c = std::floor(double(v) * inv_cell_);
    if (std::isnan(c)) return 0;
    return std::int32_t(std::clamp(c, double(-kCellLimit), double(kCellLimit)));
}

RenderGrid::Range RenderGrid::range_of(const Bounds& b) const {
    const Vec3 lo = b.min(), hi = b.max();
    return {coord(lo.x), coord(lo.z), coord(hi.x), coord(hi.z)};
}

RenderGrid::Cell& RenderGrid::cell_at(std::uint64_t k) {
    // A new key is given the position the push_back below fills. The returned reference lasts only
    // until cells_ next grows or shrinks.
    const auto [it, made] = index_.try_emplace(k, std::uint32_t(cells_.size()));
    if (made) cells_.push_back(Cell{k, {}, {}, false});
    return cells_[it->second];
}

void RenderGrid::erase_cell(std::uint64_t k) {
    const auto it = index_.find(k);
    if (it == index_.end()) return;
    // the last column takes the freed place
    const std::uint32_t at = it->second;
    index_.erase(it);
    if (at + 1 != cells_.size()) {
        cells_[at] = std::move(cells_.back());
        index_[cells_[at].key] = at;
    }
    cells_.pop_back();
}

void RenderGrid::add_to_cells(std::uint32_t id, Entry& e) {
    const bool finite = std::isfinite(e.bounds.center.x) && std::isfinite(e.bounds.center.z) &&
                        std::isfinite(e.bounds.extents.x) && std::isfinite(e.bounds.extents.z);
    // 8 by 8 columns (64) are still filed normally; 9 by 8 (72) goes aside.
    e.oversized = !finite || e.range.count() > kMaxCellsPerBox;
    if (e.oversized) {
        oversized_.push_back(id);
        return;
    }
    for (std::int32_t x = e.range.x0; x <= e.range.x1; ++x)
        for (std::int32_t z = e.range.z0; z <= e.range.z1; ++z) {
            Cell& c = cell_at(key(x, z));
            // The first box replaces the default one instead of growing it. A stale box is left
            // alone, as refresh() will include this id.
            if (c.ids.empty())
                c.box = e.bounds;
            else if (!c.box_stale)
                c.box.encapsulate(e.bounds);
            c.ids.push_back(id);
        }
}

void RenderGrid::remove_from_cells(std::uint32_t id, const Entry& e) {
    // Uses the range and flag from filing time, so call it before changing either.
    if (e.oversized) {
        std::erase(oversized_, id);
        return;
    }
    for (std::int32_t x = e.range.x0; x <= e.range.x1; ++x)
        for (std::int32_t z = e.range.z0; z <= e.range.z1; ++z) {
            Cell* c = find_cell(key(x, z));
            if (!c) continue;
            auto& ids = c->ids;
            if (auto at = std::find(ids.begin(), ids.end(), id); at != ids.end()) {
                *at = ids.back();
                ids.pop_back();
            }
            // Dropping empty columns lets refresh() rely on ids.front().
            if (ids.empty())
                erase_cell(c->key);
            else
                c->box_stale = true;
        }
}

void RenderGrid::refresh(Cell& c) const {
    c.box = entries_[c.ids.front()].bounds;
    for (std::uint32_t id : c.ids) c.box.encapsulate(entries_[id].bounds);
    c.box_stale = false;
}

void RenderGrid::insert(std::uint32_t id, const Bounds& box) {
    if (id >= entries_.size()) {
        entries_.resize(id + 1);
        seen_.resize(id + 1, 0);
    }
    Entry& e = entries_[id];
    if (e.present) {
        update(id, box);
        return;
    }
    e.present = true;
    e.bounds = box;
    e.range = range_of(box);
    add_to_cells(id, e);
}

void RenderGrid::update(std::uint32_t id, const Bounds& box) {
    if (!contains(id)) {
        insert(id, box);
        return;
    }
    Entry& e = entries_[id];
    const Range r = range_of(box);
    const bool finite = std::isfinite(box.center.x) && std::isfinite(box.center.z);
    // An oversized entry is in no column, so even an equal range needs full refiling.
    if (r == e.range && !e.oversized && finite) {
        e.bounds = box;
        for (std::int32_t x = r.x0; x <= r.x1; ++x)
            for (std::int32_t z = r.z0; z <= r.z1; ++z)
                if (Cell* c = find_cell(key(x, z))) c->box_stale = true;
        return;
    }
    remove_from_cells(id, e);
    e.bounds = box;
    e.range = r;
    add_to_cells(id, e);
}

void RenderGrid::erase(std::uint32_t id) {
    if (!contains(id)) return;
    remove_from_cells(id, entries_[id]);
    entries_[id].present = false;
}

}  // namespace platform
