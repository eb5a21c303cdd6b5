#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace platform {

Rigidbody* Collider::attached_rigidbody() const { return game_object().get_component_in_parent<Rigidbody>(); }

void Collider::set_trigger(bool on) {
    is_trigger_ = on;
    if (id_) engine().system<PhysicsSystem>().world().set_trigger(id_, on);
}

void Collider::set_center(const Vec3& c) {
    center_ = c;
    shape_changed();
}

void Collider::shape_changed() {
    if (id_) sync();
}

Aabb Collider::bounds() {
    if (moved_pending_ && id_) sync();
    return world_aabb();
}

Aabb Collider::world_aabb() const {
    const glm::mat4& m = transform().local_to_world();
    const Vec3 h = local_half_extents();
    Vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner = center_ + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        const Vec3 w(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return {lo, hi};
}

void Collider::sync() {
    moved_pending_ = false;
    PhysicsWorld& w = engine().system<PhysicsSystem>().world();
    const Aabb box = world_aabb();
    Rigidbody* rb = attached_rigidbody();
    const BodyId body = rb ? rb->id() : BodyId{};
    if (w.body_of(id_) != body) w.set_body(id_, body);
    const Vec3 origin = body ? rb->transform().position() : Vec3(0);
    w.set_box(id_, box.center() - origin, box.half_extents());
}

void Collider::awake() {
    listen_transform_changes();
    user_ = engine().system<PhysicsSystem>().register_collider(*this);
}

void Collider::on_enable() {
    auto& sys = engine().system<PhysicsSystem>();
    PhysicsWorld& w = sys.world();
    if (!id_) {
        // a new box is filed at the next step or query, where its object has been put by then: a
        // copied tree is usually moved right after it is made, and many copies at the template's
        // place would crowd one grid cell
        BoxDesc d;
        d.half_extents = Vec3(0.5f);
        d.is_trigger = is_trigger_;
        d.placed = false;
        d.user = user_;
        id_ = w.create_box(d);
        if (!moved_pending_) {
            moved_pending_ = true;
            sys.collider_moved(*this);
        }
        return;
    }
    w.set_enabled(id_, true);
    sync();
}

void Collider::on_disable() {
    // a box being destroyed leaves the world on destruction, right after: once is enough
    if (game_object().tearing_down() && Engine::quick_teardown()) return;
    if (id_) engine().system<PhysicsSystem>().world().set_enabled(id_, false);
}

void Collider::on_destroy() {
    auto& sys = engine().system<PhysicsSystem>();
    if (id_) sys.world().destroy_collider(id_);
    id_ = {};
    sys.unregister_collider(user_);
}

void Collider::on_transform_changed() {
    auto& sys = engine().system<PhysicsSystem>();
    if (const Rigidbody* writing = sys.writing_back(); writing && attached_rigidbody() == writing) {
        (void)transform().local_to_world();  // the world moved this box with its body already
        return;
    }
    if (!id_ || moved_pending_) return;
    moved_pending_ = true;
    sys.collider_moved(*this);
}

}  // namespace platform
