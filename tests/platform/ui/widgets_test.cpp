/*
 * Exercises the display widgets on the fixture's simulated 800 x 600 screen, setting properties
 * through the public setters and comparing what the getters and rectangles then say. Fill amount,
 * native size, fitter modes and group alpha are read back straight after the setter, with no frame
 * in between. The fitter that follows its parent and the scroll view need engine steps, since what
 * they react to is a changed screen or an injected pointer.
 */
#include <cmath>

#include "platform/ui/ratio_fitter.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/scroll_rect.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::UiTest;

TEST_F(UiTest, FillAmountStaysBetweenNothingAndAll) {
    auto& bar = image("bar", 0, 0, 100, 10);
    EXPECT_FLOAT_EQ(bar.fill_amount(), 1);
    // NaN has to be caught on its own: it compares false with both ends of the range, so a clamp
    // made of comparisons can let it through. Here it counts as nothing.
    const std::pair<float, float> cases[] = {{0.57f, 0.57f}, {-0.5f, 0}, {1.7f, 1}, {NAN, 0}, {0, 0}, {1, 1}};
    for (auto [set, want] : cases) {
        bar.set_fill_amount(set);
        EXPECT_FLOAT_EQ(bar.fill_amount(), want) << set;
    }
}

TEST_F(UiTest, NativeSizeTakesThePicturesPixelsOnAPointAnchor) {
    auto texture = std::make_shared<Texture>();
    texture->name = "atlas";
    texture->width = 256;
    texture->height = 128;
    auto whole = Picture::of_texture(texture);
    EXPECT_EQ(whole->name, "atlas");
    EXPECT_EQ(whole->size(), Vec2(256, 128));
    // A 64 x 32 cut out of the 256 x 128 atlas, so a native size taken from the whole texture
    // would show.
    auto icon = std::make_shared<Picture>(Picture{"icon", texture, {64, 0, 64, 32}});

    auto& img = image("icon", 0, 0, 10, 10);
    auto& rt = img.rect_transform();
    rt.set_anchors({0.2f, 0.5f}, {0.8f, 1});
    // Without a picture the call has to leave the rectangle alone, anchors included; the stretched
    // maximum anchor checked next shows that it did.
    img.set_native_size();  // nothing to measure yet
    EXPECT_EQ(rt.anchor_max(), Vec2(0.8f, 1));
    img.set_picture(icon);
    img.set_native_size();
    // The anchors must meet for the size to be fixed: stretched from 0.2 to 0.8 of an 800 wide
    // parent they alone would span 480 pixels.
    EXPECT_EQ(rt.anchor_max(), rt.anchor_min());
    EXPECT_EQ(rt.size(), Vec2(64, 32));
}

TEST_F(UiTest, AspectRatioFitterModes) {
    struct Case {
        AspectRatioFitter::Mode mode;
        Vec2 size;  // for a 200 x 100 rectangle, ratio 0.5, in an 800 x 600 parent
    };
    using M = AspectRatioFitter::Mode;
    // The ratio is width over height. Width 200 gives height 200 / 0.5 = 400, and height 100 gives
    // width 50. Fitting is limited by the parent's height, 600 x 0.5 = 300 wide; enveloping has to
    // cover its width, 800 / 0.5 = 1600 high.
    const Case cases[] = {{M::none, {200, 100}},
                          {M::width_controls_height, {200, 400}},
                          {M::height_controls_width, {50, 100}},
                          {M::fit_in_parent, {300, 600}},
                          {M::envelope_parent, {800, 1600}}};
    for (const auto& c : cases) {
        GameObject& o = create_ui_object(engine, "card", &canvas_object);
        auto& rt = *o.get_component<RectTransform>();
        rt.set_size_delta({200, 100});
        auto& fitter = o.add_component<AspectRatioFitter>();
        fitter.set_aspect_ratio(0.5f);
        fitter.set_mode(c.mode);
        EXPECT_EQ(rt.size(), c.size) << static_cast<int>(c.mode);
        if (c.mode == M::fit_in_parent) {
            EXPECT_EQ(Vec2(rt.world_position()), Vec2(400, 300));  // centred
        }
    }
}

