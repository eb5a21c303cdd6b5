#pragma once
// The SDK's events: a list of callbacks that keeps duplicates, runs them in the order they were
// added, removes the last added occurrence on removal and does nothing when raised empty.
//
//   static inline CallbackList<> ErrorWebDownload;
//   ErrorWebDownload.Add(&OnError);               // a free function: removed by the same pointer
//   ErrorWebDownload.Add(this, &View::Refresh);   // a member: removed by the same object and member
//   auto h = ErrorWebDownload.Add([] { ... });    // a lambda: removed by its handle
//   ErrorWebDownload.Invoke();
//
// Raising runs the callbacks that were in the list when it began: a callback that adds or removes
// callbacks changes the list for the next raise, not the current one. An exception thrown by a
// callback is logged as an exception and the raise goes on with the next one, so the raiser always
// gets to update what it updates after raising. Main thread only.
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

template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;
    // Names one added callback; 0 names none.
    using Handle = std::uint64_t;

    // Any callable (a lambda, a std::function); it has no identity but its handle.
    template <class F>
    requires(!std::is_pointer_v<std::decay_t<F>> && std::is_constructible_v<Callback, F>) Handle
        Add(F&& callback) {
        return push(Callback(std::forward<F>(callback)), Identity{});
    }

    Handle Add(void (*function)(Args...)) {
        if (!function) return 0;
        return push(Callback(function), Identity::of(nullptr, function));
    }

    template <class T>
    Handle Add(T* object, void (T::*method)(Args...)) {
        return push([object, method](Args... args) { (object->*method)(args...); },
                    Identity::of(object, method));
    }

    // Each removes at most one entry; false when nothing matched.
    bool Remove(Handle handle) {
        return erase_last([handle](const Entry& e) { return handle != 0 && e.handle == handle; });
    }
    bool Remove(void (*function)(Args...)) {
        const Identity id = Identity::of(nullptr, function);
        return erase_last([&id](const Entry& e) { return e.identity == id; });
    }
    template <class T>
    bool Remove(T* object, void (T::*method)(Args...)) {
        const Identity id = Identity::of(object, method);
        return erase_last([&id](const Entry& e) { return e.identity == id; });
    }

    void Invoke(Args... args) const {
        const auto snapshot = entries_;  // see the note at the top
        if (!snapshot) return;
        for (const Entry& e : *snapshot) {
            if (!e.callback) continue;
            VoxLogger::Logger().RunCatching([&] { e.callback(args...); });
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

    std::size_t Count() const { return entries_ ? entries_->size() : 0; }
    bool IsEmpty() const { return Count() == 0; }
    void Clear() { entries_.reset(); }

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
        Callback callback;
        Identity identity;
        Handle handle;
    };
    using List = std::vector<Entry>;

    Handle push(Callback callback, Identity identity) {
        auto next = entries_ ? std::make_shared<List>(*entries_) : std::make_shared<List>();
        next->push_back({std::move(callback), identity, ++last_handle_});
        entries_ = std::move(next);
        return last_handle_;
    }

    template <class Match>
    bool erase_last(Match match) {
        if (!entries_) return false;
        for (std::size_t i = entries_->size(); i-- > 0;) {
            if (!match((*entries_)[i])) continue;
            auto next = std::make_shared<List>(*entries_);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            entries_ = std::move(next);
            return true;
        }
        return false;
    }

    // Copy on write, so a raise can hold the list it started with at the cost of a pointer copy.
    std::shared_ptr<const List> entries_;
    Handle last_handle_ = 0;
};
