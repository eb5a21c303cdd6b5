#pragma once
// The engine's physics: one PhysicsWorld per engine, stepped at every fixed step. Rigidbody and
// collider components keep their parts of the world in line with their objects' transforms:
// before a step (and before a query) whatever moved is pushed into the world; after the step,
// dynamic bodies write their new positions back; then trigger contacts are told to both objects.
#include <optional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/world.h"

namespace platform {

class Collider;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
};

class PhysicsSystem final : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& engine) : engine_(engine) {}

    PhysicsWorld& world() { return world_; }

    // Nearest collider hit by a ray from `origin`, at most `max_length` long; a collider that holds
    // the origin is not hit.
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float max_length,
                                      bool hit_triggers = true);
    std::optional<RaycastHit> raycast_down(const Vec3& origin, float max_length, bool hit_triggers = true) {
        return raycast(origin, Vec3(0, -1, 0), max_length, hit_triggers);
    }

    void fixed_step(float dt) override;

    // Component plumbing.
    std::uint64_t register_collider(Collider& c);
    void unregister_collider(std::uint64_t id);
    void collider_moved(Collider& c);
    void body_moved(Rigidbody& b);
    void add_body(Rigidbody& b);
    void remove_body(Rigidbody& b);
    // A body became dynamic (or was added as one): its moves are written back after each step.
    void body_kind_changed(Rigidbody& b);
    // Pushes every pending transform change into the world.
    void sync_transforms();
    // The body whose position is being written back (its own change notices are echoes).
    const Rigidbody* writing_back() const { return writing_back_; }

private:
    Collider* collider_of(std::uint64_t user) const;

    Engine& engine_;
    PhysicsWorld world_;
    // Indexed by the user value given to the world. Plain pointers: a box leaves this list in its
    // on_destroy, before the component goes, and a reference cell per box of a level is an
    // allocation each.
    std::vector<Collider*> colliders_;
    std::vector<std::uint64_t> free_ids_;
    // Like bodies: a box's world handle dies (on_destroy) before the component does.
    struct MovedCollider {
        ColliderId id;
        Collider* collider;
    };
    std::vector<MovedCollider> moved_colliders_;
    // A body's world handle dies (on_destroy) before the component does, so a live handle
    // vouches for the pointer next to it.
    struct MovedBody {
        BodyId id;
        Rigidbody* body;
    };
    std::vector<MovedBody> moved_bodies_;
    // Bodies that may move in a step (not kinematic), in the order they were added: only these are
    // written back, so a level of kinematic tiles costs nothing per step. Entries whose body went,
    // or turned kinematic, are dropped after the next write-back.
    struct DynamicBody {
        std::uint64_t order;
        Ref<Rigidbody> body;
    };
    std::vector<DynamicBody> dynamic_bodies_;
    std::uint64_t next_body_order_ = 1;
    const Rigidbody* writing_back_ = nullptr;
};

}  // namespace platform
