#include "app/large_blocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

bool map_large_blocks_apart() {
#if defined(__GLIBC__)
    // a fixed threshold also turns off the library's raising of it
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(large_block_bytes)) == 1;
#else
    return false;
#endif
}

}  // namespace app
