#pragma once
// Storage for scene objects and components. Outside a storage group each one is its own heap
// block, as with plain new. Inside a group (ObjectStorageGroup, one thread's, while it lives) they
// are laid one after the other in large blocks taken for that group alone: a level's ten thousand
// tiles, made together and destroyed together, then sit in as many blocks as their bytes need, in
// the order they were made, instead of scattered over a heap their predecessors left in pieces. A
// walk over them (destroying, filing their bodies) reads memory in order, and a block goes back to
// the heap when the last thing in it is freed, from whichever thread frees it.
//
// Objects that outlive the rest of their group keep their block alive: groups suit things made and
// ended together.
#include <cstddef>
#include <new>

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

    // Blocks of storage in use by groups (live or ended) right now; for tests and figures.
    static std::size_t blocks_in_use();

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
};

}  // namespace platform
