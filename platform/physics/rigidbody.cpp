#include "platform/physics/rigidbody.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace platform {

Rigidbody::Rigidbody(const Rigidbody& o)
    : ComponentOf<Rigidbody>(o),
      kinematic_(o.kinematic_),
      use_gravity_(o.use_gravity_),
      velocity_(o.velocity()) {}

void Rigidbody::set_kinematic(bool on) {
    kinematic_ = on;
    if (!id_) return;
    auto& sys = engine().system<PhysicsSystem>();
    sys.world().set_kinematic(id_, on);
    if (!on) sys.body_kind_changed(*this);
}

void Rigidbody::set_use_gravity(bool on) {
    use_gravity_ = on;
    if (id_) engine().system<PhysicsSystem>().world().set_use_gravity(id_, on);
}

Vec3 Rigidbody::velocity() const {
    return id_ ? engine().system<PhysicsSystem>().world().velocity(id_) : velocity_;
}

void Rigidbody::set_velocity(const Vec3& v) {
    velocity_ = v;
    if (id_) engine().system<PhysicsSystem>().world().set_velocity(id_, v);
}

void Rigidbody::awake() { listen_transform_changes(); }

void Rigidbody::on_enable() {
    auto& sys = engine().system<PhysicsSystem>();
    PhysicsWorld& w = sys.world();
    bool placed = true;
    if (!id_) {
        // a new body takes its place at the next step or query, like a new box: a copied tree is
        // usually moved right after it is made
        BodyDesc d;
        d.velocity = velocity_;
        d.kinematic = kinematic_;
        d.use_gravity = use_gravity_;
        id_ = w.create_body(d);
        sys.add_body(*this);
        placed = false;
        if (!moved_pending_) {
            moved_pending_ = true;
            sys.body_moved(*this);
        }
    } else {
        w.set_enabled(id_, true);
        w.set_position(id_, transform().position());
    }
    // boxes below that were made before this body join it now (boxes not yet filed find their
    // body when they are)
    // (a list first: syncing may notify components that change the tree)
    std::vector<Collider*> joining;
    game_object().for_each_component_in_children<Collider>(
        [&](Collider& c) {
            if (c.id() && !c.moved_pending_) joining.push_back(&c);
        },
        true);
    for (Collider* c : joining)
        if (c->attached_rigidbody() == this) {
            if (!placed) w.set_position(id_, transform().position());
            placed = true;
            c->sync();
        }
}

void Rigidbody::on_disable() {
    // a body being destroyed leaves the world on destruction, right after: once is enough
    if (game_object().tearing_down() && Engine::quick_teardown()) return;
    if (id_) engine().system<PhysicsSystem>().world().set_enabled(id_, false);
}

void Rigidbody::on_destroy() {
    auto& sys = engine().system<PhysicsSystem>();
    PhysicsWorld& w = sys.world();
    if (!id_) return;
    // boxes that stay behind become static where they are; boxes destroyed along with the body
    // are only let go of
    const bool quick = Engine::quick_teardown();
    game_object().for_each_component_in_children<Collider>(
        [&](Collider& c) {
            if (!c.id() || w.body_of(c.id()) != id_) return;
            if (quick && c.game_object().tearing_down())
                w.let_go(c.id());
            else
                w.set_body(c.id(), {});
        },
        true);
    w.destroy_body(id_);
    id_ = {};
    sys.remove_body(*this);
}

void Rigidbody::on_transform_changed() {
    auto& sys = engine().system<PhysicsSystem>();
    if (sys.writing_back() == this) return;
    if (!id_ || moved_pending_) return;
    moved_pending_ = true;
    sys.body_moved(*this);
}

}  // namespace platform
