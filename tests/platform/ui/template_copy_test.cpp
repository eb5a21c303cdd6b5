/*
 * Checks what a copied window keeps, and how UI events treat listeners whose target is gone or
 * that throw. The fixture builds an inactive template whose widgets refer to one another and to a
 * Window component that counts calls. The copy test instantiates it under the canvas, then works
 * the copy's widgets and looks at both windows to see which one was called. The other tests use
 * the template or a bare event directly.
 */
#include <stdexcept>

#include "platform/ui/ratio_fitter.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::UiTest;

struct Window : ComponentOf<Window> {
    int closes = 0;
    // Starts outside the slider's range, so a value reported by the listener cannot be mistaken
    // for the initial one.
    float volume = -1;
    void close() { ++closes; }
};

// A window template kept inactive elsewhere, copied under the canvas as interstitial windows are.
class TemplateCopyTest : public UiTest {
protected:
    TemplateCopyTest() {
        GameObject& holder = create_ui_object(engine, "templates", &canvas_object);
        // The small holder gives the template a different place from its copy: the same anchored
        // (-20, 20) is measured from the holder's lower-right corner here and from the screen's,
        // (800, 0), in the copy.
        holder.get_component<RectTransform>()->set_size_delta({10, 10});
        root = &create_ui_object(engine, "window", &holder);
        root->set_active(false);
        auto& rt = *root->get_component<RectTransform>();
        rt.set_anchors({1, 0}, {1, 0});
        rt.set_pivot({1, 0});
        rt.set_size_delta({300, 200});
        rt.set_anchored_position({-20, 20});
        window = &root->add_component<Window>();
        auto& background = root->add_component<Image>();
        background.set_color(color32(255, 255, 255, 50));
        background.set_type(Image::Type::filled);
        background.set_fill_amount(0.3f);
        background.set_raycast_target(false);

        GameObject& close = create_ui_object(engine, "close", root);
        close.add_component<Text>().set_text("X");
        auto& button = close.add_component<Button>();
        // A bound listener names its target component, which lets a copy redirect it to its own
        // window. The closure added next has no such target, and it stays behind with the
        // template.
        button.on_click.bind(*window, &Window::close);
        button.on_click.add([this] { ++runtime_calls; });

        GameObject& bar = create_ui_object(engine, "volume", root);
        auto& slider = bar.add_component<Slider>();
        slider.set_whole_numbers(true);
        slider.set_max_value(10);
        // The maximum is set first because set_value clamps to the range. The listener is bound
        // only further down, so this call leaves the template window's volume at -1.
        slider.set_value(4);
        fill = &create_ui_object(engine, "fill", &bar);
        slider.set_fill_rect(fill->get_component<RectTransform>());
        // The window arrives as a parameter instead of being captured; a captured pointer would
        // keep pointing at the template's window after copying.
        slider.on_value_changed.bind(*window, [](Window& w, float v) { w.volume = v; });

        auto& scroll = root->add_component<ScrollRect>();
        scroll.set_content(fill->get_component<RectTransform>());
        root->add_component<AspectRatioFitter>().set_aspect_ratio(1.5f);
    }
    GameObject* root;
    GameObject* fill;
    Window* window;
    int runtime_calls = 0;
};

TEST_F(TemplateCopyTest, ACopyKeepsItsWidgetSettingsAndPointsAtItsOwnParts) {
    GameObject& copy = engine.instantiate(*root, &canvas_object);
    copy.set_active(true);
    engine.step();

    auto& rt = *copy.get_component<RectTransform>();
    EXPECT_EQ(rt.anchor_min(), Vec2(1, 0));
    EXPECT_EQ(rt.pivot(), Vec2(1, 0));
    EXPECT_EQ(rt.size(), Vec2(300, 200));
    EXPECT_EQ(rt.anchored_position(), Vec2(-20, 20));
    // placed by its layout under the new parent, at the screen's lower-right corner
    EXPECT_EQ(Vec2(copy.transform().position()), Vec2(780, 20));

    auto& background = *copy.get_component<Image>();
    EXPECT_EQ(background.color(), color32(255, 255, 255, 50));
    EXPECT_EQ(background.type(), Image::Type::filled);
    EXPECT_FLOAT_EQ(background.fill_amount(), 0.3f);
    EXPECT_FALSE(background.raycast_target());
    EXPECT_EQ(copy.transform().find("close")->game_object().get_component<Text>()->text(), "X");
    EXPECT_FLOAT_EQ(copy.get_component<AspectRatioFitter>()->aspect_ratio(), 1.5f);

    auto& own_window = *copy.get_component<Window>();
    auto& button = *copy.transform().find("close")->game_object().get_component<Button>();
    auto& slider = *copy.transform().find("volume")->game_object().get_component<Slider>();
    RectTransform* own_fill =
        copy.transform().find("volume/fill")->game_object().get_component<RectTransform>();
    EXPECT_EQ(slider.fill_rect(), own_fill);
    EXPECT_EQ(copy.get_component<ScrollRect>()->content(), own_fill);
    EXPECT_FLOAT_EQ(slider.value(), 4);
    EXPECT_TRUE(slider.whole_numbers());

    // the bound listeners call the copy's window; the one added by code stayed with the template
    EXPECT_EQ(button.on_click.listener_count(), 1u);
    button.click();
    // Whole numbers are on, so 7.4 is rounded before listeners hear of it and the window receives
    // 7.
    slider.set_value(7.4f);
    EXPECT_EQ(own_window.closes, 1);
    EXPECT_FLOAT_EQ(own_window.volume, 7);
    EXPECT_EQ(window->closes, 0);
    EXPECT_EQ(runtime_calls, 0);

    // and the pointer reaches the copy's button like any other
    const auto corners = button.rect_transform().world_corners();
    tap((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2);
    EXPECT_EQ(own_window.closes, 2);
}

TEST_F(TemplateCopyTest, ABoundListenerWhoseTargetIsGoneIsSkipped) {
    auto& button = *root->transform().find("close")->game_object().get_component<Button>();
    root->set_active(true);
    engine.destroy(*window);
    engine.step();
    // The button still has both listeners from the fixture. The bound one must be passed over
    // without touching the destroyed window, and the added one must still run, which makes the
    // count 1.
    button.click();
    EXPECT_EQ(runtime_calls, 1);
}

TEST_F(TemplateCopyTest, AListenerThatThrowsIsLoggedAndTheOthersStillRun) {
    // The history is shared through the Log instance, so it is emptied first and the count below
    // covers only this test.
    Log::instance().clear_history();
    UiEvent<> clicked;
    clicked.add([] { throw std::runtime_error("click listener broke"); });
    clicked.bind(*window, [](Window&) { throw std::logic_error("bound listener broke"); });
    // Bound last on purpose: its call is counted only if invoke carries on after both throwing
    // listeners before it.
    clicked.bind(*window, &Window::close);
    EXPECT_NO_THROW(clicked.invoke());
    EXPECT_EQ(window->closes, 1);
    int exceptions = 0;
    for (const auto& r : Log::instance().history())
        exceptions += r.level == LogLevel::exception && r.message.find("listener broke") != std::string::npos;
    EXPECT_EQ(exceptions, 2);
}

}  // namespace
}  // namespace platform
