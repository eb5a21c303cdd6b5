// The in-game panel driving the level scene: choosing a card, the end-of-run panel and its title,
// pause, resume, replay and home, focus loss, volume, the menu animation, the reward button and the
// vibration switch with its stored setting.
#include "game/core_panel.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "platform/prefs/preference_store.h"
#include "sdk/events/core_fixture.h"

namespace {

using panel_testing::PanelTest;
using platform::Vec3;

// Forty plain tiles follow the first. At 0.125 s a tile that is five seconds of path without a
// turn, so a turning tap leads the object off it.
const std::string straight = "!" + std::string(40, '.');  // tile k at (k, -2, 0)

// Adds the one run that several tests start from: a run that ends in a fall with the end panel
// open.
class CorePanelTest : public PanelTest {
protected:
    // Chooses card 3, taps off the path on tile 3 and waits for the end of the run (no extra life).
    void run_and_fall() {
        // The track and map are written before the card is chosen, because choosing starts the
        // preparation that reads them. The helper has to stay void, since ASSERT_TRUE leaves the
        // enclosing function without a value.
        write_level(straight);
        ASSERT_TRUE(choose(3));
        // Cleared after choose(), not before, because choosing a card from the menu gives the
        // extra life back. With it gone, the fall leads to the end panel.
        level->hasExtraLife = false;
        panel->_click();  // the panel's tap button: the starting tap
        ASSERT_TRUE(run_until_tile_centre(3));
        // The first tap only started the travel. This one turns the object at x = 3, where the
        // path goes on along x, so it leaves the tiles and falls.
        panel->_click();  // a turn on a straight stretch
        ASSERT_TRUE(engine.run_until([&] { return active(panel->_winnerPanel); }, 300));
    }
};

// The fixture puts one controller on card 0 and another on card 3. Both are watched, so that a
// choice which started the wrong one, or both, would show.
TEST_F(CorePanelTest, ChoosingCardThreePlaysTheControllerAtThree) {
    write_level(straight);
    EXPECT_EQ(panel->_currentLvl.get(), other_level) << "card 0 until a card is chosen";
    preview->play();
    ASSERT_TRUE(preview->is_playing());

    panel->_whatLevel(3);
    EXPECT_FALSE(preview->is_playing()) << "the card's preview stops";
    EXPECT_EQ(panel->_currentLvl.get(), level);
    EXPECT_TRUE(level_object->active_self());
    EXPECT_FALSE(other_object->active_self());
    EXPECT_FALSE(active(panel->menuPanel));
    EXPECT_TRUE(active(panel->gamePanel));
    EXPECT_TRUE(core_panel::_setLevel);
    EXPECT_EQ(events(), std::vector<std::string>{"LogStartScene_Winter"});

    // Choosing only begins the preparation, which takes several frames. Taps count once _inGame is
    // set, so the test waits before pressing.
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 120));
    EXPECT_EQ(panel->_press->_cLevel.get(), level) << "the tap area now feeds this level";
    press_tap_area();
    EXPECT_TRUE(level->_player->is_playing());
    EXPECT_TRUE(core_panel::_iRun);
    // Eight tiles are about a second of song, enough for a progress above 0. The run is still
    // going, so the best result is seen to be stored during play and not just at its end, under
    // the key of the level being played.
    ASSERT_TRUE(run_until_tile(8));
    auto& prefs = engine.prefs();
    EXPECT_TRUE(prefs.has_key("best_winter"));
    EXPECT_GT(prefs.get_int("best_winter"), 0);
    EXPECT_FALSE(prefs.has_key("best_summer"));
    EXPECT_FALSE(prefs.has_key("best_spring"));
}

// Both refused choices must leave the current level, the menu and the tap flag as they were and
// send no start event. Each logs one error, hence two at the end.
TEST_F(CorePanelTest, ACardWithoutAControllerStartsNothing) {
    write_level(straight);
    panel->_whatLevel(5);
    panel->_whatLevel(19);
    EXPECT_EQ(panel->_currentLvl.get(), other_level);
    EXPECT_TRUE(active(panel->menuPanel));
    EXPECT_FALSE(core_panel::_setLevel);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(errors().size(), 2u);
}

