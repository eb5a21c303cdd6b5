#pragma once
// Colliders: boxes in the engine's physics world. A box is sized in its object's local space and
// enters the world as the axis-aligned box around it after the object's rotation and scale. A
// trigger reports contacts instead of blocking; contacts reach the components of both objects
// through on_trigger_enter / on_trigger_exit.
#include "platform/core/component.h"
#include "platform/physics/world.h"

namespace platform {

class Rigidbody;

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), is_trigger_(o.is_trigger_), center_(o.center_) {}

    bool is_trigger() const { return is_trigger_; }
    void set_trigger(bool on);
    const Vec3& center() const { return center_; }  // local to the object
    void set_center(const Vec3& c);
    // The box in the world right now (synced with the transform first).
    Aabb bounds();
    Rigidbody* attached_rigidbody() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_transform_changed() override;

    ColliderId id() const { return id_; }

protected:
    // The box's local half extents.
    virtual Vec3 local_half_extents() const = 0;
    void shape_changed();

private:
    friend class PhysicsSystem;
    friend class Rigidbody;
    void sync();
    Aabb world_aabb() const;

    bool is_trigger_ = false;
    Vec3 center_{0};
    ColliderId id_{};
    std::uint64_t user_ = 0;
    bool moved_pending_ = false;
};

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
public:
    const Vec3& size() const { return size_; }  // local, default 1 x 1 x 1
    void set_size(const Vec3& s) {
        size_ = s;
        shape_changed();
    }

protected:
    Vec3 local_half_extents() const override { return size_ * 0.5f; }

private:
    Vec3 size_{1, 1, 1};
};

}  // namespace platform
