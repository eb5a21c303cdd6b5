/*
 * Builds small trees of objects and checks the poses, lookups and copies that come out of them.
 * World values are derived from local ones through the chain of parents, so most checks change one
 * transform and read another below it. The later tests cover copying a template, where references
 * have to be pointed at the copy's own parts, and change notices, which depend on whether the
 * listener has read its transform since the last one.
 */
#include "core_fixture.h"

namespace platform {
namespace {

using testing::CoreTest;

// The tolerance absorbs the float rounding that rotations bring in: turning by 90 degrees yields
// values near 0 and 1, not exactly those.
void expect_vec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CoreTest, WorldPositionGoesThroughParentsRotationAndScale) {
    auto& root = engine.create_object("root");
    root.transform().set_local_position({10, 0, 0});
    root.transform().set_local_euler_angles({0, 90, 0});  // +z becomes +x
    root.transform().set_local_scale({2, 2, 2});
    auto& mid = engine.create_object("mid", &root);
    mid.transform().set_local_position({0, 1, 1});
    auto& leaf = engine.create_object("leaf", &mid);
    leaf.transform().set_local_position({0, 0, 1});
    // Scale comes first, then rotation, then translation: {0, 1, 1} doubles to {0, 2, 2}, turns to
    // {2, 2, 0} and moves by 10 to {12, 2, 0}. The leaf adds its {0, 0, 1} in the same way, which
    // gives 2 more along x.
    expect_vec(mid.transform().position(), {12, 2, 0});
    expect_vec(leaf.transform().position(), {14, 2, 0});
    expect_vec(leaf.transform().lossy_scale(), {2, 2, 2});
    expect_vec(leaf.transform().euler_angles(), {0, 90, 0});

    // moving the root moves everything below it
    root.transform().set_local_position({0, 0, 0});
    // The leaf's position was read before the root moved, so a stored value that wasn't refreshed
    // would still give 14 here.
    expect_vec(leaf.transform().position(), {4, 2, 0});

    // Sets a world position, which has to be converted back through both parents' rotation and
    // scale to a local one. Reading it back checks that the two directions agree.
    leaf.transform().set_position({1, 1, 1});
    expect_vec(leaf.transform().position(), {1, 1, 1});
    expect_vec(root.transform().inverse_transform_point(root.transform().transform_point({3, 4, 5})),
               {3, 4, 5});
}

TEST_F(CoreTest, EulerAnglesReadBackInTheZeroTo360Range) {
    auto& o = engine.create_object("o");
    o.transform().set_local_euler_angles({0, -90, 0});
    expect_vec(o.transform().local_euler_angles(), {0, 270, 0});
    expect_vec(o.transform().forward(), {-1, 0, 0});
    o.transform().set_local_euler_angles({-10, 370, 725});
    // Whole turns are taken off or added: -10 becomes 350, 370 becomes 10, and 725 loses two turns
    // to give 5.
    expect_vec(o.transform().local_euler_angles(), {350, 10, 5});
}

TEST_F(CoreTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
    auto& a = engine.create_object("a");
    a.transform().set_local_position({5, 0, 0});
    a.transform().set_local_euler_angles({0, 45, 0});
    auto& b = engine.create_object("b");
    b.transform().set_local_position({1, 2, 3});
    // By default the world pose is kept, so b's local pose is recomputed relative to a, which is
    // moved and rotated.
    b.transform().set_parent(&a.transform());
    expect_vec(b.transform().position(), {1, 2, 3});
    EXPECT_EQ(b.transform().parent(), &a.transform());
    EXPECT_EQ(a.transform().child_count(), 1);
    // With false the local pose is kept instead. Having no parent, b then has a world position
    // equal to its local one.
    b.transform().set_parent(nullptr, false);
    expect_vec(b.transform().position(), b.transform().local_position());
    EXPECT_EQ(engine.active_scene()->root_objects().size(), 2u);
    // a parent can't become its own child's child
    b.transform().set_parent(&a.transform());
    // b is already below a, so this would close a loop in the tree. The call is refused and a
    // stays a root.
    a.transform().set_parent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST_F(CoreTest, FindByNameAndPathSeesOnlyActiveObjects) {
    auto& canvas = engine.create_object("Canvas");
    auto& panel = engine.create_object("Panel", &canvas);
    engine.create_object("Button", &panel);
    EXPECT_EQ(engine.find("Button"), &panel.transform().child(0).game_object());
    EXPECT_EQ(engine.find("Canvas/Panel/Button"), engine.find("Button"));
    // This path starts below the transform it is called on, whereas the engine's path above
    // includes the root's own name.
    EXPECT_EQ(canvas.transform().find("Panel/Button"), &engine.find("Button")->transform());
    panel.set_active(false);
    EXPECT_EQ(engine.find("Button"), nullptr);
    EXPECT_EQ(engine.find_all("Button").size(), 1u);  // the inactive one is still there
}

struct Pointer : ComponentOf<Pointer> {
    Ref<GameObject> target;
    Transform* raw = nullptr;
    int value = 0;
    // A copied component first holds the same references as its original. Those into the copied
    // tree are replaced by their counterparts here, and others are left alone. A field that isn't
    // listed would keep pointing into the template.
    void remap_references(const ObjectRemap& m) override {
        m.remap(target);
        m.remap(raw);
    }
};

TEST_F(CoreTest, CopiesOfATemplateCarryChildrenComponentsAndInnerReferences) {
    auto& tmpl = engine.create_object("Tile");
    tmpl.transform().set_local_position({3, 0, 0});
    auto& piece = engine.create_object("piece", &tmpl);
    auto& outside = engine.create_object("outside");
    auto& p = tmpl.add_component<Pointer>();
    p.target = Ref<GameObject>(piece);
    p.raw = &outside.transform();
    p.value = 42;
    tmpl.set_active(false);  // templates usually sleep

    auto& parent = engine.create_object("parent");
    parent.transform().set_local_position({0, 10, 0});
    auto& copy = engine.instantiate(tmpl, &parent);
    EXPECT_EQ(copy.name(), "Tile(Clone)");
    // The copy takes over the template's inactive flag, so the caller has to switch it on.
    EXPECT_FALSE(copy.active_self());
    auto* cp = copy.get_component<Pointer>();
    ASSERT_NE(cp, nullptr);
    EXPECT_NE(cp, &p);
    EXPECT_EQ(cp->value, 42);
    ASSERT_EQ(copy.transform().child_count(), 1);
    EXPECT_EQ(cp->target.get(), &copy.transform().child(0).game_object());  // the copy's own piece
    EXPECT_EQ(cp->raw, &outside.transform());                               // outside the tree: unchanged
    expect_vec(copy.transform().position(), {3, 10, 0});  // local pose kept under the parent

    auto& root_copy = engine.instantiate(piece);  // no parent: the template's world pose
    // The piece sits at its parent's origin, so its world position is the {3, 0, 0} of the Tile.
    expect_vec(root_copy.transform().position(), {3, 0, 0});
}

TEST_F(CoreTest, CopiedComponentsWakeOnlyWhenTheCopyIsActive) {
    struct Counter : ComponentOf<Counter> {
        int* awakes = nullptr;
        void awake() override { ++*awakes; }
    };
    int awakes = 0;
    auto& tmpl = engine.create_object("fx");
    tmpl.set_active(false);
    // The object is already inactive, so the pointer is set before awake can dereference it. The
    // copy carries the same pointer, and as the template stays asleep, the one count below is the
    // copy's.
    tmpl.add_component<Counter>().awakes = &awakes;
    auto& copy = engine.instantiate(tmpl);
    EXPECT_EQ(awakes, 0);
    copy.set_active(true);
    EXPECT_EQ(awakes, 1);
}

TEST_F(CoreTest, ChangeListenersHearOfMovesAboveThemOnceUntilTheyLook) {
    struct Listener : ComponentOf<Listener> {
        int heard = 0;
        void awake() override { listen_transform_changes(); }
        void on_transform_changed() override { ++heard; }
    };
    auto& parent = engine.create_object("parent");
    auto& child = engine.create_object("child", &parent);
    auto& l = child.add_component<Listener>();
    (void)child.transform().position();
    parent.transform().set_local_position({1, 0, 0});
    parent.transform().set_local_position({2, 0, 0});
    // The second move goes unreported because the child hasn't read its transform since the first.
    // Reading the position below makes it ready to be told again, so the third move counts.
    EXPECT_EQ(l.heard, 1);
    expect_vec(child.transform().position(), {2, 0, 0});
    parent.transform().set_local_position({3, 0, 0});
    EXPECT_EQ(l.heard, 2);
}

}  // namespace
}  // namespace platform
