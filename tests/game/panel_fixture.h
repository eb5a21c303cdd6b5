#pragma once
// The level scene with the in-game panel: the level fixture's controller, plus the panel with its
// panels, buttons, sliders and vibration switches, the tap area, the end-of-run alert panel, the
// rewarded-video continue and stand-ins for the carousel (a catalogue component answering
// "ChangeLevel" with a preview player on its object, and the object "Canvas" answering "_lostCard").
//
// The fixture's controller sits at card 3 as "Winter" with the best key "best_winter"; card 0
// holds a second, never-chosen controller "Summer" ("best_summer"), which the panel takes as its
// current level at start. The localization table holds the two end-panel titles in English.
//
//   class MyTest : public panel_testing::PanelTest {};
//   TEST_F(MyTest, Runs) {
//       write_level("!.......E");
//       ASSERT_TRUE(choose(3));  // the carousel's play button, then until the level is ready
//       tap();
//   }
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/alert_panel.h"
#include "frontend/localizator.h"
#include "game/core_panel.h"
#include "game/press.h"
#include "game/rewards.h"
#include "level_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/picture.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "sdk/events/ad.h"
#include "sdk/events/native_bridge.h"

namespace panel_testing {

// Counts the calls the panel makes by name into the carousel.
struct CarouselStandIn : platform::ComponentOf<CarouselStandIn> {
    int changeLevel = 0;
    int lostCard = 0;
    void awake() override {
        register_method("ChangeLevel", &CarouselStandIn::ChangeLevel);
        register_method("_lostCard", &CarouselStandIn::_lostCard);
    }
    void ChangeLevel() { ++changeLevel; }
    void _lostCard() { ++lostCard; }
};

// Every process-wide flag of the panel back to its initial value.
inline void reset_panel_statics() {
    core_panel::Instance.reset();
    core_panel::_setLevel = false;
    core_panel::_inSettings = false;
    core_panel::_MainVolume = 0.5f;
    core_panel::_setVibrate = false;
    core_panel::_iRun = false;
    core_panel::_onMenuPanel = true;
    core_panel::_isNewRecord = false;
}

inline std::shared_ptr<const platform::Picture> picture(const std::string& name) {
    auto p = std::make_shared<platform::Picture>();
    p->name = name;
    return p;
}

// The two switches and their icons, enough for the vibration setting on its own.
struct Switches {
    platform::Image* settings = nullptr;
    platform::Image* pause = nullptr;
    platform::Image* icon_settings = nullptr;
    platform::Image* icon_pause = nullptr;
    std::shared_ptr<const platform::Picture> off = picture("off"), on = picture("on");

    void wire(platform::Engine& e, platform::GameObject& parent, core_panel& panel) {
        settings = &e.create_object("vibrateSettings", &parent).add_component<platform::Image>();
        pause = &e.create_object("vibratePause", &parent).add_component<platform::Image>();
        icon_settings = &e.create_object("iconSettings", &parent).add_component<platform::Image>();
        icon_pause = &e.create_object("iconPause", &parent).add_component<platform::Image>();
        panel._vibrateSettings = settings;
        panel._vibratePause = pause;
        panel._iconVibrateSettings = icon_settings;
        panel._iconVibratePause = icon_pause;
        panel._onOff = {off, on};
        settings->set_picture(off);
        pause->set_picture(off);
    }
};

class PanelTest : public level_testing::LevelTest {
protected:
    PanelTest() {
        reset_panel_statics();
        AlertPanel::instance.reset();
        VoxEvents::Ad::ResetForTests();
        VoxEvents::NativeBridge::ResetForTests();
        Localizator::ResetForTests();
        Localizator::strings = {
            {core_panel::WIN_KEY, {{platform::Language::english, "Victory!"}}},
            {core_panel::PROGRESS_KEY, {{platform::Language::english, "Progress hunting"}}}};
        Localizator::isInited = true;
        engine.device().set_language(platform::Language::english);
        level_object->set_name("Winter");
        level->_key_bestString = "best_winter";
        build_panel();
        engine.step();  // everything starts
    }
    ~PanelTest() override {
        engine_.reset();
        reset_panel_statics();
        VoxEvents::Ad::ResetForTests();
        VoxEvents::NativeBridge::ResetForTests();
        Localizator::ResetForTests();
    }

