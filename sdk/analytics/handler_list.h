#pragma once
// The analytics facade's notifications: a list of no-argument callbacks that keeps duplicates, runs
// them in the order they were added, removes the last added occurrence on removal and does nothing
// when raised empty.
//
// Unlike the foundation's CallbackList, adding and removing may happen on any thread while the main
// thread raises: the list is an immutable snapshot behind a shared pointer that is only read and
// replaced atomically, and every change builds a new snapshot and swaps it in with a
// compare-and-swap loop (retrying when another thread swapped first). A raise runs the snapshot it
// loaded, so a callback added or removed meanwhile takes part from the next raise on. Entries are
// shared between snapshots, so a change copies pointers, never the callables themselves.
//
// The pointer goes through the atomic free functions for shared_ptr rather than
// std::atomic<std::shared_ptr>: libstdc++ 12's atomic<shared_ptr>::load drops its inner lock with a
// relaxed store, so its read of the pointer is not ordered before the next writer's (ThreadSanitizer
// reports it); the free functions guard the pointer with libstdc++'s own mutexes.
//
//   manager.PauseEvent.Add(&OnPause);                // a free function: removed by the same pointer
//   manager.PauseEvent.Add(this, &Hud::Dim);         // a member: removed by the same object and member
//   auto h = manager.PauseEvent.Add([] { ... });     // a lambda: removed by its handle
//   manager.PauseEvent.Remove(h);
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "sdk/foundation/vox_logger.h"

namespace Statlane {

// The delegate type of every notification of the plug-in.
using EmptyEventHandler = std::function<void()>;

class HandlerList {
public:
    // Names one added callback; 0 names none.
    using Handle = std::uint64_t;

    HandlerList() = default;
    // A copy (a component copied from a template) starts with no callbacks: subscriptions belong to
    // the object they were made on.
    HandlerList(const HandlerList&) {}
    HandlerList& operator=(const HandlerList&) = delete;

    // Any callable; it has no identity but its handle. An empty std::function is not added (0).
    template <class F>
    requires(!std::is_pointer_v<std::decay_t<F>> && std::is_constructible_v<EmptyEventHandler, F>) Handle
        Add(F&& callback) {
        EmptyEventHandler fn(std::forward<F>(callback));
        if (!fn) return 0;
        return push(std::move(fn), Identity{});
    }
    Handle Add(void (*function)()) {
        if (!function) return 0;
        return push(EmptyEventHandler(function), Identity::of(nullptr, function));
    }
    template <class T>
    Handle Add(T* object, void (T::*method)()) {
        if (!object || !method) return 0;
        return push([object, method] { (object->*method)(); }, Identity::of(object, method));
    }

    // Each removes at most one entry (the last added match); false when nothing matched.
    bool Remove(Handle handle) {
        if (handle == 0) return false;
        return erase_last([handle](const Entry& e) { return e.handle == handle; });
    }
    bool Remove(void (*function)()) {
        const Identity id = Identity::of(nullptr, function);
        return erase_last([&id](const Entry& e) { return e.identity == id; });
    }
    template <class T>
    bool Remove(T* object, void (T::*method)()) {
        const Identity id = Identity::of(object, method);
        return erase_last([&id](const Entry& e) { return e.identity == id; });
    }

    // Runs the callbacks of the current snapshot in order. An exception thrown by a callback is
    // logged as an exception and the others still run.
    void Invoke() const {
        const auto snapshot = std::atomic_load_explicit(&entries_, std::memory_order_acquire);
        if (!snapshot) return;
        for (const auto& e : *snapshot) VoxLogger::Logger().RunCatching(e->callback);
    }
    void operator()() const { Invoke(); }

    std::size_t Count() const {
        const auto snapshot = std::atomic_load_explicit(&entries_, std::memory_order_acquire);
        return snapshot ? snapshot->size() : 0;
    }
    bool IsEmpty() const { return Count() == 0; }
    void Clear() { std::atomic_store_explicit(&entries_, Snapshot(), std::memory_order_release); }

private:
    // What makes two adds "the same callback": the object and the function or member pointer.
    struct Identity {
        const void* object = nullptr;
        const std::type_info* type = nullptr;  // of the pointer; null: no identity (lambdas)
        unsigned char bytes[2 * sizeof(void*)] = {};

        template <class P>
        static Identity of(const void* object, P pointer) {
            static_assert(sizeof(P) <= sizeof(bytes), "unusual member pointer size");
            Identity id;
            id.object = object;
            id.type = &typeid(P);
            std::memcpy(id.bytes, &pointer, sizeof(P));
            return id;
        }
        bool operator==(const Identity& o) const {
            return type && o.type && *type == *o.type && object == o.object &&
                   std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
        }
    };
    struct Entry {
        EmptyEventHandler callback;
        Identity identity;
        Handle handle;
    };
    using List = std::vector<std::shared_ptr<const Entry>>;
    using Snapshot = std::shared_ptr<const List>;

    Handle push(EmptyEventHandler callback, Identity identity) {
        auto entry = std::make_shared<const Entry>(
            Entry{std::move(callback), identity, next_handle_.fetch_add(1, std::memory_order_relaxed)});
        replace([&entry](const List* current) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            next->push_back(entry);
            return next;
        });
        return entry->handle;
    }

    template <class Match>
    bool erase_last(Match match) {
        bool erased = false;
        replace([&](const List* current) -> std::shared_ptr<List> {
            erased = false;
            if (!current) return nullptr;
            for (std::size_t i = current->size(); i-- > 0;) {
                if (!match(*(*current)[i])) continue;
                auto next = std::make_shared<List>(*current);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                erased = true;
                return next;
            }
            return nullptr;
        });
        return erased;
    }

    // Builds the next snapshot from the current one and swaps it in, again from the newer snapshot
    // whenever another thread changed the list in between. `edit` answers null for "no change".
    template <class Edit>
    void replace(Edit edit) {
        Snapshot current = std::atomic_load_explicit(&entries_, std::memory_order_acquire);
        for (;;) {
            std::shared_ptr<List> next = edit(current.get());
            if (!next) return;
            if (std::atomic_compare_exchange_weak_explicit(&entries_, &current, Snapshot(std::move(next)),
                                                           std::memory_order_acq_rel,
                                                           std::memory_order_acquire))
                return;
        }
    }

    Snapshot entries_;  // null: no callbacks; read and replaced only through the atomic functions
    std::atomic<Handle> next_handle_{1};
};

}  // namespace Statlane
