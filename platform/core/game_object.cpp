#include "platform/core/game_object.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/small_vector.h"

namespace platform {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

Scene* GameObject::scene() const {
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

void GameObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_->component_attached(ref);
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::refresh_active(bool parent_active) {
    const bool now = active_self_ && parent_active;
    if (now == active_in_hierarchy_) return;
    active_in_hierarchy_ = now;
    if (now)
        engine_->object_activated(*this);
    else
        engine_->object_deactivating(*this);
    // A hook above may have re-parented or destroyed children: walk a snapshot, and skip those no
    // longer ours. Plain pointers are safe here: objects taken out of the tree are kept alive until
    // the frame's destruction pass, never inside a walk like this one.
    SmallVector<GameObject*, 8> kids;
    kids.reserve(children_.size());
    for (auto& c : children_) kids.push_back(c.get());
    for (GameObject* k : kids)
        if (k->parent_ == this) k->refresh_active(active_in_hierarchy_);
}

bool GameObject::send_message(const std::string& method, const std::string& argument) {
    bool any = false;
    std::vector<Ref<Component>> targets;
    for (auto& c : components_)
        if (!c->destroyed_ && c->has_method(method)) targets.emplace_back(c.get());
    for (auto& t : targets)
        if (auto* c = t.get()) any = c->call_method(method, argument) || any;
    return any;
}

}  // namespace platform
