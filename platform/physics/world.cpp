#include "platform/physics/world.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <tuple>
#include <utility>

namespace platform {
namespace {

// Overlaps and gaps this small count as touching: keeps float rounding from turning a resting
// contact into a push or a side contact into a block.
constexpr float kSlop = 1e-5f;
// Ray lengths beyond this are cut to it (an unbounded walk through the grid would never end).
constexpr float kMaxRay = 1e6f;
// Push-out passes per body and step: enough for a box wedged between a few others.
constexpr int kPushPasses = 4;
// Units a body may stand below a box's top and still count as standing on it (contact noise).
constexpr float kStepUp = 1e-3f;
// y first: falling and resting dominate, and a resting body then slides along x/z freely.
constexpr int kAxisOrder[3] = {1, 0, 2};

bool overlaps(const Aabb& a, const Aabb& b, float margin) {
    for (int k = 0; k < 3; ++k)
        if (!(a.min[k] < b.max[k] - margin && b.min[k] < a.max[k] - margin)) return false;
    return true;
}

void insert_sorted(std::vector<uint32_t>& v, uint32_t x) {
    v.insert(std::lower_bound(v.begin(), v.end(), x), x);
}
void erase_sorted(std::vector<uint32_t>& v, uint32_t x) {
    const auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it != v.end() && *it == x) v.erase(it);
}

}  // namespace

PhysicsWorld::PhysicsWorld(float cell_size) : solids_(cell_size), triggers_(cell_size) {}

// ---- handles ----

PhysicsWorld::Body* PhysicsWorld::body(BodyId id) { return const_cast<Body*>(std::as_const(*this).body(id)); }
const PhysicsWorld::Body* PhysicsWorld::body(BodyId id) const {
    if (id.slot >= bodies_.size()) return nullptr;
    const Body& b = bodies_[id.slot];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}
PhysicsWorld::Collider* PhysicsWorld::collider(ColliderId id) {
    return const_cast<Collider*>(std::as_const(*this).collider(id));
}
const PhysicsWorld::Collider* PhysicsWorld::collider(ColliderId id) const {
    if (id.slot >= colliders_.size()) return nullptr;
    const Collider& c = colliders_[id.slot];
    return c.alive && c.generation == id.generation ? &c : nullptr;
}

bool PhysicsWorld::in_world(const Collider& c) const {
    return c.alive && c.enabled && c.placed && (c.body == kNone || bodies_[c.body].enabled);
}

// ---- bookkeeping ----

void PhysicsWorld::sync(uint32_t slot) {
    Collider& c = colliders_[slot];
    const Vec3 center = c.body == kNone ? c.center : bodies_[c.body].position + c.center;
    const Aabb box = Aabb::from_center(center, c.half);
    const bool changed = !(box == c.box);
    c.box = box;
    SpatialGrid& grid = grid_of(c);
    if (!in_world(c)) {
        if (grid.contains(slot)) {
            grid.erase(slot);
            drop_contacts(slot);
        }
    } else if (!grid.contains(slot)) {
        grid.insert(slot, box);
        mark_dirty(slot);
    } else if (changed) {
        grid.update(slot, box);
        mark_dirty(slot);
    }
}

void PhysicsWorld::sync_body(uint32_t slot) {
    for (uint32_t c : bodies_[slot].colliders) sync(c);
}

// Leaving the world ends its overlaps silently: nothing reports on a collider that is gone.
void PhysicsWorld::drop_contacts(uint32_t slot) {
    for (uint32_t other : colliders_[slot].touching) erase_sorted(colliders_[other].touching, slot);
    colliders_[slot].touching.clear();
}

void PhysicsWorld::mark_dirty(uint32_t slot) {
    if (colliders_[slot].dirty) return;
    colliders_[slot].dirty = true;
    dirty_.push_back(slot);
}

void PhysicsWorld::update_mover(uint32_t slot) {
    Body& b = bodies_[slot];
    const bool was = std::binary_search(movers_.begin(), movers_.end(), slot);
    erase_sorted(movers_, slot);
    if (b.alive && b.enabled && !b.kinematic) {
        insert_sorted(movers_, slot);
        if (!was) b.settled = false;  // where it stood while held says nothing about now
    }
}

