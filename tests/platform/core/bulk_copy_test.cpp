// What a level build leans on: many copies of a template and many objects destroyed at once must
// behave exactly like a few, and components are called only for the frame hooks they have.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "support/quick_teardown.h"

namespace platform::testing {
namespace {

struct Counter : ComponentOf<Counter> {
    int* updates = nullptr;
    void update() override { ++*updates; }
};
struct Quiet : ComponentOf<Quiet> {};
// overrides through a base that is not the component's own class
struct CounterChild : ComponentOf<CounterChild, Counter> {};
// an override the engine cannot name from outside
class Hidden : public ComponentOf<Hidden> {
public:
    int* updates = nullptr;

private:
    void late_update() override { ++*updates; }
};
struct Farewell : ComponentOf<Farewell> {
    std::vector<std::string>* log = nullptr;
    void on_destroy() override { log->push_back(name()); }
};
// A reference into the template's own tree, which a copy must point at its own part.
struct Pointer : ComponentOf<Pointer> {
    Ref<GameObject> target;
    void remap_references(const ObjectRemap& remap) override { remap.remap(target); }
};
struct Tag {
    virtual ~Tag() = default;
};
struct Tagged : ComponentOf<Tagged>, Tag {};

TEST_F(CoreTest, FrameHooksAreKnownFromTheComponentsType) {
    EXPECT_EQ(Quiet().frame_hooks(), 0u);
    EXPECT_EQ(Counter().frame_hooks(), Component::hook_update);
    EXPECT_EQ(CounterChild().frame_hooks(), Component::hook_update);
    // named privately: taken as overridden, and called
    EXPECT_NE(Hidden().frame_hooks() & Component::hook_late_update, 0u);

    int updates = 0, late = 0;
    auto& o = engine.create_object("o");
    o.add_component<Quiet>();
    o.add_component<Counter>().updates = &updates;
    o.add_component<CounterChild>().updates = &updates;
    o.add_component<Hidden>().updates = &late;
    engine.run_frames(3);
    EXPECT_EQ(updates, 6);
    EXPECT_EQ(late, 3);
}

TEST_F(CoreTest, ComponentLookupsStayRightForRepeatedAndCrossCastQueries) {
    auto& o = engine.create_object("o");
    o.add_component<Quiet>();
    auto& tagged = o.add_component<Tagged>();
    for (int round = 0; round < 3; ++round) {  // answers are remembered per type after the first
        EXPECT_EQ(o.get_component<Tag>(), static_cast<Tag*>(&tagged));
        EXPECT_EQ(o.get_component<Tagged>(), &tagged);
        EXPECT_EQ(o.get_component<Counter>(), nullptr);
        EXPECT_EQ(o.get_components<Component>().size(), 2u);
    }
}

TEST_F(CoreTest, ACopyOfALargeTreePointsItsReferencesAtItsOwnParts) {
    auto& tmpl = engine.create_object("row");
    for (int k = 0; k < 40; ++k)
        engine.create_object("cell" + std::to_string(k), &tmpl).add_component<Quiet>();
    auto& p = tmpl.add_component<Pointer>();
    p.target = Ref<GameObject>(tmpl.children()[37].get());
    auto& outside = engine.create_object("outside");
    auto& q = tmpl.children()[3]->add_component<Pointer>();
    q.target = Ref<GameObject>(outside);

    GameObject& copy = engine.instantiate(tmpl);
    EXPECT_EQ(copy.name(), "row(Clone)");
    ASSERT_EQ(copy.children().size(), 40u);
    EXPECT_EQ(copy.get_component<Pointer>()->target.get(), copy.children()[37].get());
    EXPECT_EQ(copy.children()[3]->get_component<Pointer>()->target.get(), &outside);  // not in the tree
}

TEST_F(CoreTest, ManySiblingsDestroyedInOneFrameLeaveTheOthersInOrder) {
    auto& parent = engine.create_object("parent");
    std::vector<Ref<GameObject>> kids;
    for (int k = 0; k < 30; ++k) {
        auto& kid = engine.create_object(std::to_string(k), &parent);
        kid.add_component<Farewell>().log = &events;
        // a grandchild deep enough that the goodbye order needs room for more than a few objects
        auto* at = &kid;
        for (int d = 0; d < 20; ++d) at = &engine.create_object("g", at);
        kids.emplace_back(kid);
    }
    engine.step();
    // the way the track is taken down: from the last one, every third one, and one twice (itself
    // and with its parent)
    for (int k = 29; k >= 0; --k)
        if (k % 3 == 0) engine.destroy(*kids[static_cast<std::size_t>(k)]);
    engine.destroy(kids[9]->transform().child(0).game_object());
    engine.step();

    std::vector<std::string> left;
    for (auto& c : parent.children()) left.push_back(c->name());
    std::vector<std::string> expected, gone;
    for (int k = 0; k < 30; ++k) (k % 3 == 0 ? gone : expected).push_back(std::to_string(k));
    EXPECT_EQ(left, expected);
    std::reverse(gone.begin(), gone.end());
    EXPECT_EQ(events, gone);  // each said goodbye once, in the order they were destroyed
    for (int k = 0; k < 30; ++k) EXPECT_EQ(static_cast<bool>(kids[static_cast<std::size_t>(k)]), k % 3 != 0);
}

// A level's path taken down: every child of a parent destroyed in one frame, from the last or
// from the first, beside a list of which only some go. The emptied lists are left empty, the other
// keeps its order, every object says goodbye once in the order destroyed and is freed; the emptied
// parent takes new children and goes itself later. Both ways of tearing down agree.
TEST_F(CoreTest, WholeChildListsDestroyedInOneFrameLeaveTheirParentsEmpty) {
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick teardown" : "object by object");
        const test_support::QuickTeardown way(quick);
        events.clear();
        auto& backward = engine.create_object("backward");
        auto& forward = engine.create_object("forward");
        auto& some = engine.create_object("some");
        std::vector<Ref<GameObject>> kids;
        for (auto* parent : {&backward, &forward, &some})
            for (int k = 0; k < 5; ++k) {
                auto& kid = engine.create_object(parent->name() + std::to_string(k), parent);
                engine.create_object("piece", &kid).add_component<Farewell>().log = &events;
                kid.add_component<Farewell>().log = &events;
                kids.emplace_back(kid);
            }
        engine.step();
        std::vector<std::string> expected;
        const auto destroy = [&](GameObject& o) {
            engine.destroy(o);
            expected.push_back(o.name());
            expected.push_back("piece");
        };
        for (int k = 4; k >= 0; --k) destroy(*backward.children()[static_cast<std::size_t>(k)]);
        destroy(*some.children()[1]);
        for (int k = 0; k < 5; ++k) destroy(*forward.children()[static_cast<std::size_t>(k)]);
        destroy(*some.children()[3]);
        engine.step();

        EXPECT_TRUE(backward.children().empty());
        EXPECT_TRUE(forward.children().empty());
        std::vector<std::string> left;
        for (auto& c : some.children()) left.push_back(c->name());
        EXPECT_EQ(left, (std::vector<std::string>{"some0", "some2", "some4"}));
        EXPECT_EQ(events, expected);
        for (std::size_t k = 0; k < kids.size(); ++k)
            EXPECT_EQ(static_cast<bool>(kids[k]), k >= 10 && k != 11 && k != 13) << k;

        auto& again = engine.create_object("again", &backward);
        EXPECT_EQ(again.parent(), &backward);
        EXPECT_EQ(backward.children().size(), 1u);
        Ref<GameObject> gone(backward);
        for (auto* o : {&backward, &forward, &some}) engine.destroy(*o);
        engine.step();
        EXPECT_FALSE(gone);
    }
}

}  // namespace
}  // namespace platform::testing
