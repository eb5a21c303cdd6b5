#pragma once
// Storage for scene objects and components. Outside a storage group each one is its own heap
// block, as with plain new. Inside a group (ObjectStorageGroup, one thread's, while it lives) they
// are laid one after the other in large blocks taken for that group alone: a level's ten thousand
// tiles, made together and destroyed together, then sit in as many blocks as their bytes need, in
// the order they were made, instead of scattered over a heap their predecessors left in pieces. A
// walk over them (destroying, filing their bodies) reads memory in order. A block is empty when
// the last thing in it is freed, from whichever thread frees it; empty blocks are kept for the next
// group (up to 16 MB of them, beyond that they go back to the heap) until release_kept_blocks().
//
// Objects that outlive the rest of their group keep their block alive: groups suit things made and
// ended together.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace platform {

class ObjectStorageGroup {
public:
    ObjectStorageGroup();
    ~ObjectStorageGroup();
    ObjectStorageGroup(const ObjectStorageGroup&) = delete;
    ObjectStorageGroup& operator=(const ObjectStorageGroup&) = delete;

    // Whether groups made from now on lay their objects together (the default) or leave each to the
    // heap as outside a group; for comparing the two.
    static void set_grouping_by_default(bool on) { grouping_by_default() = on; }

    // Blocks of storage holding things right now (not the empty ones kept); for tests and figures.
    static std::size_t blocks_in_use();
    // Gives the empty blocks kept for the next group back to the heap, when no group is due soon (a
    // level put away for the menu: its path's blocks would otherwise stay taken while the menu
    // shows, as many as the largest path built so far needed). Returns how many there were.
    static std::size_t release_kept_blocks();

    struct Block;

private:
    static bool& grouping_by_default() {
        static bool on = true;
        return on;
    }
    friend struct ObjectStorage;
    ObjectStorageGroup* outer_ = nullptr;
    bool grouping_ = grouping_by_default();
    Block* block_ = nullptr;  // the block being filled
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t made_ = 0;  // things placed in block_ so far
    void retire_block();
};

// The allocation functions GameObject and Component use.
struct ObjectStorage {
    static void* allocate(std::size_t size);
    static void release(void* p) noexcept;

    // Asks for the memory around a stored thing, from `before` bytes ahead of it to `after` past
    // it: a copied tree's objects and components lie together in the order they were made, so a
    // walk over many components (filing a new path's boxes, starting its pieces) can fetch the
    // trees a few places ahead while it works on this one. Only a hint: nothing is read.
    static void ask_around(const void* p, std::size_t before, std::size_t after) {
        if (!ask_ahead()) return;
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        for (std::uintptr_t a = (at - before) & ~std::uintptr_t(63); a < at + after; a += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(a));
    }
    // Whether walks ask ahead (the default); off, they do not, as before; for comparing the two.
    static void set_ask_ahead(bool on) { ask_ahead_flag() = on; }
    static bool ask_ahead() { return ask_ahead_flag(); }
    // How far ahead a walk asks: the trees of this many later entries.
    static constexpr std::size_t kAhead = 4;
    // Around a component of a copied tree: its root and the rest of the tree (a tile is about a
    // kilobyte and a quarter).
    static constexpr std::size_t kTreeBefore = 1024, kTreeAfter = 256;

private:
    static bool& ask_ahead_flag() {
        static bool on = true;
        return on;
    }
};

// The allocation of the engine's objects and components: from the thread's storage group, if one
// is open, else the heap.
class GroupStored {
public:
    static void* operator new(std::size_t size) { return ObjectStorage::allocate(size); }
    static void operator delete(void* p) noexcept { ObjectStorage::release(p); }
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, std::align_val_t a) noexcept { ::operator delete(p, a); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

// The same storage for the lists and reference cells that belong to objects (an object's children
// and components): a level's tiles then take no heap block of their own at all.
template <class T>
struct StorageAllocator {
    static_assert(alignof(T) <= 16);
    using value_type = T;
    StorageAllocator() = default;
    template <class U>
    StorageAllocator(const StorageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(ObjectStorage::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { ObjectStorage::release(p); }
    friend bool operator==(const StorageAllocator&, const StorageAllocator&) { return true; }
};

// The owning lists of the object tree: a parent's children, an object's components, a scene's roots.
template <class T>
using OwnedList = std::vector<std::unique_ptr<T>, StorageAllocator<std::unique_ptr<T>>>;

}  // namespace platform
