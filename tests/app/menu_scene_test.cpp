// The level scene built from code: everything the menu, the in-game panel and the levels need is
// there and wired, the levels wait inactive, and the tap area reaches the level being played.
#include "app/menu_scene.h"

#include <array>
#include <set>

#include "frontend/alert_panel.h"
#include "frontend/bh_music_value_bar.h"
#include "frontend/bh_sound_value_bar.h"
#include "frontend/carousel/coming_soon_card.h"
#include "frontend/carousel/scroll_my_new.h"
#include "frontend/class_localization.h"
#include "game/check_point.h"
#include "game/pause_script.h"
#include "game/press.h"
#include "game/rewards.h"
#include "game/state_ground.h"
#include "menu_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/ratio_fitter.h"
#include "platform/ui/rect_transform.h"

namespace {

using app_testing::MenuTest;
using platform::GameObject;

// Loads the menu scene in the constructor, so each test starts from a finished menu with no level
// running, and then follows the references between its objects. The first three tests check the
// wiring of the carousel, the panel and the level controllers, mostly without running the engine
// further. The last one starts a level through the panel and sends a pointer press through the
// event system to it. The panel is the hub: the levels, the sub-panels, the camera and the tap
// area are all reached from it.
class MenuSceneTest : public MenuTest {
protected:
    MenuSceneTest() {
        app::register_menu_scene(engine);
        engine.load_scene("menu");
        engine.run_frames(2);
    }
    core_panel& panel() { return *core_panel::Instance; }
};

TEST_F(MenuSceneTest, TheMenuHoldsTheCarouselOfNineCardsAndTheCatalogue) {
    GameObject* canvas = engine.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas->get_component<platform::Canvas>(), nullptr);
    auto* carousel = canvas->get_component<scroll_myNew>();
    ASSERT_NE(carousel, nullptr);
    EXPECT_TRUE(carousel->_isInit);
    ASSERT_EQ(carousel->bttn.size(), 9u);
    for (const auto& card : carousel->bttn) {
        ASSERT_TRUE(card);
        EXPECT_NE(card->game_object().get_component<platform::AspectRatioFitter>(), nullptr);
    }
    // one screen width apart on a portrait phone, one card in view
    EXPECT_FLOAT_EQ(
        carousel->bttn[1]->transform().local_position().x - carousel->bttn[0]->transform().local_position().x,
        1080.0f);

    // The carousel and the panel must point at the same catalogue object, or a swipe would change
    // one while the panel reads another.
    auto* catalogue = carousel->_rCenter.get();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(panel()._rCenter.get(), catalogue);
    ASSERT_EQ(catalogue->_clips.size(), 9u);
    EXPECT_NE(catalogue->_clips[8], nullptr);  // the card for levels to come has its own short clip
    ASSERT_TRUE(catalogue->_sceneName && catalogue->_progressText && catalogue->_progressImage);
    EXPECT_NE(catalogue->_sceneName->game_object().get_component<ClassLocalization>(), nullptr);
    EXPECT_NE(catalogue->_progressText->game_object().get_component<ClassLocalization>(), nullptr);
    EXPECT_NE(catalogue->game_object().get_component<platform::AudioSource>(), nullptr);

    GameObject* play = engine.find("Canvas/menuPanel/playBtn");
    ASSERT_NE(play, nullptr);
    EXPECT_NE(play->get_component<platform::Button>(), nullptr);
    auto* soon = engine.find_component<ComingSoonCard>();
    ASSERT_NE(soon, nullptr);
    // The card keeps the button's Image, not its Button; both sit on the same object, the one
    // whose active flag is checked below.
    EXPECT_EQ(soon->playBtn.get(), play->get_component<platform::Image>());

    // the last card hides the play button, the next swipe brings it back
    for (int i = 0; i < 8; ++i) carousel->GoToButton(true);
    // Eight steps lead from card 0 to card 8, the last of the nine. No frame runs in between, so
    // the button has to be hidden by the time GoToButton returns.
    EXPECT_FALSE(play->active_self());
    carousel->GoToButton(true);
    EXPECT_TRUE(play->active_self());
}