TEST_F(CorePanelTest, AWonRunOpensTheEndPanelWithTheVictoryTitle) {
    // The E is tile 13, reached after 13 * 0.125 s, about 1.6 s or 98 frames. That is well inside
    // the 600 allowed for the end panel to open.
    write_level("!" + std::string(12, '.') + "E");
    // Switched on before the run so that both vibrations are counted, the one at the starting tap
    // and the one at the end.
    core_panel::_setVibrate = true;
    ASSERT_TRUE(choose(3));
    press_tap_area();
    ASSERT_TRUE(engine.run_until([&] { return active(panel->_winnerPanel); }, 600));
    EXPECT_EQ(level->_progressInt, 100);
    EXPECT_EQ(title->text(), "Victory!");
    for (auto& t : alert->scoreTexts) EXPECT_EQ(t->text(), "100%");
    EXPECT_FALSE(display->active_self()) << "the progress display is hidden";
    EXPECT_FALSE(pause_button_shown()) << "the panel covers it; it comes back with the next run";
    EXPECT_FALSE(core_panel::_iRun);
    EXPECT_EQ(carousel->changeLevel, 1) << "the chosen card refreshes its best result";
    EXPECT_EQ(engine.device().vibration_count(), 2u) << "the starting tap and the end of the run";
    EXPECT_EQ(engine.prefs().get_int("best_winter"), 100);
}

TEST_F(CorePanelTest, TheTitleDependsOnReachingAHundredPercent) {
    write_level(straight);
    ASSERT_TRUE(choose(3));
    struct Case {
        int progress;
        const char* title;
    };
    // 99 and 100 sit on either side of the limit. The 0 after 100 shows that the title is written
    // afresh at each opening, with no victory left over from the one before.
    for (const Case c : {Case{99, "Progress hunting"}, {100, "Victory!"}, {0, "Progress hunting"}}) {
        level->_progressInt = c.progress;
        panel->_endGame();
        EXPECT_EQ(title->text(), c.title) << c.progress;
        for (auto& t : alert->scoreTexts) EXPECT_EQ(t->text(), std::to_string(c.progress) + "%");
        EXPECT_TRUE(active(panel->_winnerPanel));
    }
    // One refresh for each of the three _endGame() calls.
    EXPECT_EQ(carousel->changeLevel, 3);
    EXPECT_EQ(engine.device().vibration_count(), 0u) << "vibration is off";
}

// Two seconds at 20 degrees a second make 40. A second turning started on top of the first would
// give about 80, far outside the tolerance of 2 degrees.
TEST_F(CorePanelTest, TheEndPanelPictureTurnsTwentyDegreesASecondHoweverOftenItOpens) {
    write_level(straight);
    ASSERT_TRUE(choose(3));
    panel->_endGame();
    engine.run_seconds(0.5);
    panel->_endGame();  // opening it again restarts the turning, it does not add a second one
    // Read after the second opening, so the half second already turned does not count. The angle
    // ends near 50 degrees, well short of 360, so a plain difference is enough.
    const float before = rotate_image->transform().local_euler_angles().z;
    engine.run_seconds(2.0);
    const float turned = rotate_image->transform().local_euler_angles().z - before;
    EXPECT_NEAR(turned, 40.0f, 2.0f);
}

TEST_F(CorePanelTest, PauseByFocusLossThenResumeGoesOnFromWhereItStopped) {
    write_level(straight);
    ASSERT_TRUE(choose(3));
    press_tap_area();
    engine.run_frames(30);
    // Losing the focus has the effect of the pause button: the level stops, the pause panel opens
    // and the button is hidden.
    engine.set_application_focus(false);
    EXPECT_TRUE(level->_pause);
    EXPECT_TRUE(active(panel->pausePanel));
    EXPECT_FALSE(pause_button_shown());
    const Vec3 at = user_pos();
    engine.set_application_focus(true);  // regaining the focus changes nothing
    engine.run_frames(30);
    EXPECT_TRUE(level->_pause);
    EXPECT_NEAR(user_pos().x, at.x, 1e-5);

    // Resuming lifts the pause but also sets _FirstClick again, so the next tap starts the travel.
    // Without that flag the tap would count as a turn, and x would not grow by two tiles below.
    panel->resumeGame();
    EXPECT_FALSE(level->_pause);
    EXPECT_TRUE(level->_FirstClick);
    EXPECT_FALSE(active(panel->pausePanel));
    EXPECT_TRUE(pause_button_shown());
    engine.run_frames(10);
    EXPECT_NEAR(user_pos().x, at.x, 1e-5) << "standing until the next tap";
    press_tap_area();
    engine.run_frames(15);  // two tiles
    EXPECT_NEAR(user_pos().x, at.x + 2, 0.05);
}

