// The small views where the level scene has them: the jump preview's arc over a jump tile's gap,
// the camera's shake and the vibration on a fall, the press effect on the scene's buttons, the
// screen kept awake while a level is played, and the frame-rate display's switch.
#include "app/small_views.h"
#include "frontend/views/button_event_control.h"
#include "frontend/views/camera_rotator.h"
#include "frontend/views/spline_move.h"
#include "platform/base/settings.h"
#include "platform/ui/button.h"
#include "scenario_fixture.h"

namespace {

using platform::Vec3;
using scenario::plain;
using scenario::ScenarioTest;

class ViewsScenario : public ScenarioTest {
protected:
    SplineMove& arc() { return *level()._jumpArc; }
    bool arc_shown() {
        return !arc().spheres.empty() && arc().spheres.front()->transform().position().x > SplineMove::far_away;
    }
};

// The jump tile 8 and its gap on tile 9; the object lands on tile 10.
constexpr const char* jump_map =
    "!......."
    "J............";

TEST_F(ViewsScenario, AJumpTileShowsItsArcUntilTheObjectHasLanded) {
    write_card_level(0, jump_map);
    open_menu();
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    tap();
    ASSERT_TRUE(wait_until_tile(3));
    EXPECT_FALSE(arc_shown());
    ASSERT_TRUE(wait_until_tile(4));  // the jump comes into view
    engine.run_frames(2);
    ASSERT_TRUE(arc_shown());
    ASSERT_EQ(arc().spheres.size(), static_cast<std::size_t>(app::jump_arc_copies));
    // from where the object stands on tile 8 to where it lands on tile 10, up in between
    const Vec3 first = arc().spheres.front()->transform().position();
    const Vec3 middle = arc().spheres[10]->transform().position();
    EXPECT_NEAR(first.x, 8, 1e-3);
    EXPECT_NEAR(first.y, -1, 1e-3);
    EXPECT_NEAR(middle.x, 9, 1e-3);
    EXPECT_NEAR(middle.y, -0.5f, 1e-3);  // as high as the jump goes
    EXPECT_NEAR(arc().curve.c.x, 10, 1e-3);
    ASSERT_TRUE(tap_at_tile(8));
    ASSERT_TRUE(wait_until_tile(11));
    EXPECT_FALSE(arc_shown());
    EXPECT_TRUE(level().hasExtraLife);  // jumped, never fell
}

class FallShake : public ViewsScenario, public ::testing::WithParamInterface<bool> {};

TEST_P(FallShake, AFallShakesTheCameraAndVibratesTheDeviceWhenVibrationIsOn) {
    const bool vibration = GetParam();
    write_card_level(0, "!" + plain(30));
    open_menu();
    core_panel::_setVibrate = vibration;  // the player's switch
    auto& shake = *object("Camera").get_component<CameraRotator>();
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    tap();
    ASSERT_TRUE(wait_until_tile(6));
    const std::size_t vibrations = engine.device().vibration_count();
    EXPECT_FALSE(shake.enable);
    tap();  // off the straight path
    const std::size_t after_tap = engine.device().vibration_count();
    ASSERT_TRUE(wait_until([&] { return shake.enable; }, 5));
    EXPECT_EQ(engine.device().vibration_count(), after_tap + (vibration ? 1 : 0));
    EXPECT_EQ(after_tap, vibrations + (vibration ? 1 : 0));  // the tap's own
    float widest = 0;
    ASSERT_TRUE(wait_until(
        [&] {
            const float r = shake.roll() > 180 ? 360 - shake.roll() : shake.roll();
            widest = std::max(widest, r);
            return !shake.enable;
        },
        2));
    EXPECT_GT(widest, 1);
}

INSTANTIATE_TEST_SUITE_P(Vibration, FallShake, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(ViewsScenario, EveryButtonOfTheSceneShrinksWhilePressed) {
    write_card_level(0, "!" + plain(30));
    open_menu();
    std::vector<platform::GameObject*> open{&object("Canvas")};
    int buttons = 0;
    while (!open.empty()) {
        auto* o = open.back();
        open.pop_back();
        if (o->get_component<platform::Button>()) {
            ++buttons;
            EXPECT_TRUE(o->get_component<ButtonEventControl>()) << o->name();
        }
        for (const auto& c : o->children()) open.push_back(c.get());
    }
    EXPECT_GT(buttons, 20);

    auto& play = object("Canvas/menuPanel/playBtn");
    const Vec3 scale = play.transform().local_scale();
    auto& input = engine.system<platform::Input>();
    const auto at = centre_of(play);
    input.inject_pointer_down(at.x, at.y);
    engine.step();
    EXPECT_LT(play.transform().local_scale().x, scale.x);
    input.inject_pointer_up(at.x, at.y);
    engine.step();
    EXPECT_EQ(play.transform().local_scale(), scale);
    EXPECT_TRUE(wait_ready());  // and it still started the level
}

TEST_F(ViewsScenario, TheScreenStaysAwakeWhileALevelIsPlayed) {
    write_card_level(0, "!" + plain(30));
    open_menu();
    EXPECT_EQ(engine.device().sleep_timeout(), platform::SleepTimeout::system_setting);
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(engine.device().sleep_timeout(), platform::SleepTimeout::never_sleep);
    panel().homeBtn();
    engine.run_frames(5);
    EXPECT_EQ(engine.device().sleep_timeout(), platform::SleepTimeout::system_setting);
}

TEST_F(ViewsScenario, TheFrameRateDisplayIsShownBehindItsSwitch) {
    platform::settings::set(app::show_fps_setting, "1");
    write_card_level(0, "!" + plain(30));
    open_menu();
    platform::settings::unset(app::show_fps_setting);
    EXPECT_TRUE(app::fps_counter_shown(engine));
    EXPECT_FALSE(app::toggle_fps_counter(engine));  // F4
    engine.step();
    EXPECT_FALSE(app::fps_counter_shown(engine));
    EXPECT_TRUE(app::toggle_fps_counter(engine));
    EXPECT_TRUE(app::fps_counter_shown(engine));
}

}  // namespace
