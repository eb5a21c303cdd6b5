/*
 * Checks how anchors, pivot, size delta and anchored position become rectangles on the screen, and
 * how direct writes to a Transform are turned back into those values. The tests build objects
 * under the fixture's canvas, which starts at 800 x 600, and read results with no engine step
 * after the last change, so layout must already be up to date by then. Later tests change the
 * parent, the screen or the canvas scale and check which values stay. Screen y points up from the
 * lower-left corner.
 */
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::UiTest;

void expect_vec(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// Along each axis the size is the anchor span times the canvas size, plus size_delta. On a point
// anchor size_delta is therefore the size itself, while on a stretched one it is a difference: a
// span of 1 with -20 on 800 pixels gives 780.
struct LayoutCase {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
    Vec2 lower_left, upper_right;  // expected world corners, screen pixels on 800 x 600
};

// The pivot point lands at the anchored offset from the anchor. For the upper-right point that is
// (800, 600) + (-10, -10) = (790, 590), and with pivot (1, 1) the 50 x 50 rectangle reaches from
// there down and left to (740, 540).
TEST_F(UiTest, AnchorsPivotAndSizePlaceTheRectangleOnTheScreen) {
    const LayoutCase cases[] = {
        {"centred point", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100}, {350, 250}, {450, 350}},
        {"lower-left point", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        {"upper-right point", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {740, 540}, {790, 590}},
        {"pivot at upper-left", {.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 100}, {400, 200}, {500, 300}},
        {"stretched, inset", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, {10, 10}, {790, 590}},
        {"bottom bar", {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 80}, {0, 0}, {800, 80}},
        {"stretched, off-centre pivot", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-100, 0}, {5, 5}, {705, 605}},
    };
    for (const auto& c : cases) {
        auto& rt = *create_ui_object(engine, c.name, &canvas_object).get_component<RectTransform>();
        rt.set_anchors(c.anchor_min, c.anchor_max);
        rt.set_pivot(c.pivot);
        rt.set_size_delta(c.size_delta);
        rt.set_anchored_position(c.anchored);
        const auto corners = rt.world_corners();
        expect_vec(Vec2(corners[0]), c.lower_left, c.name);
        expect_vec(Vec2(corners[2]), c.upper_right, c.name);
        // the canvas's own space has its origin at the screen's centre
        const UiRect r = rt.rect();
        expect_vec(r.min(), c.lower_left - Vec2(400, 300), c.name);
        expect_vec(r.size(), c.upper_right - c.lower_left, c.name);
        // The world position is the pivot point, not the centre. With the pivot at upper-left it
        // is (400, 200) + (100, 100) * (0, 1) = (400, 300), where the anchor sits.
        expect_vec(Vec2(rt.world_position()), c.lower_left + (c.upper_right - c.lower_left) * c.pivot,
                   c.name);
    }
}

// Offsets are the distances of the lower-left and upper-right corners from their anchors, and size
// delta is their difference: (-30 - 10, -40 - 20) = (-40, -60). Writing one offset must adjust
// size and anchored position together, or the opposite corner would move too.
TEST_F(UiTest, OffsetsMoveOneCornerAndReadBack) {
    auto& stretched = *create_ui_object(engine, "stretched", &canvas_object).get_component<RectTransform>();
    stretched.set_anchors({0, 0}, {1, 1});
    stretched.set_offset_min({10, 20});
    stretched.set_offset_max({-30, -40});
    expect_vec(stretched.offset_min(), {10, 20}, "min");
    expect_vec(stretched.offset_max(), {-30, -40}, "max");
    expect_vec(stretched.size_delta(), {-40, -60}, "size delta");
    expect_vec(Vec2(stretched.world_corners()[0]), {10, 20}, "lower-left");
    expect_vec(Vec2(stretched.world_corners()[2]), {770, 560}, "upper-right");

    // on a point anchor the offsets are the corners around it; the pivot decides the anchored position
    auto& pointed = *create_ui_object(engine, "pointed", &canvas_object).get_component<RectTransform>();
    pointed.set_pivot({0.25f, 0.75f});
    pointed.set_offset_min({-50, -20});
    pointed.set_offset_max({50, 20});
    expect_vec(pointed.size_delta(), {100, 40}, "size");
    // This is offset_min plus size times pivot: -50 + 100 * 0.25 = -25 and -20 + 40 * 0.75 = 10.
    expect_vec(pointed.anchored_position(), {-25, 10}, "anchored");
    expect_vec(pointed.offset_min(), {-50, -20}, "min back");
    expect_vec(Vec2(pointed.world_corners()[0]), {350, 280}, "lower-left");

    // moving only the vertical parts keeps the horizontal ones
    pointed.set_offset_min({pointed.offset_min().x, 0});
    pointed.set_offset_max({pointed.offset_max().x, 0});
    expect_vec(pointed.offset_min(), {-50, 0}, "min x kept");
    expect_vec(pointed.offset_max(), {50, 0}, "max x kept");
    EXPECT_NEAR(pointed.size().y, 0, 1e-4);
}

