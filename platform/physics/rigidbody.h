#pragma once
// A body in the engine's physics world, following its object: moving the object teleports the body
// (its velocity kept); after each step a dynamic body moves the object. Kinematic bodies and bodies
// without gravity stay where their object puts them. Colliders on the same object, or below it
// without a body of their own, move with it.
#include "platform/core/component.h"
#include "platform/physics/world.h"

namespace platform {

class Rigidbody : public ComponentOf<Rigidbody> {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);

    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool on);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    Vec3 velocity() const;  // units per second
    void set_velocity(const Vec3& v);

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_transform_changed() override;

    BodyId id() const { return id_; }

private:
    friend class PhysicsSystem;
    bool kinematic_ = false;
    bool use_gravity_ = true;
    Vec3 velocity_{0};
    BodyId id_{};
    bool moved_pending_ = false;
    std::uint64_t order_ = 0;  // when the system first saw it; orders the write-back
    bool in_dynamic_ = false;  // listed in the system's dynamic bodies
};

}  // namespace platform
