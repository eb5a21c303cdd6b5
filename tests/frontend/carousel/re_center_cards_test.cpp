#include "frontend/carousel/re_center_cards.h"

#include <gtest/gtest.h>

#include "carousel_fixture.h"
#include "game/core_level.h"
#include "game/core_panel.h"

namespace carousel_testing {
namespace {

TEST(reCenter_cards, CatalogueInCardOrder) {
    const reCenter_cards catalogue;
    EXPECT_EQ(catalogue._name, (std::vector<std::string>{"Spring", "Summer", "Autumn", "Winter", "France",
                                                         "England", "Germany", "Japan"}));
    EXPECT_EQ(catalogue._keysProgress,
              (std::vector<std::string>{"best_spring", "best_summer", "best_autumn", "best_winter",
                                        "best_france", "best_england", "best_germany", "best_japan"}));
}

TEST_F(CarouselTest, ChangeLevelShowsTheStoredBestResult) {
    build();
    engine->step();
    auto& prefs = engine->prefs();
    prefs.set_int("best_summer", 57);
    prefs.set_int("best_autumn", 0);
    prefs.set_int("best_japan", 100);
    struct Case {
        int card;
        float fill;
        const char* text;
    };
    const Case cases[] = {
        {1, 0.57f, "57%"},
        {2, 0.0f, "Play EN"},  // stored 0
        {3, 0.0f, "Play EN"},  // nothing stored
        {7, 1.0f, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        // the panel calls it by name at the end of a run
        progress_group->set_active(false);
        reCenter_cards::_currentScene = c.card;
        ASSERT_TRUE(catalogue->call_method("ChangeLevel"));
        EXPECT_TRUE(progress_group->active_self());
        EXPECT_FLOAT_EQ(progress_bar->fill_amount(), c.fill);
        EXPECT_EQ(progress_text->text(), c.text);
        EXPECT_TRUE(progress_bar->enabled());
        EXPECT_TRUE(progress_text->enabled());
    }
    EXPECT_TRUE(progress_text->game_object().get_component<ClassLocalization>()->enabled());
}

TEST_F(CarouselTest, TheCardForLevelsToComeHidesItsProgressAndIsTheUnknown) {
    build();
    engine->step();
    reCenter_cards::_currentScene = 8;
    ASSERT_TRUE(catalogue->call_method("_setStateCir"));
    EXPECT_EQ(title_text->text(), "Spring EN");  // the title is left to ChangeLevel
    EXPECT_EQ(preview->clip(), clips[8]);        // the last card has its preview too
    catalogue->ChangeLevel();
    EXPECT_FALSE(progress_group->active_self());
    EXPECT_EQ(title_text->text(), "The unknown");
}

TEST_F(CarouselTest, SetStateCirPlaysTheChosenCardsSongFromItsBeginning) {
    build();
    engine->step();
    EXPECT_EQ(preview->clip(), clips[0]);  // the catalogue's start
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(title_text->text(), "Spring EN");
    EXPECT_EQ(progress_text->text(), "Play EN");
    engine->run_frames(64);
    ASSERT_GE(preview->time_samples(), 8000);  // a second in (8000 frames a second)

    catalogue->_setStateCir();  // the same card again: from the start
    EXPECT_EQ(preview->time_samples(), 0);
    EXPECT_TRUE(preview->is_playing());
    engine->run_frames(32);
    EXPECT_NEAR(preview->time_samples(), 4000, 125);  // half a second, give or take a frame

    reCenter_cards::_currentScene = 5;
    catalogue->_setStateCir();
    EXPECT_EQ(preview->clip(), clips[5]);
    EXPECT_EQ(preview->time_samples(), 0);
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(title_text->text(), "England EN");

    preview->stop();  // a stopped preview starts again too
    reCenter_cards::_currentScene = 6;
    catalogue->_setStateCir();
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(preview->clip(), clips[6]);
}

TEST_F(CarouselTest, AMissingPreviewClipSilencesThePreviewAndSaysWhich) {
    build();
    catalogue->_clips.resize(8);  // no clip for the last card
    engine->step();
    reCenter_cards::_currentScene = 8;
    catalogue->_setStateCir();
    EXPECT_FALSE(preview->is_playing());
    bool reported = false;
    for (const auto& r : platform::Log::instance().history())
        reported |= r.level == platform::LogLevel::error && r.message.find("card 8") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(CarouselTest, ThePlayButtonStartsTheChosenLevelThroughThePanel) {
    build();
    engine->step();
    for (int i = 0; i < 5; ++i) carousel->GoToButton(true);
    engine->step();
    ASSERT_EQ(reCenter_cards::_currentScene, 5);
    ASSERT_TRUE(preview->is_playing());

    GameObject& menu = ui("menu", *canvas);
    std::vector<core_level*> levels;
    core_panel* panel = nullptr;
    {
        platform::Engine::AwakeBatch batch(*engine);
        for (int i = 0; i < 8; ++i) {
            GameObject& level = engine->create_object("level " + std::to_string(i));
            level.set_active(false);
            levels.push_back(&level.add_component<core_level>());
        }
        panel = &engine->create_object("panel").add_component<core_panel>();
        for (int i = 0; i < 8; ++i) panel->_cLevel[std::size_t(i)] = levels[std::size_t(i)];
        panel->_rCenter = catalogue;
        panel->menuPanel = &menu;
    }
    ASSERT_EQ(core_panel::Instance.get(), panel);

    catalogue->_loadLevel();
    EXPECT_EQ(panel->_currentLvl.get(), levels[5]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(levels[std::size_t(i)]->game_object().active_self(), i == 5) << i;
    EXPECT_FALSE(preview->is_playing());
    EXPECT_FALSE(menu.active_self());
    EXPECT_TRUE(core_panel::_setLevel);
    core_panel::_setLevel = false;
}

TEST_F(CarouselTest, ThePlayButtonWithoutAPanelOnlyReportsIt) {
    build();
    engine->step();
    ASSERT_FALSE(core_panel::Instance);
    catalogue->_loadLevel();
    EXPECT_TRUE(preview->is_playing());
    bool reported = false;
    for (const auto& r : platform::Log::instance().history())
        reported |= r.level == platform::LogLevel::error && r.message.find("panel") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace carousel_testing
