/*
 * Ties a component to its object and the engine. Names and transforms are read through the object,
 * while routines, scheduled calls and enabling are handed to the engine once the component's own
 * flags allow it. Named methods stay in the component's own table, where call_method looks them
 * up.
 */
#include "platform/core/component.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace platform {

// The copy starts with no object, not awoken and with zero counts. Methods registered as member
// pointers receive the component as an argument, so the copied table acts on the copy.
Component::Component(const Component& other)
    : Tracked(other),
      enabled_(other.enabled_),
      methods_(other.methods_ ? std::make_unique<MethodTable>(*other.methods_) : nullptr) {}

Component::~Component() {
    if (live_routines_ > 0 && object_) engine().routines().forget_owner(this);
}

Transform& Component::transform() const { return object_->transform(); }

Engine& Component::engine() const { return object_->engine(); }

const std::string& Component::name() const { return object_->name(); }

void Component::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before awake, or without an object, only the flag changes and the engine is not told.
    if (!object_ || !awoken_ || destroyed_) return;
    if (on)
        engine().enable(*this);
    else
        engine().disable(*this);
}

bool Component::is_active_and_enabled() const {
    return object_ && enabled_ && !destroyed_ && object_->active_in_hierarchy();
}

RoutineHandle Component::start_routine(Routine routine) {
    // Only the object's activity counts here: a disabled component on an active object may still
    // start routines.
    if (!object_ || destroyed_ || !object_->active_in_hierarchy()) {
        // routines can't run on an inactive object; the usual engines refuse the same way
        Log::instance().error("Coroutine couldn't be started because the game object '" +
                              (object_ ? object_->name() : std::string("?")) + "' is inactive!");
        return {};
    }
    return engine().routines().start(this, std::move(routine));
}

void Component::stop_routine(const RoutineHandle& handle) {
    if (object_) engine().routines().stop(handle);
}

void Component::stop_all_routines() {
    if (object_) engine().routines().stop_all(this);
}

bool Component::call_method(const std::string& method, const std::string& argument) {
    if (!methods_) return false;
    auto it = methods_->find(method);
    if (it == methods_->end()) return false;
    auto fn = it->second;  // the call may register or replace methods
    try {
        fn(*this, argument);
    } catch (...) {
        // a named message or scheduled call that fails stops there, never the delivery
        log_current_exception(name() + "." + method);
    }
    // True means the method was found, even if it threw.
    return true;
}

void Component::invoke(const std::string& method, double delay) {
    // Needs an attached object, as engine() follows object_ unchecked. The 0 takes the place of
    // the repeat rate.
    engine().add_invocation(*this, method, delay, 0);
}

void Component::invoke_repeating(const std::string& method, double delay, double rate) {
    engine().add_invocation(*this, method, delay, rate);
}

// A null name stands for every method of this component; the overload below passes one name to
// narrow it.
void Component::cancel_invoke() { engine().cancel_invocations(*this, nullptr); }

void Component::cancel_invoke(const std::string& method) { engine().cancel_invocations(*this, &method); }

bool Component::is_invoking() const { return engine().has_invocation(*this, nullptr); }

bool Component::is_invoking(const std::string& method) const {
    return engine().has_invocation(*this, &method);
}

void Component::listen_transform_changes() {
    if (object_) object_->transform_listeners_ = true;
}

}  // namespace platform
