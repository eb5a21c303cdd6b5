#pragma once
// Loaded assets shared by key: the first request loads, later ones get the same object for as long
// as the cache holds it. Releasing unused assets drops every entry that only the cache still holds;
// an asset somebody keeps a std::shared_ptr to stays, and a weak_ptr does not keep it.
// Main thread only, like the rest of the engine.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace platform {

class ReleaseUnusedOperation;

class AssetCache {
public:
    AssetCache();

    // The asset of type T under `key`, loaded with `load()` (returning std::shared_ptr<T>, or a T)
    // on first use. Keys are per type: a text and a clip may share a key. An exception from `load`
    // passes through and caches nothing; so does a null result.
    template <class T, class Load>
    std::shared_ptr<T> get(const std::string& key, Load&& load);

    template <class T>
    bool contains(const std::string& key) const {
        return entries_->count({std::type_index(typeid(T)), key}) != 0;
    }
    std::size_t size() const { return entries_->size(); }
    // Calls `f(std::shared_ptr<T>)` for every cached asset of type T.
    template <class T, class F>
    void for_each(F&& f) const {
        for (const auto& [key, asset] : *entries_)
            if (key.first == std::type_index(typeid(T))) f(std::static_pointer_cast<T>(asset));
    }

    // Drops every entry nobody else holds, at once; returns how many were dropped. Repeats while
    // a pass drops something, so an asset held only by another dropped asset goes too.
    std::size_t release_unused();
    // The same spread over frames: each poll() looks at up to `per_poll` entries (at least 1), of
    // those that existed when the operation started; a pass that dropped something is followed
    // by another over what is left.
    ReleaseUnusedOperation release_unused_async(std::size_t per_poll = 256);

private:
    friend class ReleaseUnusedOperation;
    using Key = std::pair<std::type_index, std::string>;
    using Entries = std::map<Key, std::shared_ptr<void>>;
    // Shared with running release operations, which hold it weakly: an operation that outlives
    // its cache simply finishes.
    std::shared_ptr<Entries> entries_;
};

// Polled once per frame until is_done(). Entries added after the start are not considered.
class ReleaseUnusedOperation {
public:
    void poll();
    bool is_done() const { return done_; }
    float progress() const { return progress_; }  // 0 to 1, never decreasing; 1 when done
    std::size_t released() const { return released_; }

private:
    friend class AssetCache;
    std::weak_ptr<AssetCache::Entries> entries_;
    std::vector<AssetCache::Key> keys_;  // of the current pass
    std::size_t next_ = 0;
    std::size_t per_poll_ = 1;
    std::size_t released_ = 0;
    std::size_t released_in_pass_ = 0;
    float progress_ = 0.0f;
    bool done_ = false;
};

template <class T, class Load>
std::shared_ptr<T> AssetCache::get(const std::string& key, Load&& load) {
    Key k{std::type_index(typeid(T)), key};
    auto it = entries_->find(k);
    if (it != entries_->end()) return std::static_pointer_cast<T>(it->second);
    std::shared_ptr<T> asset;
    if constexpr (std::is_convertible_v<decltype(load()), std::shared_ptr<T>>) {
        asset = load();
    } else {
        asset = std::make_shared<T>(load());
    }
    if (asset) entries_->emplace(std::move(k), std::const_pointer_cast<std::remove_const_t<T>>(asset));
    return asset;
}

}  // namespace platform