TEST_F(CorePanelTest, FocusLossDuringTheEndPanelDoesNothing) {
    run_and_fall();
    EXPECT_EQ(title->text(), "Progress hunting");
    // Where exactly the fall ends the run is not fixed here, so the expected text and event are
    // built from the level's own progress.
    EXPECT_EQ(alert->scoreTexts[0]->text(), std::to_string(level->_progressInt) + "%");
    EXPECT_EQ(events().back(),
              "LogDeadOnLevel(progress:" + std::to_string(level->_progressInt) + ";_Winter)");
    // The run is already over, so the focus loss must not lay the pause panel over the end panel
    // or mark the level as paused.
    engine.set_application_focus(false);
    EXPECT_FALSE(active(panel->pausePanel));
    EXPECT_FALSE(level->_pause);
    EXPECT_TRUE(active(panel->_winnerPanel));
}

TEST_F(CorePanelTest, PauseIsRefusedWhileBothEndPanelsAreOpen) {
    write_level(straight);
    ASSERT_TRUE(choose(3));
    // The panels are opened by hand to test the condition on its own. With both active
    // setPause(true) is refused; with _winnerPanel alone it goes through.
    panel->_winnerPanel->set_active(true);
    panel->_winnerPanel_andShare->set_active(true);
    panel->setPause(true);
    EXPECT_FALSE(level->_pause);
    EXPECT_FALSE(active(panel->pausePanel));
    panel->_winnerPanel_andShare->set_active(false);
    panel->setPause(true);
    EXPECT_TRUE(level->_pause);
}

TEST_F(CorePanelTest, ReplayPreparesTheLevelAgainFromTheStart) {
    run_and_fall();
    // A checkpoint passed in the run is not where a replay begins.
    level->_stateCP._isGoToCheckPoint = true;
    // Three tiles away from the start, so a replay that still used the checkpoint would leave the
    // object at x = 3 instead of 0.
    level->_stateCP._checkPoint_position = Vec3(3, -1, 0);
    panel->replayGame();
    EXPECT_FALSE(active(panel->_winnerPanel));
    EXPECT_FALSE(active(panel->pausePanel));
    EXPECT_TRUE(pause_button_shown());
    EXPECT_FALSE(level->_stateCP._isGoToCheckPoint);
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 120));
    EXPECT_EQ(user_pos(), Vec3(0, -1, 0));
    EXPECT_TRUE(level->_FirstClick);
    EXPECT_TRUE(display->active_self());
    EXPECT_FALSE(level->hasExtraLife) << "a replay does not give the extra life back";
    press_tap_area();
    engine.run_frames(15);  // two tiles
    EXPECT_NEAR(user_pos().x, 2, 0.05);
}

// A share to Facebook puts the level away until the host answers; a replay pressed before that
// plays the level all the same, instead of a game panel over a level that never moves.
TEST_F(CorePanelTest, ReplayOfALevelPutAwayPlaysIt) {
    run_and_fall();
    level_object->set_active(false);
    panel->replayGame();
    EXPECT_TRUE(level_object->active_self());
    // The fallen run's starting tap had cleared _FirstClick. Waiting for it together with _inGame
    // makes sure that the new preparation is done and that the press below starts the travel
    // instead of turning.
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame && level->_FirstClick; }, 120));
    press_tap_area();
    engine.run_frames(15);  // two tiles
    EXPECT_NEAR(user_pos().x, 2, 0.05);
}

