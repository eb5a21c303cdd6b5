// The registry the window draws from, and what a camera sees of a long level.
#include "render_fixture.h"

#include <algorithm>
#include <set>

namespace platform {
namespace {

using testing::RenderTest;

template <class T>
std::set<T*> as_set(const std::vector<T*>& v) {
    return {v.begin(), v.end()};
}

TEST_F(RenderTest, RegistryFollowsEnableDisableAndDestroy) {
    auto& level = engine.create_object("level");
    MeshRenderer& a = cube("a", {0, 0, 0}, &level);
    MeshRenderer& b = cube("b", {2, 0, 0}, &level);
    auto& cam = engine.create_object("cam", &level).add_component<Camera>();
    auto& fx = engine.create_object("fx", &level).add_component<ParticleSystem>();
    EXPECT_EQ(as_set(render().renderers()), (std::set<MeshRenderer*>{&a, &b}));
    EXPECT_EQ(render().cameras(), (std::vector<Camera*>{&cam}));
    EXPECT_EQ(render().particle_systems(), (std::vector<ParticleSystem*>{&fx}));

    a.set_enabled(false);
    EXPECT_EQ(render().renderers(), (std::vector<MeshRenderer*>{&b}));
    a.set_enabled(true);
    EXPECT_EQ(render().renderers().size(), 2u);

    level.set_active(false);  // everything under an inactive object leaves
    EXPECT_TRUE(render().renderers().empty());
    EXPECT_TRUE(render().cameras().empty());
    EXPECT_TRUE(render().particle_systems().empty());
    std::vector<MeshRenderer*> seen;
    render().query(Bounds{{0, 0, 0}, {100, 100, 100}}, seen);
    EXPECT_TRUE(seen.empty());
    level.set_active(true);
    EXPECT_EQ(render().renderers().size(), 2u);
    EXPECT_EQ(render().cameras().size(), 1u);

    engine.destroy(b);
    engine.destroy(a.game_object());
    engine.step();
    EXPECT_TRUE(render().renderers().empty());
    render().query(Bounds{{0, 0, 0}, {100, 100, 100}}, seen);
    EXPECT_TRUE(seen.empty());
    engine.destroy_immediate(level);
    EXPECT_TRUE(render().cameras().empty());
    EXPECT_TRUE(render().particle_systems().empty());
}

TEST_F(RenderTest, TemplateCopiesRegisterThemselves) {
    auto& tile = engine.create_object("tile");
    cube("piece", {0, 0, 0}, &tile);
    auto& tiles = engine.create_object("tiles");
    std::vector<GameObject*> copies;
    for (int k = 0; k < 5; ++k) {
        GameObject& c = engine.instantiate(tile, &tiles);
        c.transform().set_local_position({float(k) * 10, 0, 0});
        copies.push_back(&c);
    }
    EXPECT_EQ(render().renderers().size(), 6u);
    std::vector<MeshRenderer*> seen;
    render().query(Bounds{{40, 0, 0}, {1, 1, 1}}, seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(&seen[0]->game_object(), &copies[4]->transform().child(0).game_object());

    engine.destroy_immediate(tile);  // the copies do not depend on their template
    EXPECT_EQ(render().renderers().size(), 5u);
    engine.destroy_immediate(tiles);
    EXPECT_TRUE(render().renderers().empty());
}

TEST_F(RenderTest, QueriesSeeMovesAndSkipHiddenRenderers) {
    MeshRenderer& r = cube("r", {0, 0, 0});
    std::vector<MeshRenderer*> seen;
    const Bounds here{{0, 0, 0}, {1, 1, 1}}, there{{50, 0, 0}, {1, 1, 1}};
    render().query(here, seen);
    EXPECT_EQ(seen, (std::vector<MeshRenderer*>{&r}));
    r.transform().set_position({50, 0, 0});
    seen.clear();
    render().query(here, seen);
    EXPECT_TRUE(seen.empty());
    render().query(there, seen);
    EXPECT_EQ(seen, (std::vector<MeshRenderer*>{&r}));
    r.set_visible(false);
    seen.clear();
    render().query(there, seen);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(render().renderers().size(), 1u);  // hidden, still live
}

// A level of 10,000 tiles along a path that turns every few tiles, with a camera following the
// player: the grid's answer must be exactly the renderers that pass the camera's test.
class LongLevel : public RenderTest {
protected:
    static constexpr int kTiles = 10000;

    LongLevel() {
        Engine::AwakeBatch batch(engine);
        auto& path = engine.create_object("path");
        Vec3 at{0, -2, 0};
        bool along_x = true;
        int run = 0, run_length = 5;
        for (int k = 0; k < kTiles; ++k) {
            MeshRenderer& t = cube("tile", at, &path);
            t.transform().set_local_scale({1.8f, 1, 1.8f});
            tiles.push_back(&t);
            points.push_back(at);
            if (++run == run_length) {
                along_x = !along_x;
                run = 0;
                run_length = 3 + (k * 5) % 7;
            }
            at += along_x ? Vec3(1, 0, 0) : Vec3(0, 0, 1);
        }
        auto& sea = engine.create_object("sea");
        sea.transform().set_position({3500, -6, 3500});
        sea.transform().set_local_scale({1000, 1, 1000});  // far wider than the grid's columns
        auto& water = sea.add_component<MeshRenderer>();
        water.set_mesh(Mesh::plane());
        all.push_back(&water);
        all.insert(all.end(), tiles.begin(), tiles.end());
        cam = &engine.create_object("cam").add_component<Camera>();
        cam->far_clip = 60;
    }

    // above and behind the player, looking down at the path ahead
    void follow(int k) {
        const Vec3 p = points[std::size_t(k)];
        cam->transform().set_position(p + Vec3(-6, 12, -6));
        cam->transform().set_euler_angles({45, 45, 0});
    }

    std::set<MeshRenderer*> brute_force() const {
        const Frustum f = cam->frustum();
        std::set<MeshRenderer*> out;
        for (MeshRenderer* r : all)
            if (r->visible() && f.intersects(r->bounds())) out.insert(r);
        return out;
    }

    std::set<MeshRenderer*> visible() {
        std::vector<MeshRenderer*> out;
        render().query(*cam, out);
        std::set<MeshRenderer*> s(out.begin(), out.end());
        EXPECT_EQ(s.size(), out.size()) << "a renderer was reported twice";
        return s;
    }

    std::vector<MeshRenderer*> tiles, all;
    std::vector<Vec3> points;
    Camera* cam = nullptr;
};

TEST_F(LongLevel, VisibilityQueryReturnsExactlyTheRenderersInView) {
    for (int k : {0, 1234, 5000, 9990}) {
        follow(k);
        const auto want = brute_force();
        const auto got = visible();
        EXPECT_EQ(got, want) << "at tile " << k;
        // the tiles just ahead are there, the far ones are not
        EXPECT_TRUE(got.count(tiles[std::size_t(k)]));
        EXPECT_TRUE(got.count(all[0]));  // the sea lies under the whole level
        EXPECT_LT(got.size(), 400u);
        if (k + 300 < kTiles) {
            EXPECT_FALSE(got.count(tiles[std::size_t(k + 300)]));
        }
    }
}

TEST_F(LongLevel, MovedTilesAndAFarCameraStayExact) {
    follow(3000);
    (void)visible();
    // tiles fall away ahead of the player and one slides in from the side
    for (int k = 3003; k < 3010; ++k) tiles[std::size_t(k)]->transform().translate({0, -300, 0});
    tiles[3012]->transform().translate({-2, 0, 0});
    tiles[3013]->set_visible(false);
    EXPECT_EQ(visible(), brute_force());
    EXPECT_FALSE(visible().count(tiles[3005]));

    // a far clip plane that covers the whole level: the grid walks its occupied columns instead
    cam->far_clip = 20000;
    cam->transform().set_euler_angles({30, 45, 0});
    const auto got = visible();
    EXPECT_EQ(got, brute_force());
    EXPECT_GT(got.size(), 1000u);
}

}  // namespace
}  // namespace platform
