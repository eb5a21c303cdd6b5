#include "platform/physics/physics_system.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace platform {

std::uint64_t PhysicsSystem::register_collider(Collider& c) {
    if (!free_ids_.empty()) {
        const auto id = free_ids_.back();
        free_ids_.pop_back();
        colliders_[id] = Ref<Collider>(c);
        return id;
    }
    colliders_.emplace_back(c);
    return colliders_.size() - 1;
}

void PhysicsSystem::unregister_collider(std::uint64_t id) {
    if (id >= colliders_.size()) return;
    colliders_[id].reset();
    free_ids_.push_back(id);
}

Collider* PhysicsSystem::collider_of(std::uint64_t user) const {
    return user < colliders_.size() ? colliders_[user].get() : nullptr;
}

void PhysicsSystem::collider_moved(Collider& c) { moved_colliders_.emplace_back(c); }

void PhysicsSystem::body_moved(Rigidbody& b) { moved_bodies_.emplace_back(b); }

void PhysicsSystem::add_body(Rigidbody& b) { bodies_.emplace_back(b); }

void PhysicsSystem::remove_body(Rigidbody&) {
    // the body has let go of its id; the next step drops it from the list, so removing many
    // bodies at once (a level's tiles) costs one pass, not one pass each
    bodies_dirty_ = true;
}

void PhysicsSystem::sync_transforms() {
    // bodies first: attached boxes are placed relative to their body's position
    auto bodies = std::move(moved_bodies_);
    moved_bodies_.clear();
    for (auto& r : bodies)
        if (auto* b = r.get(); b && b->moved_pending_) {
            b->moved_pending_ = false;
            world_.set_position(b->id_, b->transform().position());
        }
    auto colliders = std::move(moved_colliders_);
    moved_colliders_.clear();
    for (auto& r : colliders)
        if (auto* c = r.get(); c && c->moved_pending_) c->sync();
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
    for (auto& r : bodies_) {
        Rigidbody* b = r.get();
        if (!b || !b->id_ || !b->is_active_and_enabled() || b->kinematic_) continue;
        const Vec3 p = world_.position(b->id_);
        if (p == b->transform().position()) continue;
        writing_back_ = b;
        b->transform().set_position(p);
        writing_back_ = nullptr;
        (void)b->transform().position();  // seen: the next outside move is noticed again
    }
    if (bodies_dirty_) {
        std::erase_if(bodies_, [](const Ref<Rigidbody>& r) { return !r || !r->id_; });
        bodies_dirty_ = false;
    }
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
