#include "platform/resources/asset_cache.h"

#include <algorithm>

namespace platform {

AssetCache::AssetCache() : entries_(std::make_shared<Entries>()) {}

std::size_t AssetCache::release_unused() {
    std::size_t total = 0, dropped = 0;
    do {
        dropped = std::erase_if(*entries_, [](const auto& entry) { return entry.second.use_count() == 1; });
        total += dropped;
    } while (dropped > 0);
    return total;
}

ReleaseUnusedOperation AssetCache::release_unused_async(std::size_t per_poll) {
    ReleaseUnusedOperation op;
    op.entries_ = entries_;
    op.keys_.reserve(entries_->size());
    for (const auto& entry : *entries_) op.keys_.push_back(entry.first);
    op.per_poll_ = std::max<std::size_t>(per_poll, 1);
    if (op.keys_.empty()) {
        op.done_ = true;
        op.progress_ = 1.0f;
    }
    return op;
}

void ReleaseUnusedOperation::poll() {
    if (done_) return;
    auto entries = entries_.lock();
    if (!entries) {  // the cache is gone, and its assets with it
        done_ = true;
        progress_ = 1.0f;
        return;
    }
    for (std::size_t end = std::min(keys_.size(), next_ + per_poll_); next_ < end; ++next_) {
        auto it = entries->find(keys_[next_]);
        if (it != entries->end() && it->second.use_count() == 1) {
            entries->erase(it);
            ++released_;
            ++released_in_pass_;
        }
    }
    progress_ = std::max(progress_, static_cast<float>(next_) / static_cast<float>(keys_.size()) * 0.99f);
    if (next_ < keys_.size()) return;
    // a pass that dropped something may have left other assets unreferenced: one more pass over
    // the survivors among the keys seen at the start
    std::erase_if(keys_, [&](const AssetCache::Key& k) { return entries->count(k) == 0; });
    if (released_in_pass_ == 0 || keys_.empty()) {
        done_ = true;
        progress_ = 1.0f;
        return;
    }
    next_ = 0;
    released_in_pass_ = 0;
}

}  // namespace platform
