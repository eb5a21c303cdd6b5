#include "platform/physics/physics_system.h"

#include <algorithm>

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace platform {

std::uint64_t PhysicsSystem::register_collider(Collider& c) {
    if (!free_ids_.empty()) {
        const auto id = free_ids_.back();
        free_ids_.pop_back();
        colliders_[id] = &c;
        return id;
    }
    colliders_.push_back(&c);
    return colliders_.size() - 1;
}

void PhysicsSystem::unregister_collider(std::uint64_t id) {
    if (id >= colliders_.size()) return;
    colliders_[id] = nullptr;
    free_ids_.push_back(id);
}

Collider* PhysicsSystem::collider_of(std::uint64_t user) const {
    return user < colliders_.size() ? colliders_[user] : nullptr;
}

void PhysicsSystem::collider_moved(Collider& c) { moved_colliders_.push_back({c.id_, &c}); }

void PhysicsSystem::body_moved(Rigidbody& b) { moved_bodies_.push_back({b.id_, &b}); }

void PhysicsSystem::add_body(Rigidbody& b) {
    if (b.order_ == 0) b.order_ = next_body_order_++;
    body_kind_changed(b);
}

void PhysicsSystem::body_kind_changed(Rigidbody& b) {
    if (b.in_dynamic_ || b.kinematic_ || !b.id_) return;
    b.in_dynamic_ = true;
    // usually the newest body: the search ends at the back
    auto at = std::upper_bound(dynamic_bodies_.begin(), dynamic_bodies_.end(), b.order_,
                               [](std::uint64_t order, const DynamicBody& d) { return order < d.order; });
    dynamic_bodies_.insert(at, DynamicBody{b.order_, Ref<Rigidbody>(b)});
}

void PhysicsSystem::remove_body(Rigidbody&) {
    // the body has let go of its id; the next step drops it from the list, so removing many
    // bodies at once costs one pass, not one pass each
}

void PhysicsSystem::sync_transforms() {
    // bodies first: attached boxes are placed relative to their body's position
    // the lists go back afterwards, so a level's worth of new tiles is queued without regrowing them
    std::vector<MovedBody> bodies;
    bodies.swap(moved_bodies_);
    // a new path's bodies and boxes come in the order they were made: ask for the ones ahead
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (i + ObjectStorage::kAhead < bodies.size())
            ObjectStorage::ask_around(bodies[i + ObjectStorage::kAhead].body, ObjectStorage::kTreeBefore,
                                      ObjectStorage::kTreeAfter);
        const MovedBody& m = bodies[i];
        if (world_.is_alive(m.id) && m.body->moved_pending_) {
            m.body->moved_pending_ = false;
            world_.set_position(m.id, m.body->transform().position());
        }
    }
    std::vector<MovedCollider> colliders;
    colliders.swap(moved_colliders_);
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        if (i + ObjectStorage::kAhead < colliders.size())
            ObjectStorage::ask_around(colliders[i + ObjectStorage::kAhead].collider, ObjectStorage::kTreeBefore,
                                      ObjectStorage::kTreeAfter);
        const MovedCollider& m = colliders[i];
        if (world_.is_alive(m.id) && m.collider->id_ == m.id && m.collider->moved_pending_)
            m.collider->sync();
    }
    if (moved_bodies_.empty()) {
        bodies.clear();
        moved_bodies_.swap(bodies);
    }
    if (moved_colliders_.empty()) {
        colliders.clear();
        moved_colliders_.swap(colliders);
    }
}

namespace {
void tell(Collider& self, Collider& other, TriggerPhase phase) {
    GameObject* targets[2] = {&self.game_object(), nullptr};
    if (auto* rb = self.attached_rigidbody(); rb && &rb->game_object() != targets[0])
        targets[1] = &rb->game_object();
    for (auto* o : targets) {
        if (!o) continue;
        std::vector<Ref<Component>> comps;
        for (auto& c : o->components()) comps.emplace_back(c.get());
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c || !c->is_active_and_enabled()) continue;
            if (phase == TriggerPhase::enter)
                c->on_trigger_enter(other);
            else
                c->on_trigger_exit(other);
        }
    }
}
}  // namespace

void PhysicsSystem::fixed_step(float dt) {
    sync_transforms();
    world_.step(dt);
    bool stale = false;
    // by index: a hook reached from a write-back may add bodies
    for (std::size_t i = 0; i < dynamic_bodies_.size(); ++i) {
        Rigidbody* b = dynamic_bodies_[i].body.get();
        if (!b || !b->id_ || b->kinematic_) {
            stale = true;
            continue;
        }
        if (!b->is_active_and_enabled()) continue;
        const Vec3 p = world_.position(b->id_);
        if (p == b->transform().position()) continue;
        writing_back_ = b;
        b->transform().set_position(p);
        writing_back_ = nullptr;
        (void)b->transform().position();  // seen: the next outside move is noticed again
    }
    if (stale)
        std::erase_if(dynamic_bodies_, [](const DynamicBody& d) {
            Rigidbody* b = d.body.get();
            if (b && b->id_ && !b->kinematic_) return false;
            if (b) b->in_dynamic_ = false;
            return true;
        });
    const auto events = world_.trigger_events();
    for (const auto& e : events) {
        Ref<Collider> trigger(collider_of(e.trigger_user));
        Ref<Collider> other(collider_of(e.other_user));
        if (!trigger || !other) continue;
        tell(*trigger, *other, e.phase);
        if (trigger && other) tell(*other, *trigger, e.phase);
    }
}

std::optional<RaycastHit> PhysicsSystem::raycast(const Vec3& origin, const Vec3& direction, float max_length,
                                                 bool hit_triggers) {
    sync_transforms();
    auto hit = world_.raycast(origin, direction, max_length, hit_triggers);
    if (!hit) return std::nullopt;
    Collider* c = collider_of(hit->user);
    if (!c) return std::nullopt;
    return RaycastHit{c, hit->point, hit->normal, hit->distance};
}

}  // namespace platform
