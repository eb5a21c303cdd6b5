// Choosing a card on the menu by swiping the carousel, and playing it with the play button.
#include "frontend/localizator.h"
#include "scenario_fixture.h"

namespace {

using scenario::ScenarioTest;

class CarouselScenario : public ScenarioTest {};

TEST_F(CarouselScenario, SwipesChooseTheCardAndThePlayButtonPlaysIt) {
    write_card_level(1, "!" + scenario::plain(40));
    open_menu();
    auto& numbers = *carousel()._numScene;
    const auto settle = [&] { engine.run_frames(60); };  // the strip glides onto the chosen card

    // a quick swipe to the right on the first card wraps round to the card for levels to come
    swipe_right();
    settle();
    EXPECT_EQ(reCenter_cards::_currentScene, 8);
    EXPECT_EQ(numbers.text(), "9/9");
    EXPECT_EQ(text_of("Canvas/menuPanel/catalogue/_sceneName"), "The unknown");
    EXPECT_FALSE(shown("Canvas/menuPanel/playBtn"));
    EXPECT_FALSE(shown("Canvas/menuPanel/catalogue/_panelProgress"));

    // two quick swipes to the left: the first card, then the second
    swipe_left();
    settle();
    EXPECT_EQ(numbers.text(), "1/9");
    EXPECT_TRUE(shown("Canvas/menuPanel/playBtn"));
    swipe_left();
    settle();
    // a slow drag is no swipe: the strip glides back to the chosen card
    drag(-400, 60);
    settle();

    EXPECT_EQ(reCenter_cards::_currentScene, 1);
    EXPECT_EQ(numbers.text(), "2/9");
    EXPECT_EQ(text_of("Canvas/menuPanel/catalogue/_sceneName"), Localizator::GetString("Summer"));
    EXPECT_EQ(text_of("Canvas/menuPanel/catalogue/_panelProgress/_progressText"),
              Localizator::GetString("Play"));
    EXPECT_EQ(preview().clip(), catalogue()._clips[1]);
    EXPECT_TRUE(preview().is_playing());
    const auto& card = carousel().bttn[1];
    EXPECT_NEAR(carousel().panel->anchored_position().x,
                -platform::rect_transform_of(card->game_object()).anchored_position().x, 1.0f);

    click("Canvas/menuPanel/playBtn");
    EXPECT_FALSE(shown(panel().menuPanel));
    EXPECT_TRUE(shown(panel().gamePanel));
    EXPECT_FALSE(preview().is_playing());
    ASSERT_EQ(&level(), panel()._cLevel[1].get());
    EXPECT_TRUE(level().game_object().active_self());
    EXPECT_FALSE(panel()._cLevel[0]->game_object().active_self());
    EXPECT_EQ(events(), (std::vector<std::string>{"init balancer", "LogStartScene_Summer"}));

    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(song().is_playing());
    tap();
    EXPECT_TRUE(song().is_playing());
    EXPECT_EQ(song().clip(), level()._clipLevel);
    ASSERT_TRUE(wait_until_tile(5));
    EXPECT_TRUE(level()._side);
    EXPECT_NEAR(user().z, 0, 1e-4);
    EXPECT_TRUE(standing());
    EXPECT_EQ(text_of("Canvas/gamePanel/progressDisplay/_textProgress"),
              std::to_string(level()._progressInt) + "%");
}

TEST_F(CarouselScenario, TheStripFollowsTheFingerWhileADragLasts) {
    open_menu();
    engine.run_frames(60);
    auto& input = engine.system<platform::Input>();
    const auto strip_x = [&] { return carousel().panel->anchored_position().x; };
    const float rest = strip_x();
    const float y = 960;

    input.inject_pointer_down(540, y);
    engine.step();
    input.inject_pointer_move(520, y);  // past the drag threshold: the drag begins here
    engine.step();
    input.inject_pointer_move(240, y);
    engine.step();
    EXPECT_NEAR(strip_x(), rest - 280, 1.0f);
    engine.run_frames(30);  // the finger rests: so does the strip
    EXPECT_NEAR(strip_x(), rest - 280, 1.0f);
    input.inject_pointer_move(700, y);  // and back past where it began
    engine.step();
    EXPECT_NEAR(strip_x(), rest + 180, 1.0f);

    // let go after a slow drag: no swipe, the strip glides back onto the chosen card
    input.inject_pointer_up(700, y);
    engine.run_frames(60);
    EXPECT_EQ(reCenter_cards::_currentScene, 0);
    EXPECT_NEAR(strip_x(), rest, 1.0f);
}

TEST_F(CarouselScenario, AnOrdinarySwipeMovesOneCard) {
    open_menu();
    // a finger crossing a third of the screen in 0.4 s
    drag(-360, 24);
    engine.run_frames(60);
    EXPECT_EQ(reCenter_cards::_currentScene, 1);
    drag(360, 24);
    engine.run_frames(60);
    EXPECT_EQ(reCenter_cards::_currentScene, 0);
    // a drag of a whole second is no swipe
    drag(-360, 60);
    engine.run_frames(60);
    EXPECT_EQ(reCenter_cards::_currentScene, 0);
}

// The menu as the program opens it, with everything its scene carries, in a player's language.
class MenuOpensScenario : public ScenarioTest, public ::testing::WithParamInterface<platform::Language> {
protected:
    MenuOpensScenario() { engine.device().set_language(GetParam()); }
    std::string progress_text() { return text_of("Canvas/menuPanel/catalogue/_panelProgress/_progressText"); }
    std::string title() { return text_of("Canvas/menuPanel/catalogue/_sceneName"); }
};

TEST_P(MenuOpensScenario, TheChosenCardShowsItsStoredBest) {
    // a run of Spring ended at 28 % in an earlier start of the program
    engine.prefs().set_int("best_spring", 28);
    open_menu();
    engine.run_frames(10);
    EXPECT_EQ(progress_text(), "28%");
    EXPECT_FLOAT_EQ(catalogue()._progressImage->fill_amount(), 0.28f);
    EXPECT_EQ(title(), Localizator::GetString("Spring"));

    // a card without a best result says "Play" in the player's language, and the next with one its
    // percent again
    engine.prefs().set_int("best_autumn", 57);
    swipe_left();
    engine.run_frames(30);
    EXPECT_EQ(progress_text(), Localizator::GetString("Play"));
    swipe_left();
    engine.run_frames(30);
    EXPECT_EQ(progress_text(), "57%");
}

TEST_P(MenuOpensScenario, OpenedOnTheCardForLevelsToComeItIsTheUnknown) {
    reCenter_cards::_currentScene = 8;  // chosen before the menu was opened again
    open_menu();
    engine.run_frames(60);
    EXPECT_EQ(title(), "The unknown");
    EXPECT_FALSE(shown("Canvas/menuPanel/catalogue/_panelProgress"));
    // the strip stands on that card, with its number, and it cannot be played
    EXPECT_EQ(carousel().minButtonNum, 8);
    EXPECT_EQ(carousel()._numScene->text(), "9/9");
    EXPECT_NEAR(carousel().panel->anchored_position().x,
                -platform::rect_transform_of(carousel().bttn[8]->game_object()).anchored_position().x, 1.0f);
    EXPECT_FALSE(shown("Canvas/menuPanel/playBtn"));
    EXPECT_EQ(reCenter_cards::_currentScene, 8);

    // one swipe on brings the first card back, its title localized
    swipe_left();
    engine.run_frames(30);
    EXPECT_EQ(title(), Localizator::GetString("Spring"));
    EXPECT_EQ(carousel()._numScene->text(), "1/9");
    EXPECT_TRUE(shown("Canvas/menuPanel/playBtn"));
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuOpensScenario,
                         ::testing::Values(platform::Language::english, platform::Language::russian),
                         [](const auto& info) {
                             return info.param == platform::Language::english ? "English" : "Russian";
                         });

}  // namespace
