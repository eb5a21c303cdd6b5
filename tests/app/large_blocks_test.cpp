// Large blocks mapped apart: a song-sized block freed gives its pages back to the system even after
// an earlier one was freed (which makes the C library's default take the next from the heap) and
// while a small block allocated after it stays live.
#include "app/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The anonymous resident memory of this process, kB (RssAnon of /proc/self/status).
[[maybe_unused]] long anonymous_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::strtol(line.c_str() + 8, nullptr, 10);
    return -1;
}

std::vector<std::unique_ptr<char[]>> small_blocks;  // live to the end, above the large ones

[[maybe_unused]] char* filled(std::size_t bytes) {
    auto* p = static_cast<char*>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; i += 4096) p[i] = static_cast<char>(i);
    return p;
}

TEST(LargeBlocks, ASongSizedBlockFreedLeavesNoResidentMemoryBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's allocator, or a C library without the setting";
#else
    ASSERT_TRUE(app::map_large_blocks_apart());
    ASSERT_GT(anonymous_kb(), 0);
    constexpr std::size_t song = 24u << 20;
    std::free(filled(song));  // the first song, freed
    char* second = filled(song - 8192);
    small_blocks.emplace_back(new char[256]);
    small_blocks.back()[0] = 1;
    const long held = anonymous_kb();
    std::free(second);
    const long after = anonymous_kb();
    EXPECT_GT(held - after, static_cast<long>(song / 1024) * 9 / 10)
        << "resident " << held << " kB with the block, " << after << " kB after it was freed";
#endif
}

}  // namespace
