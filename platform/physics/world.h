#pragma once
// A small deterministic physics world sized for a tile game: a few dynamic boxes that fall onto,
// rest on and slide over many axis-aligned box tiles, trigger volumes with enter/exit events, and
// ray casts.
//
// - Bodies have a world position and a velocity. A dynamic body (enabled, not kinematic) is
//   integrated by step() and collides; a kinematic body moves only when the caller sets its position,
//   and pushes dynamic bodies out of its way.
// - Box colliders are world-space axis-aligned boxes (centre + half extents). Attached to a body, the
//   centre is an offset from the body's position and the box moves with it; without a body the
//   collider is static (the caller may still move it).
// - step(dt): for each dynamic body in slot order: gravity (semi-implicit Euler), then it is pushed
//   out of any solid box it overlaps (teleports, kinematic or moved boxes) along the axis of least
//   penetration, then it moves by velocity * dt along y, x and z in turn, each move swept so that it
//   stops at the first solid box in its way. Sweeping makes tunnelling impossible at any speed and
//   leaves a resting body exactly still. A blocked axis loses its velocity component.
//   Afterwards the trigger pairs of every collider that changed are updated (trigger_events()). A
//   pair counts when one side is a trigger and at least one side belongs to a body (not the same one).
// - Every collider in the world lives in a hashed uniform grid (solid boxes and triggers in one each),
//   so a step and a ray cast cost the same with 100 or 50,000 tiles.
// - Disabled or destroyed bodies and colliders leave the world at once: no contacts, no ray hits, no
//   further trigger events (an overlap they were in ends without an exit event).
// - Deterministic: the same calls give bit-identical results (fixed iteration orders, slot
//   tie-breaks, sorted events).
//
// Handles are slot + generation. A stale or empty handle is ignored by setters, and getters return
// defaults for it, so a wrapper never dereferences freed memory.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/math.h"
#include "platform/physics/grid.h"

namespace platform {

struct BodyId {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return slot != UINT32_MAX; }
    friend auto operator<=>(const BodyId&, const BodyId&) = default;
};

struct ColliderId {
    uint32_t slot = UINT32_MAX;
    uint32_t generation = 0;
    explicit operator bool() const { return slot != UINT32_MAX; }
    friend auto operator<=>(const ColliderId&, const ColliderId&) = default;
};

struct BodyDesc {
    Vec3 position{0.0f};  // world units
    Vec3 velocity{0.0f};  // units per second
    bool kinematic = false;
    bool use_gravity = true;
    bool enabled = true;
};

struct BoxDesc {
    Vec3 center{0.0f};        // world centre; the offset from the body's position when attached
    Vec3 half_extents{0.5f};  // units, each >= 0 (default: a unit cube)
    BodyId body{};            // empty (or stale): a static collider
    bool is_trigger = false;  // triggers report overlaps and never block
    bool enabled = true;
    // false: the box has no place yet and stays out of the world (no contacts, no hits, no grid
    // cells) until its first set_box. Lets a caller create boxes for many new objects and file each
    // one once, where it ends up, instead of where it was made.
    bool placed = true;
    uint64_t user = 0;  // opaque to the world, handed back in hits and events
};

struct RayHit {
    ColliderId collider{};
    uint64_t user = 0;
    Vec3 point{0.0f};    // world
    float distance = 0;  // units from the origin
    Vec3 normal{0.0f};   // outward face normal of the box at the hit
};

enum class TriggerPhase : uint8_t { enter, exit };

// One pair beginning or ending an overlap; both sides are named, so each can be notified. `trigger`
// is the trigger collider (the lower slot when both are triggers).
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::enter;
    ColliderId trigger{};
    ColliderId other{};
    uint64_t trigger_user = 0;
    uint64_t other_user = 0;
    friend bool operator==(const TriggerEvent&, const TriggerEvent&) = default;
};

class PhysicsWorld {
public:
    // cell_size: grid cell edge in units (default 2, suits 1-unit tiles).
    explicit PhysicsWorld(float cell_size = 2.0f);

    void set_gravity(const Vec3& g) { gravity_ = g; }
    Vec3 gravity() const { return gravity_; }  // units/s², default (0, -9.81, 0)

    // Advances by dt seconds (the engine's fixed step, 0.02). dt <= 0 only updates triggers.
    void step(float dt);
    // Trigger enters and exits found by the last step(), sorted by (trigger slot, other slot).
    const std::vector<TriggerEvent>& trigger_events() const { return events_; }

    // Bodies.
    BodyId create_body(const BodyDesc& desc = {});
    // Also destroys the body's colliders (detach them first with set_body to keep them as static).
    void destroy_body(BodyId id);
    bool is_alive(BodyId id) const;
    void set_position(BodyId id, const Vec3& position);  // teleport; velocity is kept
    void set_velocity(BodyId id, const Vec3& velocity);
    void set_kinematic(BodyId id, bool kinematic);
    void set_use_gravity(BodyId id, bool use_gravity);
    void set_enabled(BodyId id, bool enabled);  // a disabled body and its colliders leave the world
    Vec3 position(BodyId id) const;
    Vec3 velocity(BodyId id) const;
    bool is_kinematic(BodyId id) const;
    bool uses_gravity(BodyId id) const;
    bool is_enabled(BodyId id) const;