TEST_F(UiTest, AFitterFollowsItsParentAfterTheFramesUpdates) {
    GameObject& o = create_ui_object(engine, "background", &canvas_object);
    auto& fitter = o.add_component<AspectRatioFitter>();
    fitter.set_aspect_ratio(2);
    fitter.set_mode(AspectRatioFitter::Mode::envelope_parent);
    auto& rt = *o.get_component<RectTransform>();
    EXPECT_EQ(rt.size(), Vec2(1200, 600));
    // Nothing on the fitter is set again. The new height of 800 needs a width of 1600 to cover the
    // parent, where 600 needed 1200.
    events.set_screen_size(600, 800);
    engine.step();
    EXPECT_EQ(rt.size(), Vec2(1600, 800));
}

TEST_F(UiTest, CanvasGroupsMultiplyAlphaAndStopAtAGroupThatIgnoresTheirParents) {
    GameObject& window = widget("window", 0, 0, 100, 100);
    auto& outer = window.add_component<CanvasGroup>();
    outer.set_alpha(0.5f);
    GameObject& content = widget("content", 0, 0, 50, 50, &window);
    auto& inner = content.add_component<CanvasGroup>();
    inner.set_alpha(0.5f);
    auto& video = widget("video", 0, 0, 50, 50, &content).add_component<RawImage>();
    EXPECT_FLOAT_EQ(video.group_alpha(), 0.25f);
    // Only the groups above are cut off; the inner group's own 0.5 still counts.
    inner.set_ignore_parent_groups(true);
    EXPECT_FLOAT_EQ(video.group_alpha(), 0.5f);
    outer.set_alpha(3);  // clamped
    EXPECT_FLOAT_EQ(outer.alpha(), 1);
    // A disabled group drops out of the product: with outer now at 1, inner's 0.5 would otherwise
    // still give 0.5.
    inner.set_enabled(false);
    EXPECT_FLOAT_EQ(video.group_alpha(), 1);
    EXPECT_EQ(video.uv_rect(), (UiRect{0, 0, 1, 1}));
    EXPECT_EQ(video.canvas(), canvas_object.get_component<Canvas>());
}

TEST_F(UiTest, AScrollViewMovesItsContentWithThePointerInCanvasUnits) {
    canvas_object.get_component<Canvas>()->set_scale_factor(2);  // 400 x 300 canvas units
    GameObject& view = create_ui_object(engine, "view", &canvas_object);
    view.get_component<RectTransform>()->set_size_delta({300, 200});
    view.add_component<Image>();
    auto& scroll = view.add_component<ScrollRect>();
    scroll.set_vertical(false);
    auto& strip = *create_ui_object(engine, "strip", &view).get_component<RectTransform>();
    strip.set_size_delta({1000, 200});
    // The strip is 700 units wider than the view, which leaves room for the drag below without
    // reaching an end.
    strip.set_anchored_position({-100, 0});
    scroll.set_content(&strip);

    input.inject_pointer_down(400, 300);
    engine.step();
    input.inject_pointer_move(380, 330);  // past the threshold: the drag begins here
    engine.step();
    EXPECT_TRUE(scroll.dragging());
    // The move that starts the drag does not shift the content; later moves are measured from
    // (380, 330).
    EXPECT_EQ(strip.anchored_position(), Vec2(-100, 0));
    input.inject_pointer_move(300, 300);  // 80 pixels further left is 40 units; vertical is off
    engine.step();
    EXPECT_EQ(strip.anchored_position(), Vec2(-140, 0));
    input.inject_pointer_up(300, 300);
    engine.step();
    EXPECT_FALSE(scroll.dragging());
    // Letting go leaves the strip where the drag put it.
    EXPECT_EQ(strip.anchored_position(), Vec2(-140, 0));
}

}  // namespace
}  // namespace platform
