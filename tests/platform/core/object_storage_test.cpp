#include <thread>

#include "core_fixture.h"
#include "platform/core/object_storage.h"

namespace platform {
namespace {

using testing::CoreTest;

struct Piece : ComponentOf<Piece> {
    int value = 0;
    std::string label = "a label longer than the short-string buffer";
};

// A tree as a level's tile is: an object with a child holding components.
GameObject& make_tile(Engine& engine, GameObject& parent, int k) {
    auto& tile = engine.create_object("tile", &parent);
    auto& piece = engine.create_object("piece", &tile);
    piece.add_component<Piece>().value = k;
    piece.add_component<Piece>().value = -k;
    return tile;
}

TEST_F(CoreTest, AGroupsObjectsShareBlocksThatGoWithTheirLastObject) {
    auto& parent = engine.create_object("tiles");
    const std::size_t before = ObjectStorageGroup::blocks_in_use();
    std::vector<Ref<GameObject>> tiles;
    {
        ObjectStorageGroup group;
        for (int k = 0; k < 2000; ++k) tiles.emplace_back(make_tile(engine, parent, k));
    }
    const std::size_t used = ObjectStorageGroup::blocks_in_use() - before;
    // 2,000 tiles of two objects and two components: far fewer blocks than things
    EXPECT_GT(used, 0u);
    EXPECT_LT(used, 2000u / 8);
    // they work as any others: the components are where they were put, with their values
    for (int k = 0; k < 2000; ++k) {
        auto comps = tiles[std::size_t(k)]->transform().child(0).game_object().get_components<Piece>();
        ASSERT_EQ(comps.size(), 2u);
        EXPECT_EQ(comps[0]->value, k);
        EXPECT_EQ(comps[1]->value, -k);
    }
    // a component added after the group ended is not in its blocks
    tiles[5]->add_component<Piece>();
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use() - before, used);

    // all but the first tile go, and the references to them (their cells were made in the group
    // too): only the block holding the first stays
    for (std::size_t k = 1; k < tiles.size(); ++k) engine.destroy(*tiles[k]);
    engine.step();
    EXPECT_GT(ObjectStorageGroup::blocks_in_use() - before, 1u);
    tiles.resize(1);
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use() - before, 1u);
    EXPECT_EQ(tiles[0]->transform().child(0).game_object().get_component<Piece>()->value, 0);
    engine.destroy(*tiles[0]);
    engine.step();
    tiles.clear();
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use(), before);
}

TEST_F(CoreTest, ObjectsOfAGroupCanBeFreedOnAnotherThread) {
    const std::size_t before = ObjectStorageGroup::blocks_in_use();
    std::vector<std::unique_ptr<Component>> made;
    {
        ObjectStorageGroup group;
        for (int k = 0; k < 500; ++k) made.push_back(std::make_unique<Piece>());
    }
    EXPECT_GT(ObjectStorageGroup::blocks_in_use(), before);
    std::thread([&] { made.clear(); }).join();
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use(), before);
}

TEST_F(CoreTest, GroupsNestAndAGroupThatDoesNotGroupLeavesObjectsToTheHeap) {
    const std::size_t before = ObjectStorageGroup::blocks_in_use();
    std::unique_ptr<Component> outer_one, inner_one, plain;
    {
        ObjectStorageGroup outer;
        outer_one = std::make_unique<Piece>();
        {
            ObjectStorageGroup::set_grouping_by_default(false);
            ObjectStorageGroup inner;
            ObjectStorageGroup::set_grouping_by_default(true);
            plain = std::make_unique<Piece>();
        }
        inner_one = std::make_unique<Piece>();  // the outer group again
    }
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use() - before, 1u);
    outer_one.reset();
    plain.reset();
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use() - before, 1u);
    inner_one.reset();
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use(), before);
}

// The blocks of a path destroyed are kept for the next one, whose build then takes them instead of
// new memory; given back, they are the heap's again, and the next group takes blocks from it.
TEST_F(CoreTest, EmptyBlocksAreKeptForTheNextGroupUntilGivenBack) {
    ObjectStorageGroup::release_kept_blocks();  // whatever earlier tests left
    auto& parent = engine.create_object("tiles");
    const auto build = [&] {
        ObjectStorageGroup group;
        for (int k = 0; k < 2000; ++k) make_tile(engine, parent, k);
    };
    const auto destroy_all = [&] {
        for (std::size_t i = parent.children().size(); i-- > 0;) engine.destroy(*parent.children()[i]);
        engine.step();
    };
    const std::size_t before = ObjectStorageGroup::blocks_in_use();
    build();
    const std::size_t used = ObjectStorageGroup::blocks_in_use() - before;
    ASSERT_GT(used, 1u);
    destroy_all();
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use(), before);

    build();  // the same path again, in the blocks kept
    destroy_all();
    EXPECT_EQ(ObjectStorageGroup::release_kept_blocks(), used);
    EXPECT_EQ(ObjectStorageGroup::release_kept_blocks(), 0u) << "nothing is kept once given back";

    build();  // from the heap again, as many blocks
    EXPECT_EQ(ObjectStorageGroup::blocks_in_use() - before, used);
    destroy_all();
    EXPECT_EQ(ObjectStorageGroup::release_kept_blocks(), used);
}

}  // namespace
}  // namespace platform