    // Box colliders.
    ColliderId create_box(const BoxDesc& desc);
    void destroy_collider(ColliderId id);
    bool is_alive(ColliderId id) const;
    // centre in the collider's frame: world when static, offset from the body when attached.
    void set_box(ColliderId id, const Vec3& center, const Vec3& half_extents);
    void set_enabled(ColliderId id, bool enabled);
    void set_trigger(ColliderId id, bool is_trigger);
    void set_user(ColliderId id, uint64_t user);
    // Attaches to a body (empty id: makes it static), keeping the collider's current world box.
    void set_body(ColliderId id, BodyId body);
    // Takes a collider off its body, keeping its world box, without refiling it or rechecking its
    // trigger pairs: for a collider destroyed right after, along with its body.
    void let_go(ColliderId id);
    Aabb world_box(ColliderId id) const;
    bool is_enabled(ColliderId id) const;  // its own flag; it is in the world only if its body is too
    bool is_trigger(ColliderId id) const;
    uint64_t user(ColliderId id) const;
    BodyId body_of(ColliderId id) const;

    // Nearest collider entered by the segment from origin along direction (normalised here) within
    // max_length units (inclusive; cut to 1e6). Colliders containing the origin are not hit; a box
    // the ray enters right at the origin is hit at distance 0. Ties go to the lower slot. A zero
    // direction hits nothing.
    std::optional<RayHit> raycast(const Vec3& origin, const Vec3& direction, float max_length,
                                  bool hit_triggers = true) const;
    std::optional<RayHit> raycast_down(const Vec3& origin, float max_length, bool hit_triggers = true) const {
        return raycast(origin, Vec3(0, -1, 0), max_length, hit_triggers);
    }

    // Whether worlds made from now on keep triggers in a grid of their own (the default) or every box
    // in one grid, as worlds did before; for comparing the two.
    static void set_triggers_apart_by_default(bool apart) { triggers_apart_by_default() = apart; }

    // Gives back what the grids keep for boxes that may come back (a level put away: its path's
    // cells); the next boxes make their cells again.
    void release_free_room() {
        solids_.release_empty_cells();
        triggers_.release_empty_cells();
    }

    size_t body_count() const { return body_count_; }          // alive bodies
    size_t collider_count() const { return collider_count_; }  // alive colliders

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Body {
        uint32_t generation = 0;
        bool alive = false, kinematic = false, gravity = true, enabled = true;
        Vec3 position{0.0f}, velocity{0.0f};
        bool settled = false;      // it has taken a step since it was made or let go
        Vec3 settled_position{0};  // where the last step left it (before any teleport since)
        std::vector<uint32_t> colliders;
    };
    struct Collider {
        uint32_t generation = 0;
        bool alive = false, enabled = true, trigger = false, dirty = false, placed = true;
        uint32_t body = kNone;
        Vec3 center{0.0f}, half{0.0f};
        Aabb box;  // world
        uint64_t user = 0;
        std::vector<uint32_t> touching;  // trigger partners, sorted slots
    };

    Body* body(BodyId id);
    const Body* body(BodyId id) const;
    Collider* collider(ColliderId id);
    const Collider* collider(ColliderId id) const;
    ColliderId handle(uint32_t slot) const { return {slot, colliders_[slot].generation}; }
    bool in_world(const Collider& c) const;
    // Recomputes a collider's world box and brings grid and trigger state in line with it.
    void sync(uint32_t slot);
    void sync_body(uint32_t slot);
    void drop_contacts(uint32_t slot);
    void mark_dirty(uint32_t slot);
    void update_mover(uint32_t slot);
    bool blocks(const Collider& c, uint32_t body) const;
    void push_out(uint32_t body);
    void sweep(uint32_t body, int axis, float delta);
    void update_triggers();

    Vec3 gravity_{0.0f, -9.81f, 0.0f};
    // Solid boxes and triggers in grids of their own: blocking and the trigger pairs of a solid box
    // look only at the grid they need.
    SpatialGrid solids_, triggers_;
    bool triggers_apart_ = triggers_apart_by_default();  // false: every box in solids_
    SpatialGrid& grid_of(const Collider& c) { return c.trigger && triggers_apart_ ? triggers_ : solids_; }
    static bool& triggers_apart_by_default() {
        static bool apart = true;
        return apart;
    }
    std::vector<Body> bodies_;
    std::vector<Collider> colliders_;
    std::vector<uint32_t> free_bodies_, free_colliders_;
    std::vector<uint32_t> movers_;  // dynamic bodies, sorted slots
    std::vector<uint32_t> dirty_;   // colliders whose trigger pairs need a fresh look
    std::vector<TriggerEvent> events_;
    size_t body_count_ = 0, collider_count_ = 0;
};

}  // namespace platform
