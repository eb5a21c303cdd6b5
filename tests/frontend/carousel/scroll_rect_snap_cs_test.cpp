/*
 * Runs the snapping card strip in a small simulated engine and checks how cards scale, which card
 * the strip settles on and how the glide to a chosen card ends. The fixture builds the canvas,
 * strip, three cards and centre marker; a test then moves the strip, steps frames and reads
 * positions and scales back. Frames last a fixed 1/64 second, so the movement in one frame can be
 * computed in the expectation. A strip that must stay where a test puts it needs a drag in
 * progress, since a free strip is pulled to a card.
 */
#include "frontend/carousel/scroll_rect_snap_cs.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace {

using platform::Vec3;

// Three cards 100 units apart on a strip at the screen centre, over the centre marker.
class SnapTest : public ::testing::Test {
protected:
    SnapTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        engine.system<platform::EventSystem>().set_screen_size(800, 600);
        // The batch lives until the constructor returns, so the objects and field assignments
        // below fall within its lifetime.
        platform::Engine::AwakeBatch batch(engine);
        auto& canvas = platform::create_ui_object(engine, "Canvas");
        canvas.add_component<platform::Canvas>();
        auto& strip_object = platform::create_ui_object(engine, "strip", &canvas);
        strip = strip_object.get_component<platform::RectTransform>();
        snap = &canvas.add_component<ScrollRectSnap_CS>();
        for (int i = 0; i < 3; ++i) {
            auto& card = platform::create_ui_object(engine, "card " + std::to_string(i), &strip_object);
            card.get_component<platform::RectTransform>()->set_anchored_position({100.0f * float(i), 0});
            card.add_component<platform::Image>();
            snap->bttn.emplace_back(&card.add_component<platform::Button>());
        }
        snap->panel = strip;
        snap->center =
            platform::create_ui_object(engine, "center", &canvas).get_component<platform::RectTransform>();
        snap->ScaleFrom = {1, 1};
        snap->ScaleTo = {2, 3};
    }
    Vec3 scale_of(int card) const { return snap->bttn[std::size_t(card)]->transform().local_scale(); }
    float strip_x() const { return strip->anchored_position().x; }

    // Declared before the pointers below, which do not own what they point at: strip and snap
    // refer to components of objects created in this engine.
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 64.0)};
    platform::RectTransform* strip = nullptr;
    ScrollRectSnap_CS* snap = nullptr;
};

TEST_F(SnapTest, CardsGrowTowardsTheCentreWithinTwentyUnits) {
    engine.step();
    // The factors are ScaleTo minus ScaleFrom: 2 - 1 = 1 for x and 3 - 1 = 2 for y.
    EXPECT_FLOAT_EQ(snap->factor_scale_X, 1.0f);
    EXPECT_FLOAT_EQ(snap->factor_scale_Y, 2.0f);
    EXPECT_EQ(snap->bttnDistance, 100);
    EXPECT_EQ(snap->bttnLength, 3);
    struct Case {
        float strip;  // anchored x, set before the frame
        Vec3 card0, card1;
    };
    // Card k is strip + 100 * k units from the centre, and within 20 units its scale is ScaleFrom
    // + factor * (1 - distance / 20). At -85 card 1 is 15 units off, which leaves a quarter: 1 + 1
    // * 0.25 = 1.25 and 1 + 2 * 0.25 = 1.5.
    const Case cases[] = {
        {0, {2, 3, 1}, {1, 1, 1}},          // card 0 centred
        {-5, {1.75f, 2.5f, 1}, {1, 1, 1}},  // 5 units off: three quarters of the way
        {10, {1.5f, 2, 1}, {1, 1, 1}},      // the other side alike
        {-20, {1, 1, 1}, {1, 1, 1}},        // 20 units: back to ScaleFrom
        {-85, {1, 1, 1}, {1.25f, 1.5f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strip);
        strip->set_anchored_position({c.strip, 0});
        snap->StartDrag();  // hold the strip where it was put
        engine.step();
        EXPECT_FLOAT_EQ(strip_x(), c.strip);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(scale_of(0)[k], c.card0[k]);
            EXPECT_FLOAT_EQ(scale_of(1)[k], c.card1[k]);
        }
    }
}

TEST_F(SnapTest, SnapsToTheNearestCardAndATieGoesToTheLaterOne) {
    engine.step();
    struct Case {
        float strip;
        int nearest;
    };
    // At -50 cards 0 and 1 are both 50 units away and card 1 is chosen. The positions -260 and 40
    // lie beyond the ends of the row, where the last and the first card remain the nearest.
    const Case cases[] = {{-40, 0}, {-60, 1}, {-50, 1}, {-150, 2}, {-260, 2}, {40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strip);
        snap->StartDrag();
        strip->set_anchored_position({c.strip, 0});
        engine.step();
        EXPECT_EQ(snap->minButtonNum, c.nearest);
        EXPECT_FLOAT_EQ(strip_x(), c.strip);  // no snapping while dragged
        // The pull begins with the first frame after the drag: from -60 towards -100 it gives -60
        // - 40 * 5 / 64 = -63.125.
        snap->EndDrag();
        engine.step();
        // frame time * 5 of the way per frame
        EXPECT_NEAR(strip_x(), c.strip + (-100.0f * float(c.nearest) - c.strip) * 5.0f / 64.0f, 1e-3f);
        engine.run_frames(400);
        EXPECT_NEAR(strip_x(), -100.0f * float(c.nearest), 0.01f);
    }
}

TEST_F(SnapTest, MoveFirstCardGlidesToItsCardThenRestsUntilADragEnds) {
    engine.step();
    snap->num_mem_point = 2;
    snap->MoveFirstCard();
    engine.step();
    EXPECT_TRUE(snap->move_first_card);
    EXPECT_EQ(snap->minButtonNum, 2);  // the move is aimed at its card, however far the others are
    engine.run_frames(400);
    EXPECT_FALSE(snap->move_first_card);
    // Arrival leaves dragging true without a StartDrag call, so the strip rests until EndDrag.
    EXPECT_TRUE(snap->dragging);
    const float rested = strip_x();
    EXPECT_NEAR(rested, -200.0f, 10.0f);  // arrived within 10 units and stopped there
    // Here card 1 is 30 units off and card 2 is 70, so the release below must settle on card 1 and
    // not return to card 2.
    strip->set_anchored_position({-130, 0});
    engine.run_frames(10);
    EXPECT_FLOAT_EQ(strip_x(), -130.0f);  // resting: nothing pulls it back
    snap->EndDrag();
    engine.run_frames(400);
    EXPECT_NEAR(strip_x(), -100.0f, 0.01f);
}

}  // namespace