TEST_F(MenuSceneTest, ThePanelIsWiredAndOnlyTheMenuShows) {
    core_panel& p = panel();
    // These pointers are dereferenced further down, so a null one ends the test here instead of
    // crashing it.
    for (auto* o :
         {p.menuPanel.get(), p.pausePanel.get(), p.gamePanel.get(), p._settingsPanel.get(),
          p._winnerPanel.get(), p._winnerPanel_andShare.get(), p._rewardForPlaying.get(),
          p._alertHaventLifes.get(), p._btnRewardVideo.get(), p._panelAlertNoVibrate.get(), p._camera.get()})
        ASSERT_NE(o, nullptr);
    EXPECT_TRUE(p.menuPanel->active_self());
    // _rewardForPlaying and _btnRewardVideo are left out of this list; the test asks for their
    // existence but not for their state.
    for (auto* hidden :
         {p.pausePanel.get(), p.gamePanel.get(), p._settingsPanel.get(), p._winnerPanel.get(),
          p._winnerPanel_andShare.get(), p._alertHaventLifes.get(), p._panelAlertNoVibrate.get()})
        EXPECT_FALSE(hidden->active_self()) << hidden->name();
    ASSERT_TRUE(p.winTitle && p.pauseBtn && p._menuPanel && p._rotateImage && p._mainCanvas);
    ASSERT_TRUE(p._sliderVolSettings && p._sliderVolPause && p._menuASource);
    ASSERT_TRUE(p._vibrateSettings && p._vibratePause && p._iconVibrateSettings && p._iconVibratePause);
    ASSERT_TRUE(p._onOff[0] && p._onOff[1]);
    // If both entries were the same picture, the two comparisons below would hold whichever state
    // the switches showed.
    EXPECT_NE(p._onOff[0], p._onOff[1]);
    // with "isVibrate" absent both switches show "off"
    EXPECT_EQ(p._vibrateSettings->picture(), p._onOff[0]);
    EXPECT_EQ(p._vibratePause->picture(), p._onOff[0]);

    AlertPanel* alert = AlertPanel::Instance();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->normalSet && alert->extraLifeSet && alert->homeImage && alert->rotateImage);
    EXPECT_EQ(alert->scoreTexts.size(), 2u);
    EXPECT_TRUE(alert->winHomeSprite && alert->winRotateSprite);

    auto* rewards = engine.find_component<Rewards>();
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->_cPanel.get(), &p);
    EXPECT_NE(engine.find_component<pauseScript>(), nullptr);
    // The settings panel is inactive at this point, so the search is told to include inactive
    // objects; the same goes for the sound bars.
    const auto music_bars = p._settingsPanel->get_components_in_children<BHMusicValueBar>(true);
    const auto sound_bars = p._settingsPanel->get_components_in_children<BHSoundValueBar>(true);
    ASSERT_EQ(music_bars.size(), 1u);
    ASSERT_EQ(sound_bars.size(), 1u);
    auto* music = music_bars[0];
    auto* sound = sound_bars[0];
    EXPECT_TRUE(music->bar && sound->bar);
    // Each script needs a bar of its own; sharing one would make the music and sound levels
    // overwrite each other on screen.
    EXPECT_NE(music->bar.get(), sound->bar.get());

    GameObject* camera = engine.find("Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->get_component<platform::Camera>(), nullptr);
    EXPECT_NE(camera->get_component<platform::Skybox>(), nullptr);
}

TEST_F(MenuSceneTest, EightLevelControllersWaitInactiveWithTheirOwnTemplates) {
    core_panel& p = panel();
    GameObject* user = engine.find("_user");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(user->get_component<platform::Rigidbody>(), nullptr);
    // Gravity is on for the object the player steers, while the ground pieces checked below are
    // kinematic and stay where they are put.
    EXPECT_TRUE(user->get_component<platform::Rigidbody>()->use_gravity());
    EXPECT_NE(user->get_component<platform::BoxCollider>(), nullptr);
    EXPECT_NE(user->get_component<platform::MeshRenderer>(), nullptr);

    // The order has to match app::level_names, since the same index picks the name, the controller
    // and the preference key. Index 0, for example, is Spring with "best_spring".
    const std::array<const char*, 8> best_keys{"best_spring", "best_summer",  "best_autumn",  "best_winter",
                                               "best_france", "best_england", "best_germany", "best_japan"};
    // A set keeps one entry per distinct material, so its size after the loop tells whether two
    // levels share a sky.
    std::set<const platform::Material*> skies;
    for (std::size_t i = 0; i < app::level_names.size(); ++i) {
        SCOPED_TRACE(app::level_names[i]);
        core_level* lvl = p._cLevel[i].get();
        ASSERT_NE(lvl, nullptr);
        EXPECT_EQ(lvl->game_object().name(), app::level_names[i]);
        EXPECT_FALSE(lvl->game_object().active_self());
        EXPECT_EQ(lvl->_adressParse, app::level_names[i]);
        EXPECT_EQ(lvl->_key_bestString, best_keys[i]);
        // The controllers share one player object, one camera and that camera's skybox; what
        // differs from level to level is the name, the key, the sky material and the templates.
        EXPECT_EQ(lvl->_user.get(), user);
        EXPECT_EQ(lvl->_cam.get(), p._camera.get());
        EXPECT_EQ(lvl->_skyBox_main.get(), p._camera->get_component<platform::Skybox>());
        ASSERT_NE(lvl->_skyBox_level, nullptr);
        skies.insert(lvl->_skyBox_level.get());
        ASSERT_TRUE(lvl->_textProgress && lvl->_textProgress->game_object().parent());
        EXPECT_TRUE(lvl->_rewards);

        // templates of its own, under the level, never alive themselves
        for (auto* t :
             {lvl->_clonePlane.get(), lvl->checkPoint.get(), lvl->spawnEffect.get(), lvl->winEffect.get()}) {
            ASSERT_NE(t, nullptr);
            // An object counts as active in the hierarchy when it and all its parents are active,
            // so an inactive level keeps its templates asleep too.
            EXPECT_FALSE(t->active_in_hierarchy());
            // The search goes up through the parents, which shows that the template belongs to a
            // level and is not loose in the scene.
            EXPECT_NE(t->get_component_in_parent<core_level>(), nullptr);
        }
        ASSERT_TRUE(lvl->_parentClones);
        EXPECT_EQ(lvl->_parentClones->parent(), &lvl->game_object());
        // The plane template is a holder and the ground piece is its first child. at() throws if
        // the holder is empty, so the test fails rather than reading past the end.
        const GameObject& piece = *lvl->_clonePlane->children().at(0);
        EXPECT_NE(piece.get_component<state_ground>(), nullptr);
        EXPECT_NE(piece.get_component<platform::MeshRenderer>(), nullptr);
        ASSERT_NE(piece.get_component<platform::Rigidbody>(), nullptr);
        // A kinematic body is not pushed by collisions or forces, so the ground stays in place
        // when the falling player object lands on it.
        EXPECT_TRUE(piece.get_component<platform::Rigidbody>()->is_kinematic());
        EXPECT_FALSE(piece.get_component<platform::Rigidbody>()->use_gravity());
        EXPECT_NE(lvl->checkPoint->get_component<checkPoint>(), nullptr);
        ASSERT_NE(lvl->checkPoint->get_component<platform::BoxCollider>(), nullptr);
        // A trigger reports contact without blocking, so the player object passes through the
        // checkpoint instead of bumping into it.
        EXPECT_TRUE(lvl->checkPoint->get_component<platform::BoxCollider>()->is_trigger());
        // The template is inactive, hence the true that takes in inactive objects; both particle
        // systems have to be found.
        EXPECT_EQ(lvl->checkPoint->get_components_in_children<platform::ParticleSystem>(true).size(), 2u);
        EXPECT_NE(lvl->spawnEffect->get_component<platform::ParticleSystem>(), nullptr);
        EXPECT_NE(lvl->winEffect->get_component<platform::ParticleSystem>(), nullptr);
    }
    // Eight levels and eight different materials: a smaller number would mean that a sky is used
    // twice.
    EXPECT_EQ(skies.size(), 8u);
    // The panel's array may have more slots than there are levels; those from index 8 on must stay
    // empty.
    for (std::size_t i = 8; i < p._cLevel.size(); ++i) EXPECT_FALSE(p._cLevel[i]);
}