TEST_F(CorePanelTest, HomeDuringAPauseDeactivatesTheLevelAndChoosingAgainPreparesItAnew) {
    write_level(straight);
    ASSERT_TRUE(choose(3));
    press_tap_area();
    engine.run_frames(40);
    panel->setPause(true);
    panel->homeBtn();
    EXPECT_FALSE(level_object->active_self());
    EXPECT_FALSE(active(panel->pausePanel));
    EXPECT_FALSE(active(panel->gamePanel));
    EXPECT_FALSE(active(panel->_winnerPanel));
    EXPECT_TRUE(active(panel->menuPanel));
    EXPECT_TRUE(pause_button_shown());
    EXPECT_EQ(canvas_carousel->lostCard, 1) << "the carousel re-centres on the chosen card";
    // Half a second of frames shows that nothing still running from the paused level switches it
    // on again.
    engine.run_frames(30);
    EXPECT_FALSE(level_object->active_self());

    // Set to false so that the true expected after choosing can only come from the choice itself.
    level->hasExtraLife = false;
    panel->_whatLevel(3);
    EXPECT_TRUE(level_object->active_self());
    EXPECT_TRUE(level->hasExtraLife) << "choosing from the menu gives the extra life again";
    // The level is active at once but not yet in play, so the object's position is checked only
    // after the wait below.
    EXPECT_FALSE(level->_inGame) << "preparing";
    ASSERT_TRUE(engine.run_until([&] { return level->_inGame; }, 120));
    EXPECT_EQ(user_pos(), Vec3(0, -1, 0));
    EXPECT_TRUE(level->_FirstClick);
    // The pause under which the level was left must not carry over, or the new run would stand
    // still after its starting tap.
    EXPECT_FALSE(level->_pause);
    EXPECT_EQ(events(), (std::vector<std::string>{"LogStartScene_Winter", "LogStartScene_Winter"}));
    press_tap_area();
    engine.run_frames(15);  // two tiles
    EXPECT_NEAR(user_pos().x, 2, 0.05);
}

TEST_F(CorePanelTest, VolumeFromEitherSliderReachesTheOtherTheMenuMusicAndTheLevel) {
    EXPECT_FLOAT_EQ(slider_settings->value(), 0.5f);
    EXPECT_FLOAT_EQ(slider_pause->value(), 0.5f);
    write_level(straight);
    ASSERT_TRUE(choose(3));
    slider_settings->set_value(0.3f);
    // The argument says which slider is read: true for the settings one, false for the one on the
    // pause panel. The other slider, the menu music and the level's player then take that value.
    panel->_setVolume(true);
    EXPECT_FLOAT_EQ(core_panel::_MainVolume, 0.3f);
    EXPECT_FLOAT_EQ(slider_pause->value(), 0.3f);
    EXPECT_FLOAT_EQ(menu_music->volume(), 0.3f);
    EXPECT_FLOAT_EQ(level->_player->volume(), 0.3f);
    slider_pause->set_value(0.8f);
    panel->_setVolume(false);
    EXPECT_FLOAT_EQ(slider_settings->value(), 0.8f);
    EXPECT_FLOAT_EQ(level->_player->volume(), 0.8f);
}

TEST_F(CorePanelTest, TheMenuTakesThePausedRunsPlaceAndGrowsToFullWidth) {
    write_level(straight);
    ASSERT_TRUE(choose(3));
    press_tap_area();
    panel->setPause(true);
    panel->openPanelMenu();
    EXPECT_FALSE(core_panel::_setLevel) << "taps stop reaching the level at once";
    EXPECT_EQ(events().back(), "LogOpenMenu");
    // as home: the level put away, the menu on the chosen card
    EXPECT_FALSE(level->game_object().active_self());
    EXPECT_FALSE(active(panel->pausePanel));
    EXPECT_FALSE(active(panel->gamePanel));
    EXPECT_TRUE(active(panel->menuPanel));
    EXPECT_EQ(canvas_carousel->lostCard, 1);
    // The width starts at 0.05 and gains 0.05 a frame: 0.05 + 9 * 0.05 = 0.5 after nine frames,
    // and 1 after nineteen.
    EXPECT_NEAR(menu_rect->transform().local_scale().x, 0.05f, 1e-6);
    engine.run_frames(9);
    EXPECT_NEAR(menu_rect->transform().local_scale().x, 0.5f, 1e-5);
    engine.run_frames(15);
    // By now 24 frames have passed, five more than the growth needs. The exact comparison shows
    // that the width stops at 1 and does not overshoot.
    EXPECT_EQ(menu_rect->transform().local_scale().x, 1.0f);
    EXPECT_FALSE(level->game_object().active_self());
    panel->ClosePanelMenu();
    EXPECT_EQ(menu_rect->transform().local_scale().x, 1.0f);
}