TEST_F(UiTest, NestedRectanglesFollowTheirParentsPoseAndPlainObjectsInBetween) {
    auto& panel = *create_ui_object(engine, "panel", &canvas_object).get_component<RectTransform>();
    panel.set_size_delta({400, 200});
    panel.set_anchored_position({100, 0});
    auto& badge = *create_ui_object(engine, "badge", &panel.game_object()).get_component<RectTransform>();
    badge.set_anchors({1, 1}, {1, 1});
    badge.set_pivot({1, 1});
    badge.set_size_delta({50, 50});
    expect_vec(Vec2(badge.world_corners()[2]), {700, 400}, "at the panel's upper-right");

    // The scale works about the panel's pivot at (500, 300), so the corner's distance from it
    // doubles from (200, 100) to (400, 200).
    panel.transform().set_local_scale({2, 2, 1});
    expect_vec(Vec2(badge.world_corners()[2]), {900, 500}, "scaled with the panel");
    panel.transform().set_local_euler_angles({0, 0, 90});
    // turned a quarter about the panel's pivot (500, 300): (+400, +200) becomes (-200, +400)
    expect_vec(Vec2(badge.world_corners()[2]), {300, 700}, "turned with the panel");
    // the turned badge is still hit where it now lies
    EXPECT_TRUE(badge.contains_screen_point({320, 680}));
    // Before the turn the badge covered x 800 to 900 and y 400 to 500, so a hit test that ignored
    // the rotation would accept this point.
    EXPECT_FALSE(badge.contains_screen_point({880, 480}));

    // a plain object counts as a rectangle of size zero at its origin
    GameObject& plain = engine.create_object("plain", &canvas_object);
    plain.transform().set_local_position({10, 10, 0});
    auto& dot = *create_ui_object(engine, "dot", &plain).get_component<RectTransform>();
    dot.set_anchors({1, 1}, {1, 1});  // no span to stretch over
    dot.set_size_delta({20, 20});
    // A parent without size puts all anchors on its origin, so only the offsets add up: 400 + 10 +
    // 5 and 300 + 10 + 5.
    dot.set_anchored_position({5, 5});
    expect_vec(Vec2(dot.world_position()), {415, 315}, "under a plain object");
    expect_vec(dot.parent_size(), {0, 0}, "no parent rectangle");
}

TEST_F(UiTest, AScreenResizeRelaysTheCanvasAndItsWidgetsAtOnce) {
    auto& bar = *create_ui_object(engine, "bar", &canvas_object).get_component<RectTransform>();
    bar.set_anchors({0, 1}, {1, 1});
    bar.set_pivot({0.5f, 1});
    bar.set_size_delta({-20, 100});
    auto& corner = *create_ui_object(engine, "corner", &canvas_object).get_component<RectTransform>();
    corner.set_anchors({1, 1}, {1, 1});
    corner.set_pivot({1, 1});
    corner.set_anchored_position({-10, -10});
    // This step comes before the resize and none follows it, so the checks below hold only if
    // set_screen_size lays out the canvas and its children itself.
    engine.step();

    events.set_screen_size(1024, 768);
    // read through the Transform alone: it is already placed
    expect_vec(Vec2(corner.transform().position()), {1014, 758}, "kept its distance from the corner");
    // The bar stretches to 1024 - 20 = 1004 pixels and stays centred, from 10 to 1014. Its height
    // does not stretch, so its lower edge is at 768 - 100 = 668.
    expect_vec(Vec2(bar.world_corners()[0]), {10, 668}, "bar lower-left");
    expect_vec(Vec2(bar.world_corners()[2]), {1014, 768}, "bar upper-right");
    expect_vec(corner.anchored_position(), {-10, -10}, "layout unchanged");
    expect_vec(canvas_object.get_component<RectTransform>()->size(), {1024, 768}, "canvas covers the screen");
}

