/*
 * Turns the local poses of scene objects into world values and moves objects through the
 * hierarchy. The tree lives in the owning GameObject's parent_ and children_, so navigation reads
 * those and a Transform keeps no links of its own. Local setters store a value and call
 * mark_world_dirty(), which flags the subtree; the next local_to_world() rebuilds the matrix from
 * the parent's and caches it. World setters convert to local values first and then go through the
 * local setters.
 */
#include "platform/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace platform {

Transform* Transform::parent() const { return owner_->parent_ ? &owner_->parent_->transform_ : nullptr; }

int Transform::child_count() const { return static_cast<int>(owner_->children_.size()); }

// A negative index turns into a huge size_t, so at() throws std::out_of_range for it just as for
// an index past the end.
Transform& Transform::child(int index) const {
    return owner_->children_.at(static_cast<std::size_t>(index))->transform_;
}

int Transform::sibling_index() const {
    const auto& list = owner_->parent_ ? owner_->parent_->children_ : owner_->scene()->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == owner_) return static_cast<int>(i);
    return -1;
}

// Takes one name per pass: "arm/hand" picks the first child named "arm", then that one's first
// child named "hand". An empty path gives this transform itself.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (auto& c : at->owner_->children_)
            if (c->name() == part) {
                next = &c->transform_;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<Transform*>(at);
}

void Transform::set_parent(Transform* new_parent, bool world_position_stays) {
    GameObject* np = new_parent ? &new_parent->game_object() : nullptr;
    if (np == owner_->parent_) return;
    for (GameObject* a = np; a; a = a->parent_)
        if (a == owner_) return;  // a parent can't go under its own child
    // The world pose and the scene are read before detach(), because they come from the parent
    // chain that is about to change.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossy_scale();
    Engine& e = owner_->engine();
    Scene* home = owner_->scene();
    auto self = e.detach(*owner_);
    if (np) {
        self->parent_ = np;
        np->children_.push_back(std::move(self));
    } else {
        e.adopt_root(std::move(self), home ? *home : *e.active_scene());
    }
    if (world_position_stays) {
        if (np) {
            const Transform& pt = np->transform_;
            local_position_ = pt.inverse_transform_point(wp);
            local_rotation_ = glm::inverse(pt.rotation()) * wr;
            const Vec3 ps = pt.lossy_scale();
            // Divides axis by axis: world scale 2 under a parent scale of 4 gives local 0.5. A
            // parent axis of 0 gives 0 instead of a division by zero.
            local_scale_ =
                Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            local_position_ = wp;
            local_rotation_ = wr;
            local_scale_ = ws;
        }
    }
    world_dirty_ = false;  // force the walk below to reach every descendant
    mark_world_dirty();
    owner_->refresh_active(np ? np->active_in_hierarchy() : true);
}

void Transform::set_local_position(const Vec3& p) {
    local_position_ = p;
    mark_world_dirty();
}

void Transform::set_local_rotation(const Quat& q) {
    local_rotation_ = q;
    mark_world_dirty();
}

void Transform::set_local_scale(const Vec3& s) {
    local_scale_ = s;
    mark_world_dirty();
}

void Transform::copy_local_from(const Transform& other) {
    local_position_ = other.local_position_;
    local_rotation_ = other.local_rotation_;
    local_scale_ = other.local_scale_;
    mark_world_dirty();
}

void Transform::mark_world_dirty() {
    has_changed = true;
    // a dirty transform has only dirty descendants: nothing below needs telling again
    if (world_dirty_) return;
    // Set before the callbacks, so a listener that asks for its world position gets it rebuilt
    // from the new pose.
    world_dirty_ = true;
    if (owner_->transform_listeners_)
        for (std::size_t i = 0; i < owner_->components_.size(); ++i)
            owner_->components_[i]->on_transform_changed();
    for (auto& c : owner_->children_) c->transform_.mark_world_dirty();
}

const glm::mat4& Transform::local_to_world() const {
    if (world_dirty_) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
                          glm::scale(glm::mat4(1.0f), local_scale_);
        const Transform* p = parent();
        // Asking the parent first cleans the ancestors too, which keeps the rule
        // mark_world_dirty() relies on: no clean transform sits below a dirty one. With local x 1
        // under an unrotated root at x 5 with scale 2, world x is 5 + 2 * 1 = 7.
        world_ = p ? p->local_to_world() * local : local;
        world_dirty_ = false;
    }
    return world_;
}

glm::mat4 Transform::world_to_local() const { return glm::inverse(local_to_world()); }

Vec3 Transform::position() const { return Vec3(local_to_world()[3]); }

void Transform::set_position(const Vec3& world) {
    const Transform* p = parent();
    set_local_position(p ? p->inverse_transform_point(world) : world);
}

Quat Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * local_rotation_ : local_rotation_;
}

void Transform::set_rotation(const Quat& world) {
    const Transform* p = parent();
    // Solves parent * local = world for local. Quaternion products depend on order, so the inverse
    // must stand on the left.
    set_local_rotation(p ? glm::inverse(p->rotation()) * world : world);
}

Vec3 Transform::lossy_scale() const {
    const Transform* p = parent();
    return p ? p->lossy_scale() * local_scale_ : local_scale_;
}

Vec3 Transform::transform_point(const Vec3& local) const {
    return Vec3(local_to_world() * glm::vec4(local, 1.0f));
}

Vec3 Transform::inverse_transform_point(const Vec3& world) const {
    return Vec3(world_to_local() * glm::vec4(world, 1.0f));
}

}  // namespace platform
