#pragma once
// Large blocks of memory (a decoded song is tens of megabytes, a picture several) each get a mapping
// of their own, given back to the system when freed. The C library's default raises the size from
// which it maps blocks apart to that of the largest block freed so far, so after the first song the
// next ones come from the shared heap, and their pages stay resident after they are freed while a
// small block above them is live: every level played would leave its song's worth of memory behind.
// Call once, at the start of the program, before the first large block. Does nothing where the C
// library has no such setting, or under a sanitizer's own allocator.
#include <cstddef>

namespace app {

// Blocks from this size up are mapped apart.
inline constexpr std::size_t large_block_bytes = std::size_t{1} << 20;

// True when the setting was made.
bool map_large_blocks_apart();

}  // namespace app
