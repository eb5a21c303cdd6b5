#pragma once
// Weak references to engine objects. Scene objects and components are owned by the engine and can
// be destroyed while others still point at them; a `Ref<T>` reads as null once its target is gone,
// the way game code expects a destroyed object to compare equal to "none".
#include <memory>

#include "platform/core/object_storage.h"

namespace platform {

class Tracked {
public:
    Tracked() = default;
    // a copy is a new object with an identity of its own
    Tracked(const Tracked&) {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() {
        if (cell_) *cell_ = nullptr;
    }

    // Made on the first reference: most objects of a big copied tree are never referenced, and
    // a cell is one allocation each (in the object's storage group, if one is open).
    const std::shared_ptr<Tracked*>& tracking_cell() const {
        if (!cell_)
            cell_ = std::allocate_shared<Tracked*>(StorageAllocator<Tracked*>{}, const_cast<Tracked*>(this));
        return cell_;
    }

private:
    mutable std::shared_ptr<Tracked*> cell_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : cell_(target ? target->tracking_cell() : nullptr) {}
    Ref(T& target) : cell_(target.tracking_cell()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return cell_ && *cell_ ? static_cast<T*>(*cell_) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { cell_.reset(); }
    // Where the reference's cell lives, to ask for it ahead of a walk over many references.
    const void* cell_address() const { return cell_.get(); }

private:
    std::shared_ptr<Tracked*> cell_;
};

}  // namespace platform
