// World boxes of renderers, and the built-in meshes they come from.
#include "render_fixture.h"

namespace platform {
namespace {

using testing::expect_near;
using testing::RenderTest;

TEST(Bounds, ContainsAndIntersectsIncludeTheBoundary) {
    // The two parts are the centre and the half sizes, so this box runs from -1 to 1 on each axis.
    const Bounds unit{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        Bounds other;
        bool intersects;
    };
    // The first box starts at x = 1.5 - 0.5 = 1, exactly on the unit box's face, and the second at
    // 1.1, just past it. The last starts at 1.1 on all three axes.
    const Case cases[] = {
        {{{1.5f, 0, 0}, {0.5f, 0.5f, 0.5f}}, true},   // touching a face
        {{{1.6f, 0, 0}, {0.5f, 0.5f, 0.5f}}, false},  // just apart
        {{{0, 0, 0}, {0.1f, 0.1f, 0.1f}}, true},      // inside
        {{{0, 0, 0}, {5, 5, 5}}, true},               // around
        {{{2, 2, 2}, {0.9f, 0.9f, 0.9f}}, false},     // off the corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unit.intersects(c.other), c.intersects);
        // The answer must not depend on which box asks.
        EXPECT_EQ(c.other.intersects(unit), c.intersects);
    }
    // This point is a corner, on the boundary of all three axes at once.
    EXPECT_TRUE(unit.contains({1, -1, 1}));
    EXPECT_FALSE(unit.contains({1.01f, 0, 0}));

    Bounds b = unit;
    b.encapsulate(Vec3(3, 0, 0));
    // The point has already moved max x to 3. This box spans y from -5 to -3, so it only lowers
    // min y to -5, and the other sides stay.
    b.encapsulate(Bounds{{0, -4, 0}, {1, 1, 1}});
    expect_near(b.min(), {-1, -5, -1});
    expect_near(b.max(), {3, 1, 1});
}

TEST_F(RenderTest, BoundsOfAScaledRotatedParentedBox) {
    auto& parent = engine.create_object("parent");
    parent.transform().set_local_position({10, 0, 0});
    parent.transform().set_local_scale({2, 2, 2});
    // The parent's scale applies to the child's position as well: 10 + 2 × 1 = 12, the centre
    // expected below.
    MeshRenderer& r = cube("box", {1, 0, 0}, &parent);
    r.transform().set_local_scale({1, 1, 3});
    r.transform().set_local_euler_angles({0, 45, 0});

    // world size 2 × 2 × 6 turned 45° about y: half of (2 + 6) / √2 across x and z
    const float d = 4 / std::sqrt(2.0f);
    expect_near(r.bounds().center, {12, 0, 0});
    expect_near(r.bounds().extents, {d, 1, d});
    expect_near(r.bounds().min(), {12 - d, -1, -d});
    expect_near(r.bounds().max(), {12 + d, 1, d});

    // the kept box follows changes of the object and of its parent
    r.transform().set_local_euler_angles({0, 0, 0});
    // Half sizes without rotation: 0.5 × 2 × 1 on x and y, 0.5 × 2 × 3 on z.
    expect_near(r.bounds().extents, {1, 1, 3});
    // Turning the parent swings the child's offset (2, 0, 0) to (0, 0, -2) and lays its long z
    // side along x. Only the parent is touched, so a box refreshed just by the child's own changes
    // would be stale.
    parent.transform().set_local_euler_angles({0, 90, 0});
    expect_near(r.bounds().center, {10, 0, -2});
    expect_near(r.bounds().extents, {3, 1, 1});
    parent.transform().set_position({0, 5, 0});
    expect_near(r.bounds().center, {0, 5, -2});
    // No transform changes here, so the mesh change alone has to refresh the kept box.
    r.set_mesh(Mesh::plane());  // 10 × 0 × 10, scaled by 1 × 1 × 3 and 2 × 2 × 2, then turned
    expect_near(r.bounds().extents, {30, 0, 10});
}

TEST_F(RenderTest, ARendererWithoutMeshHasAnEmptyBoxAtItsObject) {
    auto& o = engine.create_object("empty");
    o.transform().set_position({1, 2, 3});
    auto& r = o.add_component<MeshRenderer>();
    // With no mesh the half sizes are zero and only the position remains, so the box is still
    // valid to ask for.
    EXPECT_EQ(r.bounds(), (Bounds{{1, 2, 3}, {0, 0, 0}}));
}

TEST(Mesh, BuiltInShapesHaveTheirBoundsAndOutwardTriangles) {
    struct Case {
        MeshShape shape;
        Vec3 extents;
    };
    const Case cases[] = {{MeshShape::cube, {0.5f, 0.5f, 0.5f}},
                          {MeshShape::quad, {0.5f, 0.5f, 0}},
                          {MeshShape::plane, {5, 0, 5}},
                          {MeshShape::sphere, {0.5f, 0.5f, 0.5f}}};
    for (const auto& c : cases) {
        auto m = Mesh::builtin(c.shape);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m, Mesh::builtin(c.shape));  // made once, shared
        expect_near(m->bounds().center, {0, 0, 0});
        expect_near(m->bounds().extents, c.extents);
        ASSERT_EQ(m->indices().size() % 3, 0u);
        // A triangle that faces inwards raises neither counter, so the sum falls short of the
        // number of triangles and the check after the loop fails.
        int facing_out = 0, degenerate = 0;
        for (std::size_t i = 0; i < m->indices().size(); i += 3) {
            const Vertex& a = m->vertices().at(m->indices()[i]);
            const Vertex& b = m->vertices().at(m->indices()[i + 1]);
            const Vertex& c2 = m->vertices().at(m->indices()[i + 2]);
            // The direction of this cross product depends on the order of the three indices.
            // Comparing it with the summed vertex normals shows whether the winding and the
            // normals agree.
            const Vec3 n = glm::cross(b.position - a.position, c2.position - a.position);
            // A triangle with no area has no direction to test, so it is counted apart.
            if (glm::length(n) < 1e-7f)
                ++degenerate;  // the sphere's poles
            else if (glm::dot(n, a.normal + b.normal + c2.normal) > 0)
                ++facing_out;
        }
        EXPECT_EQ(facing_out + degenerate, int(m->indices().size() / 3)) << m->name();
    }
    // A custom shape has no built-in geometry to share, so asking for it gives null.
    EXPECT_EQ(Mesh::builtin(MeshShape::custom), nullptr);
}

TEST(Mesh, CustomMeshesTakeTheirBoundsFromTheVertices) {
    // This test has no fixture, so it turns the echo of log lines off itself.
    Log::instance().set_echo_to_stderr(false);
    // The box takes the smallest and largest value of each axis separately: x runs from -1 to 2
    // although those come from different vertices.
    auto m = Mesh::custom("tri", {{{0, 0, 0}}, {{2, 1, 0}}, {{-1, 4, 3}}}, {0, 1, 2});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shape(), MeshShape::custom);
    expect_near(m->bounds().min(), {-1, 0, 0});
    expect_near(m->bounds().max(), {2, 4, 3});
    // Index 1 is out of range for a mesh with one vertex.
    EXPECT_EQ(Mesh::custom("bad", {{{0, 0, 0}}}, {0, 0, 1}), nullptr);
    // Two indices do not make a whole triangle.
    EXPECT_EQ(Mesh::custom("bad", {{{0, 0, 0}}}, {0, 0}), nullptr);
}

}  // namespace
}  // namespace platform
