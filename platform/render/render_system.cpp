/*
 * Keeps the lists of live components and answers visibility queries through the grid. A renderer
 * has two positions: a slot id that stays fixed while it is registered and doubles as its grid id,
 * and a dense index in renderers_ that changes when others leave. Moves only queue slot ids;
 * collect() files them before it asks the grid. Particle systems store their list position
 * directly, and cameras store none.
 */
#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace platform {

// --- renderers ---------------------------------------------------------------------------------------

void RenderSystem::add(MeshRenderer& r) {
    if (r.link_) return;
    std::uint32_t id;
    // Reusing freed ids keeps the slot table, and the grid arrays indexed by the same ids, from
    // growing with every add.
    if (!free_slots_.empty()) {
        id = free_slots_.back();
        free_slots_.pop_back();
    } else {
        id = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[id] = {&r, static_cast<std::uint32_t>(renderers_.size()), false};
    renderers_.push_back(&r);
    r.link_.system = this;
    r.link_.index = id;
    renderer_moved(r);  // filed at the next query, once its object has been placed
}

void RenderSystem::remove(MeshRenderer& r) {
    if (r.link_.system != this) return;
    const std::uint32_t id = r.link_.index;
    Slot& s = slots_[id];
    MeshRenderer* last = renderers_.back();
    // The last renderer fills the gap: removing A from [A, B, C] gives [C, B], and C's slot now
    // says 0. When r is itself last, this writes it onto itself before the pop.
    renderers_[s.dense] = last;
    slots_[last->link_.index].dense = s.dense;
    renderers_.pop_back();
    grid_.erase(id);
    // Clearing the slot also clears pending, so an id still queued in pending_ is skipped by
    // flush_moves().
    s = {};
    free_slots_.push_back(id);
    r.link_.system = nullptr;
}

void RenderSystem::renderer_moved(MeshRenderer& r) {
    // The renderer must be registered here, since its link index is used unchecked.
    Slot& s = slots_[r.link_.index];
    if (s.pending) return;
    s.pending = true;
    pending_.push_back(r.link_.index);
}

void RenderSystem::flush_moves() {
    // a slot freed (and perhaps reused) since it was marked is either unmarked or still rightly marked
    for (std::uint32_t id : pending_) {
        Slot& s = slots_[id];
        if (!s.pending) continue;
        s.pending = false;
        // update() inserts ids the grid does not hold yet, so new and moved renderers take the
        // same path.
        grid_.update(id, s.renderer->bounds());
    }
    pending_.clear();
}

template <class Test>
void RenderSystem::collect(const Bounds& area, Test&& test, std::vector<MeshRenderer*>& out) {
    flush_moves();
    // The test runs twice: inside the grid on whole column boxes, then here on each candidate's
    // own box. Visibility is read at query time, so it plays no part in filing.
    grid_.query(area, test, [&](std::uint32_t id) {
        MeshRenderer* r = slots_[id].renderer;
        if (r->visible() && test(grid_.bounds(id))) out.push_back(r);
    });
}

void RenderSystem::query(const Bounds& box, std::vector<MeshRenderer*>& out) {
    collect(
        box, [&](const Bounds& b) { return box.intersects(b); }, out);
}

void RenderSystem::query(const Frustum& frustum, std::vector<MeshRenderer*>& out) {
    collect(
        frustum.corner_bounds, [&](const Bounds& b) { return frustum.intersects(b); }, out);
}

void RenderSystem::query(const Camera& camera, std::vector<MeshRenderer*>& out) {
    query(camera.frustum(), out);
}

// --- cameras -------------------------------------------------------------------------------------------

void RenderSystem::add(Camera& c) {
    if (c.link_) return;
    c.link_.system = this;
    cameras_.push_back(&c);
}

void RenderSystem::remove(Camera& c) {
    if (c.link_.system != this) return;
    std::erase(cameras_, &c);  // ordered: equal depths go by the order of enabling
    c.link_.system = nullptr;
}

Camera* RenderSystem::main_camera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (!best || c->depth < best->depth) best = c;
    return best;
}

std::vector<Camera*> RenderSystem::cameras_in_draw_order() const {
    // Sorting a copy leaves cameras_ in enabling order, which breaks ties here and in
    // main_camera().
    std::vector<Camera*> out = cameras_;
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

// --- particle systems ------------------------------------------------------------------------------------

void RenderSystem::add(ParticleSystem& p) {
    if (p.link_) return;
    p.link_.system = this;
    p.link_.index = static_cast<std::uint32_t>(particle_systems_.size());
    particle_systems_.push_back(&p);
}

void RenderSystem::remove(ParticleSystem& p) {
    if (p.link_.system != this) return;
    ParticleSystem* last = particle_systems_.back();
    particle_systems_[p.link_.index] = last;
    // The moved system must learn its new position, or its own removal would overwrite the wrong
    // entry.
    last->link_.index = p.link_.index;
    particle_systems_.pop_back();
    p.link_.system = nullptr;
}

void RenderSystem::frame(float dt, float unscaled_dt) {
    std::vector<Ref<ParticleSystem>> finished;
    // simulate() comes first in the condition, so every system is stepped, whatever its stop
    // action.
    for (ParticleSystem* p : particle_systems_)
        if (p->simulate(p->main.use_unscaled_time ? unscaled_dt : dt) &&
            p->main.stop_action != StopAction::none)
            finished.emplace_back(p);
    // after the walk: disabling an object takes its systems out of the list
    for (auto& ref : finished) {
        // Each reference is resolved only now, and one that no longer resolves is skipped.
        ParticleSystem* p = ref.get();
        if (!p) continue;
        if (p->main.stop_action == StopAction::disable)
            p->game_object().set_active(false);
        else
            engine_.destroy(p->game_object());
    }
}

}  // namespace platform
