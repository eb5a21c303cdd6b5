#include "platform/core/object_storage.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

// Each thing stored has a 16-byte head before it naming its block (null: a heap block of its own),
// which keeps the thing 16-byte aligned as plain new would.
struct ObjectStorageGroup::Block {
    // Things in the block not yet freed, plus kFilling while a group still places things in it.
    std::atomic<std::int64_t> live;
};

namespace {
constexpr std::size_t kHead = 16;
constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kBlockStart = 64;  // the block's own head, a cache line of its own
// Bigger things go to the heap: a block should hold many.
constexpr std::size_t kLargest = 2048;
constexpr std::int64_t kFilling = std::int64_t(1) << 40;

thread_local ObjectStorageGroup* t_group = nullptr;
std::atomic<std::size_t> g_blocks{0};

std::size_t rounded(std::size_t size) { return (size + 15) & ~std::size_t(15); }

void* with_head(void* raw, void* block) {
    *static_cast<void**>(raw) = block;
    return static_cast<char*>(raw) + kHead;
}

// Empty blocks are kept for the next group, up to kKeptBlocks of them: a path built again takes
// the blocks of the one it replaces, which a heap would otherwise hand back to the system and fault
// in again page by page (zeroed by the kernel), a cost of its own per tile.
constexpr std::size_t kKeptBlocks = 256;  // 16 MB: the storage of about 10,000 tiles
std::mutex g_kept_mutex;
std::vector<void*>& kept_blocks() {
    static auto* kept = [] {  // never destroyed: objects may go after it
        auto* v = new std::vector<void*>();
        v->reserve(kKeptBlocks);  // so that keeping one never allocates
        return v;
    }();
    return *kept;
}

void* take_block() {
    {
        std::lock_guard lock(g_kept_mutex);
        auto& kept = kept_blocks();
        if (!kept.empty()) {
            void* b = kept.back();
            kept.pop_back();
            g_blocks.fetch_add(1, std::memory_order_relaxed);
            return b;
        }
    }
    void* raw = std::malloc(kBlockSize);
    if (!raw) throw std::bad_alloc();
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    return raw;
}

void free_block(void* block) {
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
    {
        std::lock_guard lock(g_kept_mutex);
        auto& kept = kept_blocks();
        if (kept.size() < kKeptBlocks) {
            kept.push_back(block);
            return;
        }
    }
    std::free(block);
}

// Takes `count` off the block's live count; frees the block when that leaves it empty.
void drop(ObjectStorageGroup::Block* b, std::int64_t count);
}  // namespace

ObjectStorageGroup::ObjectStorageGroup() : outer_(t_group) { t_group = this; }

ObjectStorageGroup::~ObjectStorageGroup() {
    retire_block();
    t_group = outer_;
}

std::size_t ObjectStorageGroup::blocks_in_use() { return g_blocks.load(std::memory_order_relaxed); }

std::size_t ObjectStorageGroup::release_kept_blocks() {
    std::vector<void*> blocks;
    blocks.reserve(kKeptBlocks);
    {
        std::lock_guard lock(g_kept_mutex);
        auto& kept = kept_blocks();
        blocks.assign(kept.begin(), kept.end());
        kept.clear();  // (its room stays: keeping one never allocates)
    }
    for (void* b : blocks) std::free(b);
    return blocks.size();
}

void ObjectStorageGroup::retire_block() {
    if (!block_) return;
    // the things placed in it stay counted; the block may go as soon as they are freed
    drop(block_, kFilling - std::int64_t(made_));
    block_ = nullptr;
    next_ = end_ = nullptr;
    made_ = 0;
}

namespace {
void drop(ObjectStorageGroup::Block* b, std::int64_t count) {
    if (b->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        b->~Block();
        free_block(b);
    }
}
}  // namespace

void* ObjectStorage::allocate(std::size_t size) {
    ObjectStorageGroup* g = t_group;
    const std::size_t need = kHead + rounded(size);
    if (!g || !g->grouping_ || size > kLargest) {
        void* raw = std::malloc(need);
        if (!raw) throw std::bad_alloc();
        return with_head(raw, nullptr);
    }
    if (!g->block_ || std::size_t(g->end_ - g->next_) < need) {
        g->retire_block();
        void* raw = take_block();
        g->block_ = new (raw) ObjectStorageGroup::Block{kFilling};
        g->next_ = static_cast<char*>(raw) + kBlockStart;
        g->end_ = static_cast<char*>(raw) + kBlockSize;
    }
    void* at = g->next_;
    g->next_ += need;
    ++g->made_;
    return with_head(at, g->block_);
}

void ObjectStorage::release(void* p) noexcept {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHead;
    auto* block = static_cast<ObjectStorageGroup::Block*>(*static_cast<void**>(raw));
    if (block)
        drop(block, 1);
    else
        std::free(raw);
}

}  // namespace platform