// ---- bodies ----

BodyId PhysicsWorld::create_body(const BodyDesc& desc) {
    uint32_t slot;
    if (!free_bodies_.empty()) {
        slot = free_bodies_.back();
        free_bodies_.pop_back();
    } else {
        slot = uint32_t(bodies_.size());
        bodies_.emplace_back();
    }
    Body& b = bodies_[slot];
    b.alive = true;
    b.kinematic = desc.kinematic;
    b.gravity = desc.use_gravity;
    b.enabled = desc.enabled;
    b.position = desc.position;
    b.velocity = desc.velocity;
    b.settled = false;
    b.colliders.clear();
    update_mover(slot);
    ++body_count_;
    return {slot, b.generation};
}

void PhysicsWorld::destroy_body(BodyId id) {
    Body* b = body(id);
    if (!b) return;
    while (!b->colliders.empty()) destroy_collider(handle(b->colliders.back()));
    b->alive = false;
    ++b->generation;
    update_mover(id.slot);
    free_bodies_.push_back(id.slot);
    --body_count_;
}

bool PhysicsWorld::is_alive(BodyId id) const { return body(id) != nullptr; }

void PhysicsWorld::set_position(BodyId id, const Vec3& position) {
    if (Body* b = body(id)) {
        b->position = position;
        sync_body(id.slot);
    }
}
void PhysicsWorld::set_velocity(BodyId id, const Vec3& velocity) {
    if (Body* b = body(id)) b->velocity = velocity;
}
void PhysicsWorld::set_kinematic(BodyId id, bool kinematic) {
    if (Body* b = body(id)) {
        b->kinematic = kinematic;
        update_mover(id.slot);
    }
}
void PhysicsWorld::set_use_gravity(BodyId id, bool use_gravity) {
    if (Body* b = body(id)) b->gravity = use_gravity;
}
void PhysicsWorld::set_enabled(BodyId id, bool enabled) {
    if (Body* b = body(id)) {
        b->enabled = enabled;
        update_mover(id.slot);
        sync_body(id.slot);
    }
}
Vec3 PhysicsWorld::position(BodyId id) const { return body(id) ? body(id)->position : Vec3(0.0f); }
Vec3 PhysicsWorld::velocity(BodyId id) const { return body(id) ? body(id)->velocity : Vec3(0.0f); }
bool PhysicsWorld::is_kinematic(BodyId id) const { return body(id) && body(id)->kinematic; }
bool PhysicsWorld::uses_gravity(BodyId id) const { return body(id) && body(id)->gravity; }
bool PhysicsWorld::is_enabled(BodyId id) const { return body(id) && body(id)->enabled; }

// ---- colliders ----

ColliderId PhysicsWorld::create_box(const BoxDesc& desc) {
    uint32_t slot;
    if (!free_colliders_.empty()) {
        slot = free_colliders_.back();
        free_colliders_.pop_back();
    } else {
        slot = uint32_t(colliders_.size());
        colliders_.emplace_back();
    }
    Collider& c = colliders_[slot];
    c.alive = true;
    c.enabled = desc.enabled;
    c.trigger = desc.is_trigger;
    c.dirty = false;
    c.placed = desc.placed;
    c.center = desc.center;
    c.half = glm::max(desc.half_extents, Vec3(0.0f));
    c.user = desc.user;
    c.touching.clear();
    c.body = body(desc.body) ? desc.body.slot : kNone;
    if (c.body != kNone) bodies_[c.body].colliders.push_back(slot);
    sync(slot);
    ++collider_count_;
    return {slot, c.generation};
}

void PhysicsWorld::destroy_collider(ColliderId id) {
    Collider* c = collider(id);
    if (!c) return;
    if (grid_of(*c).contains(id.slot)) grid_of(*c).erase(id.slot);
    drop_contacts(id.slot);
    if (c->body != kNone) {
        auto& list = bodies_[c->body].colliders;
        list.erase(std::find(list.begin(), list.end(), id.slot));
    }
    c->alive = false;
    c->dirty = false;
    ++c->generation;
    free_colliders_.push_back(id.slot);
    --collider_count_;
}