TEST_F(CorePanelTest, NoRewardedVideoDimsTheButtonForGood) {
    // The default of -1 tells a stored 0 from a missing key, so this also shows that the key was
    // written before the button was pressed.
    EXPECT_EQ(engine.prefs().get_int("stateReward", -1), 0);
    panel->_showReward();
    EXPECT_EQ(engine.prefs().get_int("stateReward"), 1);
    EXPECT_EQ(reward_image->color(), platform::color32(255, 255, 255, 50));
    // Fading the picture is not enough: it must also stop catching presses, and the button itself
    // is disabled.
    EXPECT_FALSE(reward_image->raycast_target());
    EXPECT_FALSE(reward_button->get_component<platform::Button>()->interactable());
}

TEST_F(CorePanelTest, AReadyRewardedVideoIsShown) {
    auto owned = std::make_unique<events_test::RecordingBridge>();
    // The reference is taken before ownership moves to NativeBridge, and is used afterwards to set
    // the answer and read the calls. It is valid only while that bridge stays installed.
    auto& bridge = *owned;
    VoxEvents::NativeBridge::Use(std::move(owned));
    bridge.rewardedReady = true;
    panel->_showReward();
    // The whole list is compared, so readiness must be asked first and the video shown exactly
    // once.
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"IsRewardedVideoReady", "ShowRewardedVideo"}));
    EXPECT_EQ(reward_image->color(), platform::color32(255, 255, 255, 255));
    EXPECT_TRUE(reward_image->raycast_target());
}

TEST_F(CorePanelTest, AlertsAndSettingsShowAndHide) {
    panel->_openAlert(true);
    EXPECT_TRUE(active(panel->_alertHaventLifes));
    // _onMenuPanel runs opposite to the alert: false while it is open, true again once it closes.
    EXPECT_FALSE(core_panel::_onMenuPanel);
    panel->_openAlert(false);
    EXPECT_FALSE(active(panel->_alertHaventLifes));
    EXPECT_TRUE(core_panel::_onMenuPanel);
    panel->openSettings(true);
    EXPECT_TRUE(active(panel->_settingsPanel));
    EXPECT_TRUE(core_panel::_inSettings);
    panel->openSettings(false);
    EXPECT_FALSE(active(panel->_settingsPanel));
    // Despite its name the method follows its argument: true opens the alert, false closes it.
    panel->_closeAlertVibrate(true);
    EXPECT_TRUE(active(panel->_panelAlertNoVibrate));
    panel->_closeAlertVibrate(false);
    EXPECT_FALSE(active(panel->_panelAlertNoVibrate));
}

// --- the vibration switch and its stored setting, panel by panel on one preference file

