#pragma once
// The callback list of a widget (a button's click, a slider's change). Two kinds of listener:
//
//   button.on_click.add([&] { ... });                        // added by code at run time
//   button.on_click.bind(panel, &core_panel::resumeGame);    // bound to a component
//   slider.on_value_changed.bind(panel, [](core_panel& p, float) { p._setVolume(true); });
//
// A bound listener is part of the widget's settings: a copy of the widget (a copied template) keeps
// it, and when the target was copied along, the copy's listener calls the target's copy. Added
// listeners belong to whoever added them and are not copied. Listeners run in the order they were
// added; a bound listener whose target is gone is skipped.
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace platform {

template <class... Args>
class UiEvent {
public:
    using Id = std::uint64_t;

    UiEvent() = default;
    UiEvent(const UiEvent& other) : next_id_(other.next_id_) {
        for (const auto& e : other.entries_)
            if (e.bound) entries_.push_back(e);
    }
    UiEvent& operator=(const UiEvent& other) {
        if (this != &other) *this = UiEvent(other);
        return *this;
    }
    UiEvent(UiEvent&&) = default;
    UiEvent& operator=(UiEvent&&) = default;

    Id add(std::function<void(Args...)> fn) {
        Entry e;
        e.id = next_id_++;
        e.fn = std::move(fn);
        entries_.push_back(std::move(e));
        return entries_.back().id;
    }
    // `fn` is a member function of T or a callable taking (T&, Args...).
    template <class T, class F>
    Id bind(T& target, F fn) {
        static_assert(std::is_base_of_v<Component, T>, "listeners bind to components");
        Entry e;
        e.id = next_id_++;
        e.target = Ref<Component>(static_cast<Component*>(&target));
        e.bound = [fn](Component& c, Args... args) { std::invoke(fn, static_cast<T&>(c), args...); };
        entries_.push_back(std::move(e));
        return entries_.back().id;
    }
    bool remove(Id id) {
        return std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }) > 0;
    }
    void remove_all() { entries_.clear(); }
    std::size_t listener_count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Listeners added or removed by a listener take effect from the next call. A listener that
    // throws is logged as an exception and the others still run.
    void invoke(Args... args) const {
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            try {
                if (e.bound) {
                    if (Component* target = e.target.get()) e.bound(*target, args...);
                } else if (e.fn) {
                    e.fn(args...);
                }
            } catch (...) {
                log_current_exception("widget listener");
            }
        }
    }

    // For the owning widget's remap_references().
    void remap(const ObjectRemap& remap) {
        for (auto& e : entries_)
            if (e.bound) remap.remap(e.target);
    }

private:
    struct Entry {
        Id id = 0;
        std::function<void(Args...)> fn;                 // added listener
        Ref<Component> target;                           // bound listener: its target...
        std::function<void(Component&, Args...)> bound;  // ...and what it calls there
    };
    std::vector<Entry> entries_;
    Id next_id_ = 1;
};

}  // namespace platform
