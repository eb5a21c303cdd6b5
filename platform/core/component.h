#pragma once
// The base of every behaviour. The engine calls the hooks in the usual order:
//   awake -> on_enable -> start (before the first frame it is live in) -> every frame:
//   fixed_update (per physics step), update, late_update, on_gui -> on_disable -> on_destroy.
// Hooks a component does not override cost nothing after the first frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/object_storage.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"

namespace platform {

class Collider;
class Engine;
class GameObject;
class Gui;
class Transform;
class ObjectRemap;

class Component : public Tracked, public GroupStored {
public:
    Component() = default;
    Component(const Component& other);  // copies the component's settings, not its runtime state
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& game_object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& name() const;  // the object's name

    // A disabled component gets no frame hooks; its routines keep running (only deactivating the
    // object stops them).
    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool is_active_and_enabled() const;

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void start() {}
    virtual void update() { default_hooks_ |= hook_update; }
    virtual void late_update() { default_hooks_ |= hook_late_update; }
    virtual void fixed_update() { default_hooks_ |= hook_fixed_update; }
    virtual void on_gui(Gui&) { default_hooks_ |= hook_gui; }
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_application_focus(bool) {}
    virtual void on_application_pause(bool) {}
    // The application is ending (Engine::quit_application, at the latest when the engine goes).
    virtual void on_application_quit() {}
    // Called for components that asked with listen_transform_changes(), once until the object's
    // world pose is read again.
    virtual void on_transform_changed() {}

    // Copying for templates: a copy of the same type with the same settings.
    virtual std::unique_ptr<Component> clone() const = 0;
    // After a template is copied, references into the template's hierarchy are pointed at the copies.
    virtual void remap_references(const ObjectRemap&) {}

    // Waiting routines owned by this component.
    RoutineHandle start_routine(Routine routine);
    void stop_routine(const RoutineHandle& handle);
    void stop_all_routines();

    // Methods callable by name: scheduled calls and named messages (one text argument).
    template <class D>
    void register_method(std::string method, void (D::*fn)()) {
        methods()[std::move(method)] = [fn](Component& c, const std::string&) { (static_cast<D&>(c).*fn)(); };
    }
    template <class D>
    void register_method(std::string method, void (D::*fn)(const std::string&)) {
        methods()[std::move(method)] = [fn](Component& c, const std::string& a) {
            (static_cast<D&>(c).*fn)(a);
        };
    }
    void register_method(std::string method, std::function<void(Component&, const std::string&)> fn) {
        methods()[std::move(method)] = std::move(fn);
    }
    bool has_method(const std::string& method) const { return methods_ && methods_->count(method) != 0; }
    // Calls a registered method now; false when there is none by that name. An exception of the
    // method is logged (as "Object.method: what") and goes no further.
    bool call_method(const std::string& method, const std::string& argument = {});

    // Scheduled calls of registered methods, in game time. They go on while the object is inactive
    // and end with the component.
    void invoke(const std::string& method, double delay);
    void invoke_repeating(const std::string& method, double delay, double rate);
    void cancel_invoke();
    void cancel_invoke(const std::string& method);
    bool is_invoking() const;
    bool is_invoking(const std::string& method) const;

    // Engine use.
    enum Hook : unsigned { hook_update = 1, hook_late_update = 2, hook_fixed_update = 4, hook_gui = 8 };
    static constexpr unsigned all_frame_hooks = hook_update | hook_late_update | hook_fixed_update | hook_gui;
    bool hook_is_default(Hook h) const { return (default_hooks_ & h) != 0; }
    // The frame hooks this component's type may override; the engine lists a component only for
    // those. Unknown (the default): all of them, each dropped after its first call if not overridden.
    virtual unsigned frame_hooks() const { return all_frame_hooks; }
    // Whether this component's type may override start(); unknown (the default): yes. A component
    // with neither a start nor a frame hook is never queued to start (a level's tiles, mostly).
    virtual bool may_start() const { return true; }
    void listen_transform_changes();

private:
    friend class Engine;
    friend class GameObject;
    friend class RoutineScheduler;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enable_delivered_ = false;  // on_enable sent and not yet matched by on_disable
    bool started_ = false;
    bool destroy_pending_ = false;
    bool destroyed_ = false;
    std::uint8_t default_hooks_ = 0;
    // Its routines that are neither done nor stopping, and its scheduled calls in the engine's list:
    // a component without any is destroyed without a look at the others'.
    std::uint32_t live_routines_ = 0;
    std::uint32_t live_invocations_ = 0;
    using MethodTable = std::map<std::string, std::function<void(Component&, const std::string&)>>;
    MethodTable& methods() {
        if (!methods_) methods_ = std::make_unique<MethodTable>();
        return *methods_;
    }
    // Made on the first registration: most components (a level's tiles) have no named methods.
    std::unique_ptr<MethodTable> methods_;
};

// Implements clone() with the derived type's copy constructor:
//   class Spinner : public ComponentOf<Spinner> { ... };
//   class Image : public ComponentOf<Image, Graphic> { ... };
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    unsigned frame_hooks() const override {
        // A hook still named as Component's own is not overridden anywhere between Component and
        // Derived. One that cannot be named from here (private, overloaded) counts as overridden.
        unsigned hooks = 0;
        if constexpr (!requires { &Derived::update; })
            hooks |= Component::hook_update;
        else if constexpr (!std::is_same_v<decltype(&Derived::update), void (Component::*)()>)
            hooks |= Component::hook_update;
        if constexpr (!requires { &Derived::late_update; })
            hooks |= Component::hook_late_update;
        else if constexpr (!std::is_same_v<decltype(&Derived::late_update), void (Component::*)()>)
            hooks |= Component::hook_late_update;
        if constexpr (!requires { &Derived::fixed_update; })
            hooks |= Component::hook_fixed_update;
        else if constexpr (!std::is_same_v<decltype(&Derived::fixed_update), void (Component::*)()>)
            hooks |= Component::hook_fixed_update;
        if constexpr (!requires { &Derived::on_gui; })
            hooks |= Component::hook_gui;
        else if constexpr (!std::is_same_v<decltype(&Derived::on_gui), void (Component::*)(Gui&)>)
            hooks |= Component::hook_gui;
        return hooks;
    }
    bool may_start() const override {
        if constexpr (!requires { &Derived::start; })
            return true;
        else
            return !std::is_same_v<decltype(&Derived::start), void (Component::*)()>;
    }
};

}  // namespace platform