class VibrationTest : public ::testing::Test {
protected:
    // The process id and the counter give each test its own directory, even when several test
    // processes run at once. The preference path is set before new_panel() creates an engine, and
    // the panel's statics are reset because they outlive a single test.
    VibrationTest() {
        static std::atomic<int> counter{0};
        platform::Log::instance().set_echo_to_stderr(false);
        dir = std::filesystem::temp_directory_path() /
              ("mr-vibration-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        panel_testing::reset_panel_statics();
    }
    ~VibrationTest() override {
        // The engine goes first, while its preference file and the setting still exist. The
        // directory is removed last, through the error_code overload, so that a failed removal
        // does not throw out of a destructor.
        engine.reset();
        panel_testing::reset_panel_statics();
        platform::settings::unset("prefs_file");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A new process: a new engine on the same preference file, with a panel that has only its
    // switches, started. The flag starts as `flag_before` to show that the start decides it.
    core_panel& new_panel(bool flag_before, const std::string& model = "Desktop") {
        // The old engine is destroyed before the new one opens the same file. The panel returned
        // by an earlier call goes with it, so callers must use the newly returned reference.
        engine.reset();
        core_panel::Instance.reset();
        core_panel::_setVibrate = flag_before;
        engine = std::make_unique<platform::Engine>();
        // The model is set before the panel is created, because the panel's start decides by it
        // whether vibration is possible.
        engine->device().set_model(model);
        core_panel* panel = nullptr;
        {
            platform::Engine::AwakeBatch batch(*engine);
            auto& ui = engine->create_object("PanelCanvas");
            ui.add_component<platform::Canvas>();
            panel = &engine->create_object("core_panel", &ui).add_component<core_panel>();
            // Drops the pointers to images of the previous engine before the new ones are wired.
            switches = {};
            switches.wire(*engine, ui, *panel);
            switches.settings->set_picture(switches.on);  // the start must set both
            switches.pause->set_picture(switches.on);
            panel->_panelAlertNoVibrate = &engine->create_object("alertNoVibrate", &ui);
            panel->_panelAlertNoVibrate->set_active(false);
        }
        // One frame lets the panel start, so the flag and both pictures are already decided when
        // the caller gets it.
        engine->step();
        return *panel;
    }
    // True only if both switches show this very picture object. Pointers are compared, not
    // contents.
    bool shows(const std::shared_ptr<const platform::Picture>& p) const {
        return switches.settings->picture() == p && switches.pause->picture() == p;
    }

    std::filesystem::path dir;
    std::unique_ptr<platform::Engine> engine;
    panel_testing::Switches switches;
};

TEST_F(VibrationTest, AbsentSettingIsOffOnePressStoresOnAndItPersists) {
    // Starts with the flag on, so the false below must come from the start and not from an
    // untouched static.
    auto* panel = &new_panel(true);
    EXPECT_FALSE(core_panel::_setVibrate);
    EXPECT_TRUE(shows(switches.off));
    // Treating a missing setting as off must not store it; the key appears only with the first
    // press.
    EXPECT_FALSE(engine->prefs().has_key("isVibrate"));

    panel->_setVib();
    EXPECT_TRUE(core_panel::_setVibrate);
    EXPECT_TRUE(shows(switches.on));
    EXPECT_EQ(engine->prefs().get_int("isVibrate", -1), 1);

    panel = &new_panel(false);
    EXPECT_TRUE(core_panel::_setVibrate) << "read back from the store";
    EXPECT_TRUE(shows(switches.on));

    panel->_setVib();
    EXPECT_FALSE(core_panel::_setVibrate);
    EXPECT_TRUE(shows(switches.off));
    EXPECT_EQ(engine->prefs().get_int("isVibrate", -1), 0);
    // The mirror of the restart above: the flag starts on, and the stored 0 has to turn it off.
    new_panel(true);
    EXPECT_FALSE(core_panel::_setVibrate);
}

TEST_F(VibrationTest, AnUnexpectedStoredValueLeavesTheFlagAsItWas) {
    // This first panel only provides an engine through which the odd value can be written to the
    // file.
    new_panel(false);
    engine->prefs().set_int("isVibrate", 7);
    // 7 is neither the stored off (0) nor on (1), so the start keeps the flag it finds. Both
    // starting values are tried, since one alone could pass by a fixed default.
    new_panel(true);
    EXPECT_TRUE(core_panel::_setVibrate);
    new_panel(false);
    EXPECT_FALSE(core_panel::_setVibrate);
}

TEST_F(VibrationTest, AnIPadKeepsVibrationOffAndShowsTheAlertInstead) {
    new_panel(false);
    engine->prefs().set_int("isVibrate", 1);
    // The stored 1 and the starting flag both say on, so only the device model can account for the
    // switch being off.
    auto& panel = new_panel(true, "iPad13,4");
    EXPECT_FALSE(core_panel::_setVibrate);
    EXPECT_TRUE(shows(switches.off));
    for (auto* image : {switches.settings, switches.pause, switches.icon_settings, switches.icon_pause})
        EXPECT_EQ(image->color(), platform::color32(120, 120, 120, 180)) << image->name();
    // On other devices this press would flip the flag and store it. Here it only opens the alert.
    panel._setVib();
    EXPECT_TRUE(panel._panelAlertNoVibrate->active_self());
    EXPECT_FALSE(core_panel::_setVibrate);
    EXPECT_EQ(engine->prefs().get_int("isVibrate"), 1) << "the switch stores nothing on an iPad";
}

}  // namespace