TEST_F(UiTest, WritingTheTransformDirectlyBecomesTheAnchoredPosition) {
    auto& strip = *create_ui_object(engine, "strip", &canvas_object).get_component<RectTransform>();
    strip.set_size_delta({1000, 100});
    auto& card = *create_ui_object(engine, "card", &strip.game_object()).get_component<RectTransform>();
    card.set_anchors({0, 0.5f}, {0, 0.5f});
    card.set_pivot({0, 0.5f});
    expect_vec(Vec2(card.transform().local_position()), {-500, 0}, "at the strip's left edge");

    // The anchored position is worked back from the written one: the strip's left edge is at local
    // x -500, and 300 - (-500) = 800. Were it not updated, the next layout would put the card back
    // at its old place. Once the strip is 600 wide its edge is at -300, hence local x 500.
    card.transform().set_local_position({300, 0, 0});
    expect_vec(card.anchored_position(), {800, 0}, "local x 300 is 800 from the left edge");
    // it now moves with its anchor like any anchored element
    strip.set_size_delta({600, 100});
    expect_vec(Vec2(card.transform().local_position()), {500, 0}, "300 from the new left edge");
    expect_vec(card.anchored_position(), {800, 0}, "anchored kept");
}

TEST_F(UiTest, ReparentingKeepsTheWorldPositionOrTheAnchoredPosition) {
    auto& left = *create_ui_object(engine, "left", &canvas_object).get_component<RectTransform>();
    left.set_anchors({0, 0}, {0.5f, 1});
    auto& right = *create_ui_object(engine, "right", &canvas_object).get_component<RectTransform>();
    right.set_anchors({0.5f, 0}, {1, 1});
    right.set_size_delta({0, 0});
    left.set_size_delta({0, 0});
    auto& item = *create_ui_object(engine, "item", &left.game_object()).get_component<RectTransform>();
    item.set_anchors({0, 0}, {0, 0});
    item.set_anchored_position({50, 50});
    expect_vec(Vec2(item.world_position()), {50, 50}, "start");

    // The right panel's lower-left corner is at x 400, so keeping the item at world x 50 needs an
    // anchored x of 50 - 400 = -350.
    item.transform().set_parent(&right.transform());  // world position stays
    expect_vec(Vec2(item.world_position()), {50, 50}, "same place");
    expect_vec(item.anchored_position(), {-350, 50}, "measured from the new parent's corner");

    // Here the layout values win over the place on the screen: the same -350 now counts from the
    // left panel's corner at x 0, which moves the item off the screen.
    item.transform().set_parent(&left.transform(), false);  // local values stay
    expect_vec(item.anchored_position(), {-350, 50}, "anchored kept");
    // placed at once, without reading the RectTransform
    expect_vec(Vec2(item.transform().position()), {-350, 50}, "placed under the new parent");
}

TEST_F(UiTest, CanvasScaleFollowsTheScreenAgainstAReferenceResolution) {
    auto& canvas = *canvas_object.get_component<Canvas>();
    canvas.set_scale_mode(Canvas::ScaleMode::scale_with_screen_size);
    canvas.set_reference_resolution({1080, 1920});
    canvas.set_match_width_or_height(0.5f);
    auto& full = *create_ui_object(engine, "full", &canvas_object).get_component<RectTransform>();
    full.set_anchors({0, 0}, {1, 1});
    full.set_size_delta({0, 0});
    auto& button = *create_ui_object(engine, "button", &canvas_object).get_component<RectTransform>();
    button.set_size_delta({200, 100});

    struct Screen {
        int w, h;
        float scale;
    };
    // 1080 x 1080 against 1080 x 1920: width ratio 1, height ratio 0.5625, geometric mean 0.75
    for (Screen s : {Screen{540, 960, 0.5f}, Screen{1080, 1080, 0.75f}, Screen{2160, 3840, 2.0f}}) {
        events.set_screen_size(s.w, s.h);
        EXPECT_NEAR(canvas.scale(), s.scale, 1e-5);
        expect_vec(Vec2(full.world_corners()[2]), {float(s.w), float(s.h)}, "covers the screen");
        // Sizes are in canvas units and corners in pixels. At 1080 x 1080 with scale 0.75 the full
        // rectangle measures 1440 x 1440 units, and the 200 x 100 button covers 150 x 75 pixels.
        expect_vec(full.size(), Vec2(float(s.w), float(s.h)) / s.scale, "in canvas units");
        const auto c = button.world_corners();
        expect_vec(Vec2(c[2] - c[0]), Vec2(200, 100) * s.scale, "scaled button");
    }
    canvas.set_scale_mode(Canvas::ScaleMode::constant_pixel_size);
    canvas.set_scale_factor(2);
    const auto c = button.world_corners();
    expect_vec(Vec2(c[2] - c[0]), {400, 200}, "constant factor");
}

}  // namespace
}  // namespace platform
