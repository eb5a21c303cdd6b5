// The session around a run: pause by the button or by losing the focus, resume where it stopped,
// replay from the start, home or the pause panel's menu back to the menu; the ad mute of an
// interstitial, and the time scale it freezes; the vibration switch and the volumes kept across
// engines.
#include "frontend/localizator.h"
#include "frontend/user_settings.h"
#include "game/core_panel.h"
#include "platform/audio/audio_system.h"
#include "platform/core/object_storage.h"
#include "platform/prefs/preference_store.h"
#include "scenario_fixture.h"
#include "sdk/events/pause_controller.h"
#include "sdk/events/vox_events.h"

namespace {

using platform::Vec3;
using scenario::plain;
using scenario::ScenarioTest;

class SessionScenario : public ScenarioTest {
protected:
    ~SessionScenario() override { VoxEvents::PauseController::ResetForTests(); }

    // The card chosen by swipes and played up to tile `k`.
    void play_card_to(int card, int k) {
        play_card(card);
        ASSERT_TRUE(wait_until_tile(k));
    }
    // The host's service tells the plug-in's object of an interstitial's `event` ("imp", "closed").
    void interstitial(const std::string& event) {
        engine.post_message("VoxEvents", "onAdEvent",
                            R"({"bannerType":"interstitial","event":")" + event + R"("})");
        engine.step();
    }
    // Back on the menu, on card 1 with its preview; the level put away.
    void expect_menu_on_second_card() {
        EXPECT_TRUE(shown(panel().menuPanel));
        EXPECT_FALSE(shown(panel().gamePanel));
        EXPECT_FALSE(shown(panel().pausePanel));
        EXPECT_FALSE(level().game_object().active_self());
        EXPECT_EQ(reCenter_cards::_currentScene, 1);
        EXPECT_EQ(carousel().panel->anchored_position().x,
                  -1.0f * static_cast<float>(carousel().bttnDistance));
        EXPECT_EQ(preview().clip(), catalogue()._clips[1]);
        EXPECT_TRUE(preview().is_playing());
        EXPECT_EQ(text_of("Canvas/menuPanel/catalogue/_sceneName"), "Summer");
    }
    // An earlier start of the program on the same preference file: its menu open, `steps` run on it.
    template <class Steps>
    void earlier_start(Steps steps) {
        platform::Engine before{std::make_unique<platform::SimClock>(1.0 / 60.0)};
        before.prefs().open(folder / "prefs.sqlite3");
        before.resources().add_folder(folder);
        app::register_menu_scene(before);
        before.load_scene("menu");
        before.run_frames(2);
        steps(before, *core_panel::Instance);
    }
};

TEST_F(SessionScenario, PauseResumeReplayAndHome) {
    write_card_level(1, "!" + plain(80));
    open_menu();
    play_card_to(1, 6);

    // the pause button stops clock, object and song
    click(panel().pauseBtn->game_object());
    EXPECT_TRUE(shown(panel().pausePanel));
    EXPECT_FALSE(shown(panel().pauseBtn->game_object()));
    EXPECT_FALSE(song().is_playing());
    const Vec3 at = user();
    const float clock = level()._TimeInGame;
    const int sample = level()._samplesPlay;
    EXPECT_GT(sample, 0);
    engine.run_frames(90);
    EXPECT_EQ(user().x, at.x);
    EXPECT_EQ(level()._TimeInGame, clock);

    // resume: the next tap goes on from the same place and the same sample
    click("Canvas/pausePanel/resumeBtn");
    EXPECT_FALSE(shown(panel().pausePanel));
    EXPECT_TRUE(shown(panel().pauseBtn->game_object()));
    engine.run_frames(30);
    EXPECT_EQ(user().x, at.x);
    EXPECT_FALSE(song().is_playing());
    tap();
    EXPECT_TRUE(song().is_playing());
    EXPECT_NEAR(song().time_samples(), sample, 8000 / 60 + 1);  // one frame of song since
    EXPECT_NEAR(user().x, at.x + 0.1f, 1e-4);                   // one frame of travel since
    ASSERT_TRUE(wait_until_tile(10));
    EXPECT_TRUE(standing());

    // losing the focus pauses; getting it back does not resume
    engine.set_application_focus(false);
    engine.step();
    EXPECT_TRUE(shown(panel().pausePanel));
    EXPECT_TRUE(level()._pause);
    EXPECT_FALSE(song().is_playing());
    engine.set_application_focus(true);
    engine.run_frames(10);
    EXPECT_TRUE(shown(panel().pausePanel));
    EXPECT_TRUE(level()._pause);

    // replay: the level from its start
    click("Canvas/pausePanel/replayBtn");
    EXPECT_FALSE(shown(panel().pausePanel));
    ASSERT_TRUE(wait_ready());
    EXPECT_NEAR(user().x, 0, 1e-4);
    EXPECT_NEAR(user().z, 0, 1e-4);
    EXPECT_EQ(text_of("Canvas/gamePanel/progressDisplay/_textProgress"), "0%");
    tap();
    EXPECT_LE(song().time_samples(), 8000 / 60 + 1);  // the song from its beginning
    ASSERT_TRUE(wait_until_tile(3));

    // home: the menu on the chosen card, the level put away
    click(panel().pauseBtn->game_object());
    click("Canvas/pausePanel/homeBtn");
    expect_menu_on_second_card();
    EXPECT_LE(preview().time(), 1.0 / 60 + 1e-4);  // the preview from its beginning (a frame ago)
    engine.step();
    EXPECT_TRUE(shown("Canvas/menuPanel/playBtn"));
}

TEST_F(SessionScenario, ThePausePanelsMenuLeadsToTheMenuAndTheNextLevelPlays) {
    write_card_level(1, "!" + plain(80));
    write_card_level(2, "!" + plain(80));
    open_menu();
    play_card_to(1, 5);
    click(panel().pauseBtn->game_object());
    click("Canvas/pausePanel/menuBtn");
    EXPECT_FALSE(core_panel::_setLevel);
    EXPECT_EQ(count_events("LogOpenMenu"), 1);
    expect_menu_on_second_card();
    // it grows to its full width
    EXPECT_LT(panel()._menuPanel->transform().local_scale().x, 1.0f);
    engine.run_frames(30);
    EXPECT_EQ(panel()._menuPanel->transform().local_scale().x, 1.0f);
    EXPECT_TRUE(shown("Canvas/menuPanel/playBtn"));
    dismiss_interstitial();

    // the next level plays: its tap starts the song and the travel
    swipe_left();
    engine.run_frames(30);
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(level().name(), "Autumn");
    EXPECT_FALSE(shown(panel().pausePanel));
    tap();
    EXPECT_TRUE(song().is_playing());
    ASSERT_TRUE(wait_until_tile(6, 3));
    EXPECT_TRUE(standing());
    EXPECT_TRUE(level()._inGame);
}

// A song decoded is tens of megabytes (streamed, its buffers), a built path thousands of objects: a
// level put away lets go of both (and of the storage the path leaves for a next build), so a long
// session holds those of the level being played and no other, and a level chosen again decodes and
// builds them anew.
TEST_F(SessionScenario, OnlyTheLevelBeingPlayedHoldsItsSongAndPath) {
    write_card_level(1, "!" + plain(80));
    write_card_level(2, "!" + plain(80));
    open_menu();
    // the level's audio source holds its song, decoded whole or streamed
    const auto resident = [&](int card) {
        const auto& player = panel()._cLevel.at(card)->_player;
        return player && player->clip() != nullptr;
    };
    const auto tiles = [&](int card) { return panel()._cLevel.at(card)->_parentClones->children().size(); };
    play_card_to(1, 5);
    EXPECT_TRUE(resident(1));
    EXPECT_GE(tiles(1), 81u);

    // home from the pause panel
    click(panel().pauseBtn->game_object());
    click("Canvas/pausePanel/homeBtn");
    engine.step();
    EXPECT_FALSE(resident(1)) << "the song stayed with the level put away";
    EXPECT_EQ(tiles(1), 0u) << "the path stayed with the level put away";
    // and a frame later nor the room of its lists, nor the path's storage kept for a next build
    engine.step();
    const core_level& put_away = *panel()._cLevel.at(1);
    EXPECT_EQ(put_away._groundEffects.capacity() + put_away._planemas.capacity() + put_away._wayNotes.capacity() +
                  put_away._stateEffects.capacity(),
              0u);
    EXPECT_EQ(platform::ObjectStorageGroup::release_kept_blocks(), 0u) << "the path's blocks were kept on the menu";

    // the next card, left by the pause panel's menu
    swipe_left();
    engine.run_frames(30);
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    tap();
    ASSERT_TRUE(wait_until_tile(4));
    EXPECT_TRUE(resident(2));
    EXPECT_FALSE(resident(1));
    click(panel().pauseBtn->game_object());
    click("Canvas/pausePanel/menuBtn");
    engine.step();
    EXPECT_FALSE(resident(2));
    EXPECT_EQ(tiles(2), 0u);
    dismiss_interstitial();

    // home while the level is still being prepared: the preparation ends without taking the song
    swipe_right();
    engine.run_frames(30);
    click("Canvas/menuPanel/playBtn");
    EXPECT_FALSE(level()._isDoneCreateMap) << "still preparing";
    panel().homeBtn();
    engine.run_frames(120);
    EXPECT_FALSE(resident(1));
    EXPECT_FALSE(level()._inGame);

    // chosen again, the level plays its song from the start
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    tap();
    EXPECT_TRUE(resident(1));
    EXPECT_GE(tiles(1), 81u);
    EXPECT_TRUE(song().is_playing());
    EXPECT_LE(song().time_samples(), 8000 / 60 + 1);
    ASSERT_TRUE(wait_until_tile(6, 3));
}

TEST_F(SessionScenario, AnInterstitialMutesThePlayingAudioAndItsCloseUnmutesOnlyThat) {
    write_card_level(0, "!" + plain(80));
    open_menu();
    play_card_to(0, 3);
    auto& jingle = engine.create_object("jingle").add_component<platform::AudioSource>();
    jingle.set_clip(level()._clipLevel);
    jingle.play();
    preview().set_mute(true);  // muted before the ad
    ASSERT_TRUE(song().is_playing());

    // the host's service says so in a native message to the plug-in's object
    interstitial("imp");
    EXPECT_TRUE(song().mute());
    EXPECT_TRUE(jingle.mute());
    EXPECT_TRUE(preview().mute());
    EXPECT_TRUE(song().is_playing());  // muted, not stopped

    interstitial("closed");
    EXPECT_FALSE(song().mute());
    EXPECT_FALSE(jingle.mute());
    EXPECT_TRUE(preview().mute());  // it stays as it was before the ad
}

// The plug-in freezes the game under interstitials: its AutoPause switch, set in the boot scene.
struct boot_auto_pause {
    boot_auto_pause() {
        app_testing::MenuTest::boot_switches = [](CustomResourcesManager& b) { b.voxEventsAutoPause = true; };
    }
    ~boot_auto_pause() { app_testing::MenuTest::boot_switches = nullptr; }
};
class AutoPauseScenario : private boot_auto_pause, public SessionScenario {};

TEST_F(AutoPauseScenario, AnInterstitialOverAReloadedSceneGivesBackTheScaleFromBeforeIt) {
    write_card_level(0, "!" + plain(80));
    open_menu();
    play_card_to(0, 3);
    engine.set_time_scale(0.5f);  // the game slowed down
    engine.run_frames(6);

    interstitial("imp");
    EXPECT_EQ(engine.time().time_scale, 0.0f);
    // the menu opens anew under the ad, and its set-up puts the time scale back to 1
    ASSERT_TRUE(engine.load_scene("menu"));
    engine.set_time_scale(1);
    engine.step();
    EXPECT_EQ(engine.time().time_scale, 0.0f);  // paused again
    engine.run_frames(5);
    EXPECT_EQ(engine.time().time_scale, 0.0f);

    interstitial("closed");
    EXPECT_EQ(engine.time().time_scale, 0.5f);
    EXPECT_FALSE(engine.system<platform::AudioSystem>().listener_paused());
}

TEST_F(SessionScenario, TheVibrationSwitchIsKeptForTheNextStart) {
    write_card_level(0, "!" + plain(40));
    earlier_start([&](platform::Engine& before, core_panel& p) {
        EXPECT_FALSE(core_panel::_setVibrate);
        EXPECT_EQ(p._vibrateSettings->picture(), p._onOff[0]);
        click(before, *before.find("Canvas/menuPanel/settingsBtn"));
        ASSERT_TRUE(p._settingsPanel->active_self());
        click(before, p._vibrateSettings->game_object());
        EXPECT_TRUE(core_panel::_setVibrate);
        EXPECT_EQ(before.prefs().get_int("isVibrate", -1), 1);
        EXPECT_EQ(p._vibrateSettings->picture(), p._onOff[1]);
    });
    core_panel::_setVibrate = false;  // a new process

    open_menu();
    EXPECT_TRUE(core_panel::_setVibrate);
    EXPECT_EQ(panel()._vibrateSettings->picture(), panel()._onOff[1]);
    EXPECT_EQ(panel()._vibratePause->picture(), panel()._onOff[1]);
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    const std::size_t before_taps = engine.device().vibration_count();
    tap();
    ASSERT_TRUE(wait_until_tile(2));
    tap();
    EXPECT_EQ(engine.device().vibration_count(), before_taps + 2);
}

TEST_F(SessionScenario, TheVolumesAreKeptForTheNextStart) {
    write_card_level(0, "!" + plain(40));
    earlier_start([&](platform::Engine& before, core_panel& p) {
        EXPECT_FLOAT_EQ(p._sliderVolSettings->value(), 0.5f);  // a fresh install
        click(before, *before.find("Canvas/menuPanel/settingsBtn"));
        before.step();                          // the bars start with their panel
        p._sliderVolSettings->set_value(0.8f);  // as the player's drag sets it
        before.find("Canvas/_settingsPanel/musicBar")->get_component<platform::Slider>()->set_value(0.3f);
        before.find("Canvas/_settingsPanel/soundBar")->get_component<platform::Slider>()->set_value(0.2f);
        before.step();
    });
    // a new process
    core_panel::_MainVolume = 0.5f;
    UserSettings::ResetForTests();

    open_menu();
    EXPECT_FLOAT_EQ(panel()._sliderVolSettings->value(), 0.8f);
    EXPECT_FLOAT_EQ(panel()._sliderVolPause->value(), 0.8f);
    EXPECT_FLOAT_EQ(preview().volume(), 0.8f);
    click("Canvas/menuPanel/settingsBtn");  // the bars show their values once their panel is open
    engine.step();
    EXPECT_FLOAT_EQ(object("Canvas/_settingsPanel/musicBar").get_component<platform::Slider>()->value(),
                    0.3f);
    EXPECT_FLOAT_EQ(object("Canvas/_settingsPanel/soundBar").get_component<platform::Slider>()->value(),
                    0.2f);
    click("Canvas/_settingsPanel/closeSettingsBtn");
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    tap();
    EXPECT_FLOAT_EQ(song().volume(), 0.8f);
}

// The "tap to start" hint shows while the level waits for the tap that starts it: after Play, after
// Resume and after the respawn of the first fall; the starting tap takes it away.
TEST_F(SessionScenario, TheTapToStartHintShowsUntilTheStartingTap) {
    engine.device().set_language(platform::Language::russian);
    write_card_level(0, "!" + plain(60));
    open_menu();
    const auto hint = [&] { return shown("Canvas/gamePanel/tapHint/label"); };
    EXPECT_EQ(text_of("Canvas/gamePanel/tapHint/label"), Localizator::GetString("tap to start"));
    EXPECT_FALSE(hint());

    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(hint());
    tap();
    EXPECT_FALSE(hint());
    ASSERT_TRUE(wait_until_tile(4));
    EXPECT_FALSE(hint());

    click(panel().pauseBtn->game_object());
    EXPECT_FALSE(hint());  // the pause panel is up
    click("Canvas/pausePanel/resumeBtn");
    EXPECT_TRUE(hint());
    tap();
    EXPECT_FALSE(hint());

    // a turn on the straight: the object falls, and the extra life puts it back to wait for a tap
    ASSERT_TRUE(wait_until_tile(16));
    tap();
    ASSERT_TRUE(wait_until([&] { return !level()._inGame; }, 5));
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(hint());
    tap();
    EXPECT_FALSE(hint());
}

}  // namespace