bool PhysicsWorld::is_alive(ColliderId id) const { return collider(id) != nullptr; }

void PhysicsWorld::set_box(ColliderId id, const Vec3& center, const Vec3& half_extents) {
    if (Collider* c = collider(id)) {
        c->center = center;
        c->half = glm::max(half_extents, Vec3(0.0f));
        c->placed = true;
        sync(id.slot);
    }
}
void PhysicsWorld::set_enabled(ColliderId id, bool enabled) {
    if (Collider* c = collider(id)) {
        c->enabled = enabled;
        sync(id.slot);
    }
}
void PhysicsWorld::set_trigger(ColliderId id, bool is_trigger) {
    if (Collider* c = collider(id)) {
        if (c->trigger != is_trigger && grid_of(*c).contains(id.slot)) {
            grid_of(*c).erase(id.slot);
            c->trigger = is_trigger;
            grid_of(*c).insert(id.slot, c->box);
        }
        c->trigger = is_trigger;
        if (in_world(*c)) mark_dirty(id.slot);  // its pairs may start or stop counting
    }
}
void PhysicsWorld::set_user(ColliderId id, uint64_t user) {
    if (Collider* c = collider(id)) c->user = user;
}
void PhysicsWorld::set_body(ColliderId id, BodyId body_id) {
    Collider* c = collider(id);
    if (!c) return;
    const Vec3 world_center = c->body == kNone ? c->center : bodies_[c->body].position + c->center;
    if (c->body != kNone) {
        auto& list = bodies_[c->body].colliders;
        list.erase(std::find(list.begin(), list.end(), id.slot));
    }
    const Body* b = body(body_id);
    c->body = b ? body_id.slot : kNone;
    c->center = b ? world_center - b->position : world_center;
    if (b) bodies_[c->body].colliders.push_back(id.slot);
    sync(id.slot);
    if (in_world(*c)) mark_dirty(id.slot);  // pairs depend on which body it belongs to
}
void PhysicsWorld::let_go(ColliderId id) {
    Collider* c = collider(id);
    if (!c || c->body == kNone) return;
    auto& list = bodies_[c->body].colliders;
    list.erase(std::find(list.begin(), list.end(), id.slot));
    c->center += bodies_[c->body].position;
    c->body = kNone;
}
Aabb PhysicsWorld::world_box(ColliderId id) const { return collider(id) ? collider(id)->box : Aabb{}; }
bool PhysicsWorld::is_enabled(ColliderId id) const { return collider(id) && collider(id)->enabled; }
bool PhysicsWorld::is_trigger(ColliderId id) const { return collider(id) && collider(id)->trigger; }
uint64_t PhysicsWorld::user(ColliderId id) const { return collider(id) ? collider(id)->user : 0; }
BodyId PhysicsWorld::body_of(ColliderId id) const {
    const Collider* c = collider(id);
    if (!c || c->body == kNone) return {};
    return {c->body, bodies_[c->body].generation};
}

// ---- simulation ----

bool PhysicsWorld::blocks(const Collider& c, uint32_t body) const { return !c.trigger && c.body != body; }

void PhysicsWorld::step(float dt) {
    events_.clear();
    if (dt > 0) {
        for (uint32_t slot : movers_) {
            Body& b = bodies_[slot];
            if (b.gravity) b.velocity += gravity_ * dt;
            push_out(slot);
            const Vec3 delta = b.velocity * dt;
            for (int axis : kAxisOrder)
                if (delta[axis] != 0) sweep(slot, axis, delta[axis]);
            b.settled_position = b.position;
            b.settled = true;
        }
    }
    update_triggers();
}

