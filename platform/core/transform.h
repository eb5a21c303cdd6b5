#pragma once
// Position, rotation and scale of a scene object, local to its parent, with world values derived
// through the parent chain. World values are cached and recomputed after a change anywhere above.
#include <string_view>

#include <glm/mat4x4.hpp>

#include "platform/base/math.h"

namespace platform {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& game_object() const { return *owner_; }
    Transform* parent() const;
    // Keeps the world pose by default, like re-parenting in an editor; pass false to keep local values.
    void set_parent(Transform* parent, bool world_position_stays = true);
    int child_count() const;
    Transform& child(int index) const;
    // A child by name, or a path of names separated by '/'; null when there is none.
    Transform* find(std::string_view path) const;
    int sibling_index() const;

    const Vec3& local_position() const { return local_position_; }
    void set_local_position(const Vec3& p);
    const Quat& local_rotation() const { return local_rotation_; }
    void set_local_rotation(const Quat& q);
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }  // degrees, each in [0, 360)
    void set_local_euler_angles(const Vec3& degrees) { set_local_rotation(quat_from_euler(degrees)); }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_scale(const Vec3& s);

    Vec3 position() const;  // world
    void set_position(const Vec3& world);
    Quat rotation() const;  // world
    void set_rotation(const Quat& world);
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(const Vec3& degrees) { set_rotation(quat_from_euler(degrees)); }
    Vec3 lossy_scale() const;  // world scale, ignoring skew

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void translate(const Vec3& world_delta) { set_position(position() + world_delta); }
    void rotate(const Vec3& local_degrees) {
        set_local_rotation(local_rotation_ * quat_from_euler(local_degrees));
    }

    const glm::mat4& local_to_world() const;
    glm::mat4 world_to_local() const;
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;

    // Set whenever this transform or one above it changes; cleared only by whoever reads it.
    bool has_changed = true;

    // Engine use: copy the local pose of another transform.
    void copy_local_from(const Transform& other);
    void mark_world_dirty();

private:
    GameObject* owner_;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    mutable glm::mat4 world_{1.0f};
    mutable bool world_dirty_ = true;
};

}  // namespace platform