    void build_panel() {
        platform::Engine::AwakeBatch batch(engine);

        other_object = &engine.instantiate(*level_object);
        other_object->set_name("Summer");
        other_level = other_object->get_component<core_level>();
        other_level->_key_bestString = "best_summer";

        auto& ui = engine.create_object("PanelCanvas");
        ui.add_component<platform::Canvas>();
        panel_object = &engine.create_object("core_panel", &ui);
        panel = &panel_object->add_component<core_panel>();
        auto child = [&](const std::string& name, bool active) {
            auto& o = engine.create_object(name, &ui);
            o.set_active(active);
            return &o;
        };
        panel->menuPanel = child("menuPanel", true);
        panel->pausePanel = child("pausePanel", false);
        panel->gamePanel = child("gamePanel", false);
        panel->_settingsPanel = child("settingsPanel", false);
        panel->_winnerPanel = child("winnerPanel", false);
        panel->_winnerPanel_andShare = child("winnerPanelAndShare", false);
        panel->_alertHaventLifes = child("alertHaventLifes", false);
        panel->_panelAlertNoVibrate = child("alertNoVibrate", false);
        title = &engine.create_object("winTitle", panel->_winnerPanel.get()).add_component<platform::Text>();
        panel->winTitle = title;
        pause_button =
            &engine.create_object("pauseBtn", panel->gamePanel.get()).add_component<platform::Button>();
        panel->pauseBtn = pause_button;
        menu_rect = &engine.create_object("menuRect", panel->menuPanel.get())
                         .add_component<platform::RectTransform>();
        menu_rect->transform().set_local_scale(platform::Vec3(0, 1, 1));
        panel->_menuPanel = menu_rect;
        slider_settings = &engine.create_object("volSettings", panel->_settingsPanel.get())
                               .add_component<platform::Slider>();
        slider_pause =
            &engine.create_object("volPause", panel->pausePanel.get()).add_component<platform::Slider>();
        panel->_sliderVolSettings = slider_settings;
        panel->_sliderVolPause = slider_pause;
        menu_music = &engine.create_object("menuMusic").add_component<platform::AudioSource>();
        panel->_menuASource = menu_music;
        switches.wire(engine, ui, *panel);
        rotate_image =
            &engine.create_object("rotate", panel->_winnerPanel.get()).add_component<platform::Image>();
        panel->_rotateImage = rotate_image;
        reward_button = &engine.create_object("btnRewardVideo", panel->_winnerPanel.get());
        reward_image = &reward_button->add_component<platform::Image>();
        reward_button->add_component<platform::Button>();
        panel->_btnRewardVideo = reward_button;
        panel->_press = &engine.create_object("tapArea", panel->gamePanel.get()).add_component<press>();
        panel->_cLevel[0] = other_level;
        panel->_cLevel[3] = level;

        auto& catalogue = engine.create_object("reCenter");
        carousel = &catalogue.add_component<CarouselStandIn>();
        preview = &catalogue.add_component<platform::AudioSource>();
        preview->set_clip(clip);
        panel->_rCenter = carousel;
        canvas_carousel = &engine.create_object("Canvas").add_component<CarouselStandIn>();

        // Awake from the start, as in the level scene: the level's activation already talks to it.
        auto& alert_object = engine.create_object("AlertPanel");
        alert = &alert_object.add_component<AlertPanel>();
        alert->normalSet = engine.create_object("normalSet", &alert_object);
        alert->extraLifeSet = engine.create_object("extraLifeSet", &alert_object);
        for (const char* name : {"score", "scoreShadow"})
            alert->scoreTexts.emplace_back(
                engine.create_object(name, &alert_object).add_component<platform::Text>());

        rewards_object = &engine.create_object("Rewards");
        rewards = &rewards_object->add_component<Rewards>();
        rewards->_cPanel = panel;
        level->_rewards = rewards;
        other_level->_rewards = rewards;
    }

    // The carousel's play button on card `card`, then frames until the level is ready.
    bool choose(int card, long max_frames = 120) {
        panel->_whatLevel(card);
        return engine.run_until([&] { return level->_inGame; }, max_frames);
    }
    // A tap on the tap area, as the event system hands it over.
    void press_tap_area() { panel->_press->on_pointer_down(platform::PointerEvent{}); }
    bool active(const platform::Ref<platform::GameObject>& o) const { return o && o->active_self(); }
    bool pause_button_shown() const { return pause_button->game_object().active_self(); }

    platform::GameObject* other_object = nullptr;
    core_level* other_level = nullptr;
    platform::GameObject* panel_object = nullptr;
    core_panel* panel = nullptr;
    platform::Text* title = nullptr;
    platform::Button* pause_button = nullptr;
    platform::RectTransform* menu_rect = nullptr;
    platform::Slider* slider_settings = nullptr;
    platform::Slider* slider_pause = nullptr;
    platform::AudioSource* menu_music = nullptr;
    Switches switches;
    platform::Image* rotate_image = nullptr;
    platform::GameObject* reward_button = nullptr;
    platform::Image* reward_image = nullptr;
    CarouselStandIn* carousel = nullptr;
    platform::AudioSource* preview = nullptr;
    CarouselStandIn* canvas_carousel = nullptr;
    AlertPanel* alert = nullptr;
    platform::GameObject* rewards_object = nullptr;
    Rewards* rewards = nullptr;
};

}  // namespace panel_testing