// Separates a body from boxes it already overlaps, one box at a time in slot order, along the axis
// that needs the shortest move; the velocity into that box is cancelled.
void PhysicsWorld::push_out(uint32_t slot) {
    Body& b = bodies_[slot];
    std::vector<uint32_t> hits;
    for (int pass = 0; pass < kPushPasses; ++pass) {
        bool moved = false;
        for (uint32_t ci : b.colliders) {
            if (!in_world(colliders_[ci]) || colliders_[ci].trigger) continue;
            hits.clear();
            solids_.query(colliders_[ci].box, [&](uint32_t o) {
                if (blocks(colliders_[o], slot) && overlaps(colliders_[ci].box, colliders_[o].box, kSlop))
                    hits.push_back(o);
            });
            std::sort(hits.begin(), hits.end());
            for (uint32_t o : hits) {
                const Aabb& me = colliders_[ci].box;
                const Aabb& it = colliders_[o].box;
                if (!overlaps(me, it, kSlop)) continue;  // an earlier push already freed it
                // A body that stood beside the box before this step, lower than its top (it
                // dropped into a gap), and was then moved into its side is pushed back out to the
                // side it came from, and goes on falling: it does not climb the wall. Anything
                // else leaves along the axis that needs the shortest move.
                const Vec3 moved_by = b.settled ? b.position - b.settled_position : Vec3(0);
                const Aabb before{me.min - moved_by, me.max - moved_by};
                int axis = -1;
                float shift = 0;
                if (b.settled && before.min.y < it.max.y - kStepUp) {
                    for (int a : {0, 2}) {
                        float s = 0;
                        if (before.max[a] <= it.min[a] + kSlop)
                            s = -(me.max[a] - it.min[a]);
                        else if (before.min[a] >= it.max[a] - kSlop)
                            s = it.max[a] - me.min[a];
                        else
                            continue;
                        if (axis < 0 || std::abs(s) < std::abs(shift)) axis = a, shift = s;
                    }
                }
                if (axis < 0) {
                    for (int a : kAxisOrder) {
                        const float up = it.max[a] - me.min[a];    // move + to clear
                        const float down = me.max[a] - it.min[a];  // move - to clear
                        const float s = up <= down ? up : -down;
                        if (axis < 0 || std::abs(s) < std::abs(shift)) axis = a, shift = s;
                    }
                }
                b.position[axis] += shift;
                if ((shift > 0 && b.velocity[axis] < 0) || (shift < 0 && b.velocity[axis] > 0))
                    b.velocity[axis] = 0;
                sync_body(slot);
                moved = true;
            }
        }
        if (!moved) break;
    }
}

// Moves a body by delta along one axis, stopping at the first solid box ahead of any of its solid
// colliders. Boxes it already overlaps on this axis are left to push_out.
void PhysicsWorld::sweep(uint32_t slot, int axis, float delta) {
    Body& b = bodies_[slot];
    float allowed = delta;
    for (uint32_t ci : b.colliders) {
        const Collider& me = colliders_[ci];
        if (!in_world(me) || me.trigger) continue;
        Aabb swept = me.box;
        (delta < 0 ? swept.min[axis] : swept.max[axis]) += delta;
        solids_.query(swept, [&](uint32_t o) {
            const Collider& it = colliders_[o];
            if (!blocks(it, slot)) return;
            for (int k = 0; k < 3; ++k)
                if (k != axis &&
                    !(me.box.min[k] < it.box.max[k] - kSlop && it.box.min[k] < me.box.max[k] - kSlop))
                    return;
            const float gap =
                delta < 0 ? me.box.min[axis] - it.box.max[axis] : it.box.min[axis] - me.box.max[axis];
            if (gap < -kSlop) return;
            allowed =
                delta < 0 ? std::max(allowed, -std::max(gap, 0.0f)) : std::min(allowed, std::max(gap, 0.0f));
        });
    }
    if (allowed != delta) b.velocity[axis] = 0;  // blocked
    if (allowed != 0) {
        b.position[axis] += allowed;
        sync_body(slot);
    }
}

