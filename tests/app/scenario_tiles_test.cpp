// What the tiles do when the player taps on them, or before the object reaches them: a late or
// early turn, a jump over the tile that falls away, a slide of displaced tiles, an assembling tile.
#include "platform/physics/rigidbody.h"
#include "scenario_fixture.h"

namespace {

using platform::Vec3;
using scenario::plain;
using scenario::ScenarioTest;

class TileScenario : public ScenarioTest {
protected:
    platform::GameObject& tile_object(int k) {
        return *level()._groundEffects.at(static_cast<std::size_t>(k));
    }
    platform::GameObject& piece(int k) { return *tile_object(k).children().front(); }
    // Plays the card's level from the start: prepared, the starting tap given.
    void start_run() {
        ASSERT_TRUE(wait_ready());
        tap();
        ASSERT_FALSE(level()._FirstClick);
    }
    // The jump map's tile 9 is let go when the object enters tile 4 and is gone before tile 7.
    void expect_gap_opens() {
        auto* body = piece(9).get_component<platform::Rigidbody>();
        ASSERT_TRUE(wait_until_tile(3));
        EXPECT_TRUE(body->is_kinematic());
        ASSERT_TRUE(wait_until_tile(4));
        engine.step();
        EXPECT_FALSE(body->is_kinematic());
        EXPECT_TRUE(body->use_gravity());
        ASSERT_TRUE(wait_until_tile(7));
        EXPECT_LT(piece(9).transform().position().y, -3);  // fallen away: the gap
        EXPECT_GT(piece(8).transform().position().y, -2.01f);
        EXPECT_GT(piece(10).transform().position().y, -2.01f);
    }
};

TEST_F(TileScenario, ATurnActsWhereTheObjectIsAtTheTap) {
    // tile 5 turns the path from +x to +z
    write_card_level(0, "!....!" + plain(20));
    open_menu();
    click("Canvas/menuPanel/playBtn");
    for (const float offset : {0.3f, -0.3f}) {
        SCOPED_TRACE(offset);
        start_run();
        ASSERT_TRUE(tap_at_tile(5, offset));
        EXPECT_FALSE(level()._side);  // travelling along +z now
        ASSERT_TRUE(wait_until_tile(9));
        EXPECT_NEAR(user().x, 5 + offset, 1e-4);  // off the centre line by the tap's lateness
        EXPECT_GT(user().z, 3.4f);
        EXPECT_NEAR(level()._userTrans->local_euler_angles().y, 270, 1e-3);
        EXPECT_TRUE(standing());
        EXPECT_TRUE(level()._inGame);
        panel().replayGame();
    }
}

// The jump tile 8 and its gap on tile 9, released when the object enters tile 4.
constexpr const char* jump_map =
    "!......."
    "J............";

TEST_F(TileScenario, ATapOnAJumpTileClearsTheTileThatFellAway) {
    write_card_level(0, jump_map);
    open_menu();
    click("Canvas/menuPanel/playBtn");
    start_run();
    ASSERT_NO_FATAL_FAILURE(expect_gap_opens());
    ASSERT_TRUE(tap_at_tile(8));
    float highest = -10;
    ASSERT_TRUE(wait_until([&] {
        highest = std::max(highest, user().y);
        return user().x >= 9;
    }));
    EXPECT_NEAR(highest, -0.5f, 0.05f);  // half a unit up over the gap
    ASSERT_TRUE(wait_until_tile(13));
    EXPECT_TRUE(standing());
    EXPECT_TRUE(level()._inGame);
    EXPECT_TRUE(level().hasExtraLife);  // never fell
}

TEST_F(TileScenario, WithoutATapTheObjectFallsIntoTheGap) {
    write_card_level(0, jump_map);
    open_menu();
    click("Canvas/menuPanel/playBtn");
    start_run();
    ASSERT_NO_FATAL_FAILURE(expect_gap_opens());
    ASSERT_TRUE(wait_until([&] { return user().y < -1.01f || tile() > 12; }));
    EXPECT_GT(user().x, 8.4f);  // it starts to drop over the gap, not before it
    EXPECT_LT(user().x, 10.0f);
    ASSERT_TRUE(wait_until([&] { return user().y < -1.5f || user().y > -0.99f; }));
    EXPECT_LT(user().y, -1.5f);  // on down past the next tile's top: it does not climb back up
    ASSERT_TRUE(wait_until([&] { return !level().hasExtraLife; }));  // the fall was noticed: a respawn
}

TEST_F(TileScenario, ATapOnASlideTileBringsTheTwoDisplacedTilesInBeforeTheObject) {
    // the slide tile 7; tiles 8 and 9 lie off to the side of their places
    write_card_level(0,
                     "!......"
                     "S" +
                         plain(12));
    open_menu();
    click("Canvas/menuPanel/playBtn");
    start_run();
    const Vec3 place8(8, -2, 0), place9(9, -2, 0);
    EXPECT_GT(glm::distance(tile_object(8).transform().local_position(), place8), 1.9f);
    EXPECT_GT(glm::distance(tile_object(9).transform().local_position(), place9), 1.9f);
    ASSERT_TRUE(tap_at_tile(7));
    EXPECT_TRUE(level()._side);  // a slide does not turn
    ASSERT_TRUE(wait_until([&] { return user().x >= 8 - 1e-4f; }));
    EXPECT_LT(glm::distance(tile_object(8).transform().local_position(), place8), 1e-4f);
    ASSERT_TRUE(wait_until([&] { return user().x >= 9 - 1e-4f; }));
    EXPECT_LT(glm::distance(tile_object(9).transform().local_position(), place9), 1e-4f);
    ASSERT_TRUE(wait_until_tile(13));
    EXPECT_TRUE(standing());
    EXPECT_TRUE(level()._inGame);
}

TEST_F(TileScenario, AnAssemblingTileIsInPlaceBeforeTheObjectArrives) {
    // the assembling tile 7, looked at four tiles ahead, when the object enters tile 3
    write_card_level(0,
                     "!......"
                     "M" +
                         plain(12));
    open_menu();
    click("Canvas/menuPanel/playBtn");
    start_run();
    const platform::Quat assembled = platform::quat_from_euler(Vec3(-90, 0, 0));
    const auto turned_by = [&] {
        return 1 - std::fabs(glm::dot(piece(7).transform().local_rotation(), assembled));
    };
    ASSERT_TRUE(wait_until_tile(2));
    const platform::Quat scattered = piece(7).transform().local_rotation();
    EXPECT_GT(turned_by(), 1e-2);
    ASSERT_TRUE(wait_until_tile(3));
    engine.run_frames(2);
    EXPECT_GT(1 - std::fabs(glm::dot(piece(7).transform().local_rotation(), scattered)), 1e-6);  // on its way
    ASSERT_TRUE(wait_until([&] { return user().x >= 6.5f; }));  // about to enter it
    EXPECT_LT(turned_by(), 1e-6);
    EXPECT_LT(glm::distance(tile_object(7).transform().local_position(), Vec3(7, -2, 0)), 1e-4f);
    ASSERT_TRUE(wait_until_tile(12));
    EXPECT_TRUE(standing());
}

}  // namespace
