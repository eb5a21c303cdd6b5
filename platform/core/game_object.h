#pragma once
// A named scene object: an active flag, a place in the hierarchy, a transform and components.
// Objects are owned by their parent (or, at the root, by their scene) and created and destroyed
// through the engine.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object_storage.h"
#include "platform/core/tracked.h"
#include "platform/core/transform.h"

namespace platform {

class Engine;
class Scene;

namespace detail {
// Whether a component is a T, remembered per (component type, T): a failed dynamic_cast walks the
// type's bases comparing type names, and get_component is asked for types a component is not all
// the time (a body looking for the boxes below it, a box for the body above it).
template <class T>
bool may_be(const Component& c) {
    if constexpr (std::is_base_of_v<T, Component>) return true;  // every component is one
    struct Known {
        const std::type_info* type;
        bool yes;
    };
    // the latest answers first, in a small table placed by type (a walk over a tile asks about its
    // few component types in turn), then the list of every type seen
    thread_local Known recent[8] = {};
    const std::type_info* type = &typeid(c);
    Known& latest = recent[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 7];
    if (latest.type == type) return latest.yes;
    thread_local std::vector<Known> known;
    for (const Known& k : known)
        if (k.type == type) {
            latest = k;
            return k.yes;
        }
    const bool yes = dynamic_cast<const T*>(&c) != nullptr;
    known.push_back({type, yes});
    latest = {type, yes};
    return yes;
}

template <class T>
T* component_cast(Component* c) {
    if (!may_be<T>(*c)) return nullptr;
    // a component type below Component: known to be a T, so the plain cast is exact
    if constexpr (std::is_base_of_v<Component, T> && requires { static_cast<T*>(c); })
        return static_cast<T*>(c);
    else
        return dynamic_cast<T*>(c);
}
}  // namespace detail

class GameObject : public Tracked, public GroupStored {
public:
    GameObject(Engine& engine, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }
    Scene* scene() const;

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Deactivating sends on_disable to the live components below and stops their routines;
    // activating wakes components that never woke and sends on_enable.
    void set_active(bool active);

    GameObject* parent() const { return parent_; }
    const OwnedList<GameObject>& children() const { return children_; }

    template <class T, class... Args>
    T& add_component(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get_component() const {
        for (auto& c : components_)
            if (auto* t = detail::component_cast<T>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::component_cast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // Depth-first, this object first; inactive objects are skipped unless asked for.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (auto* t = get_component<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect_in_children<T>(out, include_inactive);
        return out;
    }
    // Calls fn(T&) for each T on this object and below, depth-first, this object first, without
    // building a list; fn must not add or remove components or children.
    template <class T, class Fn>
    void for_each_component_in_children(Fn&& fn, bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (auto& c : components_)
            if (auto* t = detail::component_cast<T>(c.get()); t && !c->destroyed_) fn(*t);
        for (auto& ch : children_) ch->for_each_component_in_children<T>(fn, include_inactive);
    }
    template <class T>
    T* get_component_in_parent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->get_component<T>()) return t;
        return nullptr;
    }
    const OwnedList<Component>& components() const { return components_; }

    // Calls the named method on every component that has it; false when none has.
    bool send_message(const std::string& method, const std::string& argument = {});

    bool destroy_pending() const { return destroy_pending_; }
    // Set when the destruction pass reaches the object: its components are being disabled and
    // destroyed for good, never enabled again (systems may skip work their destruction repeats).
    bool tearing_down() const { return tearing_down_; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    template <class T>
    void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (auto& c : components_)
            if (auto* t = detail::component_cast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
        for (auto& ch : children_) ch->collect_in_children<T>(out, include_inactive);
    }
    void attach(std::unique_ptr<Component> c);
    void refresh_active(bool parent_active);

    Engine* engine_;
    std::string name_;
    Transform transform_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroy_pending_ = false;
    bool detach_pending_ = false;  // destroyed in a batch: leaves its list when the batch ends
    bool tearing_down_ = false;
    bool transform_listeners_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // the scene of the root; set on roots only
    OwnedList<GameObject> children_;
    OwnedList<Component> components_;
};

}  // namespace platform