TEST_F(MenuSceneTest, TheTapAreaCoversTheGamePanelAndReachesTheLevelBeingPlayed) {
    // The scene already exists, but the level's files are read when the level starts, so writing
    // them here is early enough. They have to be there before the clip is loaded and before
    // _whatLevel is called.
    write_level("Spring", "!...!...!...E");  // in front of the shipped one
    core_panel& p = panel();
    ASSERT_TRUE(p._press);
    // The clip is set by hand so that the song matches the short level just written; _whatLevel(0)
    // comes after it because that call starts the level.
    p._cLevel[0]->_clipLevel = app::load_clip(engine.resources(), "audio/Spring");
    p._whatLevel(0);
    auto ready = [&] { return p._cLevel[0]->_isDoneCreateMap; };
    // Building the map takes a number of frames, so the engine runs until the level reports it
    // done. The limit makes a map that never finishes fail the test instead of hanging it.
    ASSERT_TRUE(engine.run_until(ready, 120));
    // Starting a level has to point the tap area at that level, otherwise presses would go to
    // another controller or to none.
    EXPECT_EQ(p._press->_cLevel.get(), p._cLevel[0].get());
    EXPECT_TRUE(p.gamePanel->active_self());
    EXPECT_FALSE(p.menuPanel->active_self());

    // the area takes the pointer everywhere on the game panel but where the pause button lies
    auto& events = engine.system<platform::EventSystem>();
    const auto& area = p._press->game_object();
    EXPECT_EQ(area.parent(), p.gamePanel.get());
    // The points are the middle of the screen, a spot close to one corner and one near the right
    // edge, so an area that falls short of the edges would be noticed.
    for (platform::Vec2 point : {platform::Vec2{540, 960}, platform::Vec2{20, 20}, platform::Vec2{1060, 200}})
        EXPECT_EQ(events.raycast(point), &area) << point.x << ", " << point.y;
    // Here the button has to win over the area behind it; if the area were hit first, the game
    // could not be paused by touch.
    EXPECT_EQ(events.raycast({972, 1824}), &p.pauseBtn->game_object());

    // a pointer pressed on the area is the starting tap
    EXPECT_TRUE(p._cLevel[0]->_FirstClick);
    auto& input = engine.system<platform::Input>();
    input.inject_pointer_down(540, 960);
    input.inject_pointer_up(540, 960);
    // The injected press and release are handled when the engine steps, and one step is enough for
    // the tap to travel from the input through the area to the level.
    engine.step();
    EXPECT_FALSE(p._cLevel[0]->_FirstClick);
    // The flag is static, so it belongs to the panel class and not to the level; the starting tap
    // has to set it as well as clear the level's own flag.
    EXPECT_TRUE(core_panel::_iRun);
}

}  // namespace
