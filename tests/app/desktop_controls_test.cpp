// The keyboard on the desktop: Space taps like a pointer on the tap area, Esc pauses and resumes.
#include "app/desktop_controls.h"

#include "scenario_fixture.h"

namespace {

using platform::Key;
using platform::Vec3;
using scenario::plain;
using scenario::ScenarioTest;

class DesktopControlsScenario : public ScenarioTest {
protected:
    // As the window mode does it: on a persistent object, before the first scene opens.
    DesktopControlsScenario() {
        auto& holder = engine.create_object("DesktopControls");
        engine.dont_destroy_on_load(holder);
        holder.add_component<app::DesktopControls>();
    }

    void press_key(Key k) {
        auto& input = engine.system<platform::Input>();
        input.inject_key_down(k);
        input.inject_key_up(k);
        engine.step();
    }
    void space() { press_key(Key::space); }
    void esc() { press_key(Key::escape); }

    // `act` on the frame at which the object is nearest to `offset` tiles past tile k's centre.
    bool act_at_tile(int k, float offset, const std::function<void()>& act) {
        const float step = static_cast<float>(1 / fps) / (2 * level()._timeStep);
        const auto due = [&] { return app::autoplay::nearest_now(along(), step, centre(k) + offset); };
        if (!wait_until(due)) return false;
        act();
        return true;
    }

    struct Run {
        Vec3 after_start;  // 20 frames after the starting tap
        Vec3 after_turn;   // 25 frames after the turning tap
        bool side;
        float heading;
    };
    // The run from its start: the starting tap, a late turn on tile 5, then 25 frames.
    Run play(const std::function<void()>& act) {
        Run r{};
        EXPECT_TRUE(wait_ready());
        act();
        engine.run_frames(20);
        r.after_start = user();
        EXPECT_TRUE(act_at_tile(5, 0.3f, act));
        engine.run_frames(25);
        r.after_turn = user();
        r.side = level()._side;
        r.heading = level()._userTrans->local_euler_angles().y;
        return r;
    }
};

TEST_F(DesktopControlsScenario, SpaceTurnsTheObjectAsATapOnTheTapAreaDoes) {
    // tile 5 turns the path from +x to +z
    write_card_level(0, "!....!" + plain(30));
    open_menu();

    // in the menu there is no tap area: Space starts nothing
    space();
    engine.run_frames(30);
    EXPECT_TRUE(shown(panel().menuPanel));
    EXPECT_FALSE(shown(panel().gamePanel));
    EXPECT_FALSE(core_panel::_iRun);
    EXPECT_FALSE(level().game_object().active_self());

    click("Canvas/menuPanel/playBtn");
    const Run tapped = play([&] { tap(); });
    EXPECT_FALSE(tapped.side);  // turned: travelling along +z
    EXPECT_GT(tapped.after_turn.z, 1.0f);
    panel().replayGame();
    const Run keyed = play([&] { space(); });
    EXPECT_TRUE(core_panel::_iRun);
    EXPECT_TRUE(song().is_playing());
    EXPECT_EQ(keyed.side, tapped.side);
    EXPECT_NEAR(keyed.heading, tapped.heading, 1e-3);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(keyed.after_start[axis], tapped.after_start[axis], 1e-4) << axis;
        EXPECT_NEAR(keyed.after_turn[axis], tapped.after_turn[axis], 1e-4) << axis;
    }
}

TEST_F(DesktopControlsScenario, EscPausesARunAndResumesIt) {
    write_card_level(0, "!" + plain(80));
    open_menu();
    esc();  // nothing to pause in the menu
    EXPECT_FALSE(shown(panel().pausePanel));
    EXPECT_TRUE(shown(panel().menuPanel));

    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    space();
    ASSERT_TRUE(wait_until_tile(6));

    esc();
    EXPECT_TRUE(shown(panel().pausePanel));
    EXPECT_FALSE(shown(panel().pauseBtn->game_object()));
    EXPECT_TRUE(level()._pause);
    EXPECT_FALSE(song().is_playing());
    const Vec3 at = user();
    const int sample = level()._samplesPlay;
    EXPECT_GT(sample, 0);
    // Space does not tap through the pause panel
    space();
    engine.run_frames(60);
    EXPECT_EQ(user().x, at.x);
    EXPECT_FALSE(song().is_playing());
    EXPECT_TRUE(shown(panel().pausePanel));

    // Esc again: as the Resume button, the next tap goes on from the same place and sample
    esc();
    EXPECT_FALSE(shown(panel().pausePanel));
    EXPECT_TRUE(shown(panel().pauseBtn->game_object()));
    engine.run_frames(10);
    EXPECT_EQ(user().x, at.x);
    space();
    EXPECT_TRUE(song().is_playing());
    EXPECT_NEAR(song().time_samples(), sample, 8000 / 60 + 1);  // one frame of song since
    EXPECT_NEAR(user().x, at.x + 0.1f, 1e-4);                   // one frame of travel since
    ASSERT_TRUE(wait_until_tile(10));
    EXPECT_TRUE(standing());
}

}  // namespace
