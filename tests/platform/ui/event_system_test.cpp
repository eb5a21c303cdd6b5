/*
 * Checks how injected pointer input becomes clicks, drags and handler calls on widgets. Input
 * waits until the engine steps a frame; then the raycast finds the topmost widget that takes the
 * pointer, and the event goes to the nearest handler for its kind on that widget or above it. tap
 * runs the frames it needs, so its effects can be checked right after. Results are read from a
 * click counter or from the log that probe fills.
 */
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::UiTest;
using K = PointerEventKind;

// Positions share one origin and are not relative to the parent: the panel covers 100..400 by
// 100..300, the button 150..250 by 150..200, so (200, 175) is the button's middle.
class ButtonTest : public UiTest {
protected:
    ButtonTest() {
        panel = &widget("panel", 100, 100, 300, 200);
        button_object = &widget("button", 150, 150, 100, 50, panel);
        button_object->add_component<Image>();
        button = &button_object->add_component<Button>();
        button->on_click.add([this] { ++clicks; });
    }
    GameObject* panel;
    GameObject* button_object;
    Button* button;
    int clicks = 0;
};

// A button reacts if it is interactable itself and no group that counts for it is switched off. In
// the last row the outer group is off, but the inner one ignores it, so the click counts.
TEST_F(ButtonTest, AClickFiresOnceOnlyWhileTheButtonIsInteractable) {
    struct Case {
        const char* name;
        bool interactable;
        bool group_interactable;
        bool inner_group_ignores_parent;
        int clicks;
    };
    const Case cases[] = {
        {"plain", true, true, false, 1},
        {"button not interactable", false, true, false, 0},
        {"group not interactable", true, false, false, 0},
        {"inner group ignores the one above", true, false, true, 1},
    };
    auto& outer = panel->add_component<CanvasGroup>();
    auto& inner = button_object->add_component<CanvasGroup>();
    for (const auto& c : cases) {
        clicks = 0;
        button->set_interactable(c.interactable);
        outer.set_interactable(c.group_interactable);
        inner.set_ignore_parent_groups(c.inner_group_ignores_parent);
        tap(200, 175);
        // Further frames without input: a click that fired again later would raise the count above
        // 1.
        engine.run_frames(3);
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST_F(ButtonTest, AClickNeedsTheReleaseOverTheSameButtonAndAFrameOfItsOwn) {
    input.inject_pointer_down(200, 175);
    engine.step();
    EXPECT_TRUE(button->is_pressed());
    EXPECT_EQ(events.pressed_object(), button_object);
    EXPECT_EQ(clicks, 0);  // a click waits for the release
    // (390, 290) is inside the panel but past the button, which ends at (250, 200). The press ends
    // there without a click.
    input.inject_pointer_move(390, 290);
    input.inject_pointer_up(390, 290);  // let go over the panel
    engine.step();
    EXPECT_FALSE(button->is_pressed());
    EXPECT_EQ(clicks, 0);

    // down and up before one frame still make a click, in that frame
    input.inject_pointer_down(200, 175);
    input.inject_pointer_up(201, 176);
    EXPECT_EQ(clicks, 0);
    engine.step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ALabelOnTheButtonPassesTheClickUpToIt) {
    auto& label = widget("label", 160, 160, 80, 30, button_object).add_component<Text>();
    label.set_text("Play");
    // The raycast answers with the label, not the button. The click still arrives because the
    // search for a handler starts at the hit object and goes up through its parents.
    EXPECT_EQ(events.raycast({200, 175}), &label.game_object());
    tap(200, 175);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, WhatDoesNotTakeThePointerLetsItThroughToTheButtonBelow) {
    auto& cover = image("cover", 0, 0, 800, 600);  // over everything, as the last child
    struct Case {
        const char* name;
        std::function<void()> set;
        int clicks;
    };
    CanvasGroup* group = nullptr;
    // The rows build on each other and must stay in this order: from the third on, set() first
    // turns the previous row's switch back, so that a single cause lets the click through. The
    // fourth row also uses the group that the third one creates.
    const Case cases[] = {
        {"an image on top catches the click", [] {}, 0},
        {"raycast target off", [&] { cover.set_raycast_target(false); }, 1},
        {"group that does not block raycasts",
         [&] {
             cover.set_raycast_target(true);
             group = &cover.game_object().add_component<CanvasGroup>();
             group->set_blocks_raycasts(false);
         },
         1},
        {"disabled image",
         [&] {
             group->set_blocks_raycasts(true);
             cover.set_enabled(false);
         },
         1},
        {"inactive object",
         [&] {
             cover.set_enabled(true);
             cover.game_object().set_active(false);
         },
         1},
    };
    for (const auto& c : cases) {
        clicks = 0;
        c.set();
        tap(200, 175);
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST_F(UiTest, TheTopmostWidgetTakesThePointer) {
    auto& first = image("first", 0, 0, 200, 200);
    auto& second = image("second", 100, 100, 200, 200);  // later sibling: drawn over the first
    auto& child = image("child", 10, 10, 50, 50, &first.game_object());
    EXPECT_EQ(events.raycast({150, 150}), &second.game_object());
    // (80, 80) is past the child, which ends at 60, and before second, which starts at 100.
    EXPECT_EQ(events.raycast({80, 80}), &first.game_object());
    EXPECT_EQ(events.raycast({20, 20}), &child.game_object());
    EXPECT_EQ(events.raycast({500, 500}), nullptr);

    // a second canvas made later sorts by its order, then comes later at equal orders
    GameObject& overlay = create_ui_object(engine, "Overlay");
    auto& overlay_canvas = overlay.add_component<Canvas>();
    auto& popup = image("popup", 0, 0, 400, 400, nullptr);
    popup.transform().set_parent(&overlay.transform(), false);
    EXPECT_EQ(events.raycast({150, 150}), &popup.game_object());
    // The sort order outweighs age: at -1 the overlay falls below the main canvas although it was
    // made later.
    overlay_canvas.set_sort_order(-1);
    EXPECT_EQ(events.raycast({150, 150}), &second.game_object());
    canvas_object.get_component<Canvas>()->set_sort_order(-2);
    EXPECT_EQ(events.raycast({150, 150}), &popup.game_object());

    const auto order = events.graphics_in_draw_order();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), &first);
    EXPECT_EQ(order.back(), &popup);
}

// The card takes presses and clicks but no drags, so a drag that starts on it lands on the area,
// its parent.
TEST_F(UiTest, ADragBeginsPastTheThresholdAndGoesToTheDragHandlerAbove) {
    GameObject& area = widget("area", 0, 0, 800, 300);
    area.add_component<Image>();
    probe(area, "area", {K::begin_drag, K::drag, K::end_drag});
    GameObject& card = widget("card", 100, 50, 200, 200, &area);
    card.add_component<Image>();
    probe(card, "card", {K::down, K::up, K::click});
    std::vector<Vec2> drag_deltas;
    area.get_component<EventTrigger>()->drag.add([&](const PointerEvent& e) {
        drag_deltas.push_back(e.delta);
        // dragged is the object that handles the drag, pressed the one that took the down. The
        // press position stays where the pointer went down, not where the drag began.
        EXPECT_EQ(e.dragged, &area);
        EXPECT_EQ(e.pressed, &card);
        EXPECT_EQ(e.press_position, Vec2(150, 100));
    });

    input.inject_pointer_down(150, 100);
    engine.step();
    input.inject_pointer_move(159, 100);  // 9 pixels: not yet
    engine.step();
    EXPECT_EQ(log, (std::vector<std::string>{"card:down"}));
    EXPECT_FALSE(events.dragging());
    input.inject_pointer_move(160, 100);  // 10 pixels from where it went down
    engine.step();
    EXPECT_TRUE(events.dragging());
    input.inject_pointer_move(180, 100);
    engine.step();
    input.inject_pointer_up(180, 100);
    engine.step();
    // the card got its release but no click: the press turned into a drag
    EXPECT_EQ(log, (std::vector<std::string>{"card:down", "area:begin", "area:drag", "area:drag", "card:up",
                                             "area:end"}));
    // Deltas count from the pointer's last position, not from the press: 160 - 159 = 1 in the
    // frame that sends begin and drag together, then 180 - 160 = 20.
    EXPECT_EQ(drag_deltas, (std::vector<Vec2>{{1, 0}, {20, 0}}));
    EXPECT_FALSE(events.dragging());
}

TEST_F(UiTest, AHandlerTakesOnlyItsKindsTheRestGoOnUp) {
    GameObject& outer = widget("outer", 0, 0, 400, 400);
    outer.add_component<Image>();
    // outer takes the down as well, so a down that went on past inner would show as an extra
    // entry.
    probe(outer, "outer", {K::down, K::click});
    GameObject& inner = widget("inner", 100, 100, 100, 100, &outer);
    inner.add_component<Image>();
    probe(inner, "inner", {K::down});
    tap(150, 150);
    // the down stops at the nearest down handler; the click goes to the nearest click handler
    EXPECT_EQ(log, (std::vector<std::string>{"inner:down", "outer:click"}));
}

TEST_F(UiTest, InactiveObjectsReceiveNothing) {
    GameObject& target = widget("target", 0, 0, 100, 100);
    target.add_component<Image>();
    probe(target, "t", all_kinds);
    target.set_active(false);
    tap(50, 50);
    EXPECT_TRUE(log.empty());

    // switched off between press and release: no release, no click
    target.set_active(true);
    input.inject_pointer_down(50, 50);
    engine.step();
    target.set_active(false);
    input.inject_pointer_up(50, 50);
    engine.step();
    // Active again for one more frame: the missed release must not be delivered late.
    target.set_active(true);
    engine.step();
    EXPECT_EQ(log, (std::vector<std::string>{"t:down"}));

    // a disabled handler component is skipped too
    log.clear();
    target.get_component<EventTrigger>()->set_enabled(false);
    tap(50, 50);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace platform
