#pragma once
// Gives the memory the program has freed back to the system. The C library keeps the pages of freed
// blocks that lie between blocks still in use, in its main heap and in the arenas of other threads
// (after those threads have ended too), until the heap is trimmed; under AddressSanitizer the
// sanitizer's allocator keeps freed blocks in its quarantine and in its regions of blocks of a size.
// Worth a call once many blocks were freed together (a level put away, a video closed), not every
// frame: it walks every arena.
#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

inline void give_back_free_memory() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#elif defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace platform
