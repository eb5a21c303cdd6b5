#include "frontend/carousel/scroll_my_new.h"

#include <gtest/gtest.h>

#include "carousel_fixture.h"

namespace carousel_testing {
namespace {

using platform::AspectRatioFitter;

TEST_F(CarouselTest, LayoutSpacesCardsByScreenWidthOrByCardWidthWhenCardsAreWider) {
    struct Case {
        const char* name;
        float ratio;
        float card_width;  // the spacing unit
        AspectRatioFitter::Mode mode;
        float card_height;
    };
    // the screen is 800 x 600 (4:3)
    const Case cases[] = {
        {"narrower than the screen", 0.75f, 800.0f, AspectRatioFitter::Mode::none, 560.0f},
        {"as wide as the screen", 800.0f / 600.0f, 800.0f, AspectRatioFitter::Mode::none, 560.0f},
        {"wider than the screen", 2.0f, 1200.0f, AspectRatioFitter::Mode::height_controls_width, 600.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        build({.card_ratio = c.ratio, .position_offset = 1.25f, .start_button = 3});
        engine->step();  // start, then the first frame's glide
        const int spacing = static_cast<int>(c.card_width * 1.25f);
        EXPECT_EQ(carousel->bttnDistance, spacing);
        EXPECT_FLOAT_EQ(carousel->bttnDistanceWorld, c.card_width * 1.25f);  // the canvas is at scale 1
        EXPECT_EQ(carousel->bttnLenght, 9);
        EXPECT_EQ(carousel->distance.size(), 9u);
        EXPECT_EQ(carousel->distReposition.size(), 9u);
        EXPECT_TRUE(carousel->_isInit);
        for (int i = 0; i < 9; ++i) {
            const auto& card = cards[std::size_t(i)]->game_object();
            EXPECT_FLOAT_EQ(card.transform().local_position().x, c.card_width * float(i) * 1.25f) << i;
            EXPECT_EQ(card.transform().local_scale(), platform::Vec3(1, 1, 1)) << i;
            EXPECT_TRUE(card.active_self()) << i;
            EXPECT_EQ(card.get_component<AspectRatioFitter>()->mode(), c.mode) << i;
            EXPECT_FLOAT_EQ(card.get_component<RectTransform>()->size().y, c.card_height) << i;
        }
        if (c.mode == AspectRatioFitter::Mode::height_controls_width) {
            EXPECT_FLOAT_EQ(cards[0]->rect_transform().size().x, 1200.0f);  // the fitter follows the height
        }
        // placed on the third card, then one frame of the glide back to the chosen card 0
        EXPECT_FLOAT_EQ(strip_x(), -2.0f * float(spacing) * (1.0f - 10.0f / 64.0f));
        EXPECT_EQ(counter_text->text(), "counter from the scene");  // written only when the choice changes
    }
}

TEST_F(CarouselTest, QuickSwipesMoveOneCardAndWrapAroundBothWays) {
    build();
    engine->step();
    const float d = float(carousel->bttnDistance);
    ASSERT_EQ(d, 800.0f);
    EXPECT_TRUE(play_button_shown());

    quick_swipe(+200);  // finger to the right: the previous card, which from card 0 is the last one
    EXPECT_EQ(carousel->minButtonNum, 8);
    EXPECT_FALSE(play_button_shown());  // the coming-soon card cannot be played
    settle();
    EXPECT_NEAR(strip_x(), d, 0.5f);  // one card to the right, not eight to the left
    EXPECT_NEAR(card_world_x(8), center_world_x(), 0.5f);
    EXPECT_EQ(counter_text->text(), "9/9");

    quick_swipe(-200);  // to the left: from the last card back to the first
    EXPECT_EQ(carousel->minButtonNum, 0);
    EXPECT_TRUE(play_button_shown());
    settle();
    EXPECT_NEAR(strip_x(), 0.0f, 0.5f);
    EXPECT_NEAR(card_world_x(0), center_world_x(), 0.5f);

    // Eleven swipes to the left go round once and on: each one card further, the cards carried along.
    for (int k = 1; k <= 11; ++k) {
        quick_swipe(-200);
        EXPECT_EQ(carousel->minButtonNum, k % 9) << k;
        EXPECT_EQ(play_button_shown(), k % 9 != 8) << k;
        settle();
        EXPECT_NEAR(strip_x(), -float(k) * d, 0.5f) << k;
        EXPECT_NEAR(card_world_x(k % 9), center_world_x(), 0.5f) << k;
        EXPECT_EQ(reCenter_cards::_currentScene, k % 9) << k;
        EXPECT_EQ(counter_text->text(), std::to_string(k % 9 + 1) + "/9") << k;
    }
}

TEST_F(CarouselTest, ADragAsLongAsTheSwipeTimeIsNoSwipeAndTheStripGlidesBack) {
    struct Case {
        int frames;  // from drag begin to drag end, 1/64 s each; time_swipe is 0.25 s = 16 frames
        int chosen;
    };
    const Case cases[] = {{15, 1}, {16, 0}, {40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        fresh();
        build();
        engine->step();
        drag(-300, 0, c.frames);
        EXPECT_EQ(carousel->minButtonNum, c.chosen);
        EXPECT_FALSE(carousel->dragging);
        EXPECT_FLOAT_EQ(carousel->x2 - carousel->x1, -240.0f);
        // the strip followed the finger while dragging and has not yet come back
        EXPECT_LT(strip_x(), -100.0f);
        settle();
        EXPECT_NEAR(strip_x(), -800.0f * float(c.chosen), 0.5f);
    }
}

TEST_F(CarouselTest, TheStripRestsWhileDraggedAndAQuickDragWithoutSidewaysMovementChoosesTheNextCard) {
    build();
    engine->step();
    auto& input = engine->system<platform::Input>();
    input.inject_pointer_down(400, 300);
    engine->step();
    input.inject_pointer_move(400, 380);  // straight up
    engine->step();
    EXPECT_TRUE(carousel->dragging);
    strip->set_anchored_position({-123, 0});
    engine->run_frames(10);
    EXPECT_FLOAT_EQ(strip_x(), -123.0f);  // no glide during a drag
    input.inject_pointer_up(400, 380);
    engine->step();
    EXPECT_EQ(carousel->minButtonNum, 1);
    settle();
    EXPECT_NEAR(strip_x(), -800.0f, 0.5f);
}

TEST_F(CarouselTest, TheCatalogueFollowsTheChoiceOneFrameLater) {
    build();
    engine->step();
    EXPECT_EQ(preview->clip(), clips[0]);
    EXPECT_EQ(title_text->text(), "Spring EN");
    carousel->GoToButton(true);
    EXPECT_EQ(carousel->minButtonNum, 1);
    EXPECT_EQ(reCenter_cards::_currentScene, 0);
    EXPECT_EQ(title_text->text(), "Spring EN");
    EXPECT_EQ(counter_text->text(), "counter from the scene");
    engine->step();
    EXPECT_EQ(carousel->_curLevel, 1);
    EXPECT_EQ(reCenter_cards::_currentScene, 1);
    EXPECT_EQ(title_text->text(), "Summer EN");
    EXPECT_EQ(counter_text->text(), "2/9");
    EXPECT_EQ(preview->clip(), clips[1]);
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(progress_text->text(), "Play EN");  // ChangeLevel ran too: no best result yet
}

TEST_F(CarouselTest, TheLastCardRaisesTheEventWithTrueAndOnlyThen) {
    std::vector<bool> raised;
    const auto handle = scroll_myNew::OnLastChoosenCard.Add([&](bool last) { raised.push_back(last); });
    build();
    engine->step();
    carousel->GoToButton(false);  // 0 -> 8
    carousel->GoToButton(false);  // 8 -> 7
    carousel->GoToButton(true);   // 7 -> 8
    carousel->GoToButton(true);   // 8 -> 0
    scroll_myNew::OnLastChoosenCard.Remove(handle);
    EXPECT_EQ(raised, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CarouselTest, ComingSoonCardListensOnlyWhileActive) {
    // the event's own empty handler, and nothing left behind by earlier scenes
    EXPECT_EQ(scroll_myNew::OnLastChoosenCard.Count(), 1u);
    build();
    engine->step();
    EXPECT_EQ(scroll_myNew::OnLastChoosenCard.Count(), 2u);
    canvas->get_component<ComingSoonCard>()->set_enabled(false);
    carousel->GoToButton(false);  // to the last card, unheard
    EXPECT_TRUE(play_button_shown());
    canvas->get_component<ComingSoonCard>()->set_enabled(true);
    carousel->GoToButton(true);
    carousel->GoToButton(false);
    EXPECT_FALSE(play_button_shown());
    engine->destroy(*canvas);
    engine->step();
    EXPECT_EQ(scroll_myNew::OnLastChoosenCard.Count(), 1u);
}

TEST_F(CarouselTest, ACopyOfTheMenuDrivesItsOwnStrip) {
    build();
    canvas->set_active(false);  // the template stays out of the way
    GameObject& copy = engine->instantiate(*canvas);
    copy.set_active(true);
    engine->step();
    auto* copied = copy.get_component<scroll_myNew>();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->panel.get(), strip);
    platform::Transform* copied_strip = copy.transform().find("area/panel");
    ASSERT_NE(copied_strip, nullptr);
    EXPECT_EQ(&copied->panel->game_object(), &copied_strip->game_object());
    EXPECT_EQ(&copied->bttn[3]->game_object(), &copied_strip->child(3).game_object());
    EXPECT_EQ(copied->_rCenter->game_object().parent(), &copy);
    quick_swipe(-200);  // over the copy's area: its trigger calls the copy's carousel
    EXPECT_EQ(copied->minButtonNum, 1);
    EXPECT_EQ(carousel->minButtonNum, 0);
}

TEST_F(CarouselTest, LostCardPutsTheStripOnTheChosenCardAtOnceAndRestartsItsPreview) {
    build();
    engine->step();
    for (int i = 0; i < 3; ++i) carousel->GoToButton(true);
    settle();
    ASSERT_EQ(preview->clip(), clips[3]);
    ASSERT_GT(preview->time_samples(), 0);  // card 3's song has been playing for a while
    strip->set_anchored_position({-500, 0});

    ASSERT_NE(engine->find("Canvas"), nullptr);
    EXPECT_TRUE(engine->find("Canvas")->send_message("_lostCard"));
    EXPECT_FLOAT_EQ(strip_x(), -2400.0f);
    EXPECT_EQ(carousel->_curLevel, 3);
    EXPECT_EQ(reCenter_cards::_currentScene, 3);
    EXPECT_EQ(preview->clip(), clips[3]);
    EXPECT_EQ(preview->time_samples(), 0);
    EXPECT_TRUE(preview->is_playing());
    EXPECT_EQ(title_text->text(), "Winter EN");
    engine->step();
    EXPECT_NEAR(card_world_x(3), center_world_x(), 0.5f);
}

}  // namespace
}  // namespace carousel_testing