// Rechecks the trigger pairs of every collider that entered the world, moved or changed since the
// last step. Only such colliders can start or stop overlapping, so the cost follows what moved.
void PhysicsWorld::update_triggers() {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    std::vector<uint32_t> now, gone, fresh;
    for (uint32_t slot : dirty_) {
        Collider& c = colliders_[slot];
        c.dirty = false;
        if (!in_world(c)) continue;
        now.clear();
        const auto partner = [&](uint32_t o) {
            const Collider& it = colliders_[o];
            // a pair counts when one side is a trigger and at least one side has a body
            if (o != slot && (c.trigger || it.trigger) && c.body != it.body && overlaps(c.box, it.box, 0.0f))
                now.push_back(o);
        };
        // a solid box pairs only with triggers: the many tiles of a level never look at each other
        if (triggers_apart_) triggers_.query(c.box, partner);
        if (c.trigger || !triggers_apart_) solids_.query(c.box, partner);
        std::sort(now.begin(), now.end());
        gone.clear();
        fresh.clear();
        std::set_difference(c.touching.begin(), c.touching.end(), now.begin(), now.end(),
                            std::back_inserter(gone));
        std::set_difference(now.begin(), now.end(), c.touching.begin(), c.touching.end(),
                            std::back_inserter(fresh));
        const auto report = [&](uint32_t o, TriggerPhase phase) {
            const Collider& it = colliders_[o];
            const bool mine = c.trigger && (!it.trigger || slot < o);
            const uint32_t t = mine ? slot : o, other = mine ? o : slot;
            events_.push_back({phase, handle(t), handle(other), colliders_[t].user, colliders_[other].user});
        };
        for (uint32_t o : gone) {
            erase_sorted(c.touching, o);
            erase_sorted(colliders_[o].touching, slot);
            report(o, TriggerPhase::exit);
        }
        for (uint32_t o : fresh) {
            insert_sorted(c.touching, o);
            insert_sorted(colliders_[o].touching, slot);
            report(o, TriggerPhase::enter);
        }
    }
    dirty_.clear();
    std::sort(events_.begin(), events_.end(), [](const TriggerEvent& a, const TriggerEvent& b) {
        return std::tie(a.trigger.slot, a.other.slot, a.phase) <
               std::tie(b.trigger.slot, b.other.slot, b.phase);
    });
}

// ---- queries ----

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_length,
                                            bool hit_triggers) const {
    const float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(max_length >= 0)) return std::nullopt;
    const Vec3 dir = direction / len;
    max_length = std::min(max_length, kMaxRay);

    uint32_t best = kNone;
    float best_t = max_length;
    int best_axis = 0;
    const auto test = [&](uint32_t slot) {
        const Collider& c = colliders_[slot];
        if (c.trigger && !hit_triggers) return;
        float t_in = -std::numeric_limits<float>::infinity(), t_out = std::numeric_limits<float>::infinity();
        int axis = 0;
        for (int a = 0; a < 3; ++a) {
            if (dir[a] == 0) {
                if (origin[a] < c.box.min[a] || origin[a] > c.box.max[a]) return;
                continue;
            }
            const float t1 = (c.box.min[a] - origin[a]) / dir[a], t2 = (c.box.max[a] - origin[a]) / dir[a];
            if (std::min(t1, t2) > t_in) t_in = std::min(t1, t2), axis = a;
            t_out = std::min(t_out, std::max(t1, t2));
        }
        // t_in < 0: the origin is inside (or the box is behind)
        if (t_in < 0 || t_in > t_out || t_in > best_t || (t_in == best_t && slot > best)) return;
        best = slot;
        best_t = t_in;
        best_axis = axis;
    };
    // each walk stops once nothing in its grid can come closer than the best hit of both so far
    const auto done = [&](float t_exit) { return best != kNone && best_t < t_exit; };
    solids_.walk_ray(origin, dir, max_length, test, done);
    if (hit_triggers && triggers_apart_) triggers_.walk_ray(origin, dir, max_length, test, done);
    if (best == kNone) return std::nullopt;
    RayHit hit;
    hit.collider = handle(best);
    hit.user = colliders_[best].user;
    hit.distance = best_t;
    hit.point = origin + dir * best_t;
    hit.normal[best_axis] = dir[best_axis] > 0 ? -1.0f : 1.0f;
    return hit;
}

}  // namespace platform
