/*
 * Checks a cache that keys shared assets by type and name and runs the loader only on a miss.
 * Release turns on ownership: an entry goes once the cache holds the last shared pointer, so the
 * tests keep or reset their own copies to decide what may be dropped. The same release runs in one
 * call or spread over polls of a separate operation object.
 */
#include "platform/resources/asset_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

struct Clip {
    std::string name;
};
struct Material {
    std::shared_ptr<Clip> clip;  // an asset that holds another
};

TEST(AssetCache, LoadsOnceAndSharesByTypeAndKey) {
    AssetCache cache;
    int loads = 0;
    auto load = [&] {
        ++loads;
        return Clip{"spring"};
    };
    auto a = cache.get<Clip>("spring", load);
    auto b = cache.get<Clip>("spring", load);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(loads, 1);
    auto text = cache.get<std::string>("spring", [] { return std::make_shared<std::string>("text"); });
    EXPECT_EQ(*text, "text");  // same key, other type: its own entry
    EXPECT_EQ(cache.size(), 2u);

    // The lambda needs its written return type, since a body that only throws would deduce void.
    EXPECT_THROW(cache.get<Clip>("broken", []() -> Clip { throw std::runtime_error("decode"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.get<Clip>("null", [] { return std::shared_ptr<Clip>(); }), nullptr);
    EXPECT_FALSE(cache.contains<Clip>("broken"));
    EXPECT_FALSE(cache.contains<Clip>("null"));
}

TEST(AssetCache, ReleaseUnusedDropsWhatOnlyTheCacheHolds) {
    AssetCache cache;
    auto held = cache.get<Clip>("held", [] { return Clip{"held"}; });
    // The returned shared pointer is a temporary that dies with this statement, leaving the cache
    // as the sole owner.
    std::weak_ptr<Clip> watched = cache.get<Clip>("watched", [] { return Clip{"watched"}; });
    cache.get<Clip>("dropped", [] { return Clip{"dropped"}; });
    // a material that holds a clip nobody else holds: both go in one release
    auto inner = cache.get<Clip>("inner", [] { return Clip{"inner"}; });
    cache.get<Material>("a", [&] { return Material{inner}; });
    inner.reset();

    // Of five entries only "held" stays: "watched", "dropped" and "a" go, and dropping "a" ends
    // the last outside hold on "inner", which makes four.
    EXPECT_EQ(cache.release_unused(), 4u);
    EXPECT_TRUE(watched.expired());  // a weak reference does not keep an asset
    EXPECT_TRUE(cache.contains<Clip>("held"));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.release_unused(), 0u);
}

TEST(AssetCache, AsyncReleaseWorksOverSeveralPolls) {
    AssetCache cache;
    std::vector<std::shared_ptr<Clip>> keep;
    for (int i = 0; i < 5; ++i) {
        auto clip = cache.get<Clip>("clip" + std::to_string(i), [i] { return Clip{std::to_string(i)}; });
        if (i == 2) keep.push_back(clip);
    }
    auto op = cache.release_unused_async(2);
    EXPECT_FALSE(op.is_done());
    EXPECT_EQ(op.progress(), 0.0f);
    std::vector<float> progress;
    int polls = 0;
    while (!op.is_done()) {
        op.poll();
        progress.push_back(op.progress());
        ASSERT_LT(++polls, 10);
    }
    // three polls of two entries drop four; a second pass over the one left finds nothing
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(op.released(), 4u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.front(), 0.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains<Clip>("clip2"));
}

TEST(AssetCache, AsyncReleaseFollowsAssetsFreedByTheFirstPass) {
    struct Node {
        std::shared_ptr<Node> next;
    };
    AssetCache cache;
    auto inner = cache.get<Node>("a", [] { return Node{}; });  // looked at before its holder "b"
    cache.get<Node>("b", [&] { return Node{inner}; });
    inner.reset();
    // A batch of ten covers both entries, yet one pass is not enough: "a" is still held by "b"
    // when it is looked at, and becomes unused only after "b" goes.
    auto op = cache.release_unused_async(10);
    while (!op.is_done()) op.poll();
    EXPECT_EQ(op.released(), 2u);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(AssetCache, AsyncReleaseEndsWithTheCacheOrWithNothingToDo) {
    auto empty = AssetCache().release_unused_async();
    EXPECT_TRUE(empty.is_done());
    EXPECT_EQ(empty.progress(), 1.0f);

    // The optional lets the test destroy the cache while the operation is alive; the next poll
    // must then end it with nothing counted.
    std::optional<AssetCache> cache(std::in_place);
    cache->get<Clip>("x", [] { return Clip{"x"}; });
    auto op = cache->release_unused_async();
    cache.reset();
    op.poll();
    EXPECT_TRUE(op.is_done());
    EXPECT_EQ(op.released(), 0u);
}

}  // namespace
}  // namespace platform
