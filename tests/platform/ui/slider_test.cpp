#include "platform/ui/slider.h"

#include "ui_fixture.h"

namespace platform {
namespace {

using testing::UiTest;

// A volume bar: 200 pixels wide from x = 100, with a fill and a handle inside.
class SliderTest : public UiTest {
protected:
    SliderTest() {
        GameObject& o = widget("bar", 100, 100, 200, 20);
        o.add_component<Image>();
        slider = &o.add_component<Slider>();
        slider->set_max_value(10);
        fill = widget("fill", 100, 100, 200, 20, &o).get_component<RectTransform>();
        fill->set_size_delta({0, 0});
        handle = widget("handle", 100, 100, 20, 20, &o).get_component<RectTransform>();
        slider->set_fill_rect(fill);
        slider->set_handle_rect(handle);
        slider->on_value_changed.add([this](float v) { changes.push_back(v); });
    }
    Slider* slider;
    RectTransform* fill;
    RectTransform* handle;
    std::vector<float> changes;
};

TEST_F(SliderTest, PressingAndDraggingSetTheValueAlongTheBarWithoutAThreshold) {
    input.inject_pointer_down(150, 110);
    engine.step();
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    input.inject_pointer_move(152, 110);  // two pixels already move it
    engine.step();
    EXPECT_FLOAT_EQ(slider->value(), 2.6f);
    input.inject_pointer_move(250, 180);  // off the bar vertically: still follows along it
    engine.step();
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    input.inject_pointer_move(420, 110);  // past the end
    engine.step();
    input.inject_pointer_up(420, 110);
    engine.step();
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 2.6f, 7.5f, 10}));

    // the parts follow: the fill spans to the value, the handle sits at it
    EXPECT_FLOAT_EQ(fill->anchor_max().x, 1);
    slider->set_value(2.5f);
    EXPECT_FLOAT_EQ(fill->anchor_max().x, 0.25f);
    EXPECT_FLOAT_EQ(handle->anchor_min().x, 0.25f);
    EXPECT_NEAR(handle->world_position().x, 150, 1e-3);
}

TEST_F(SliderTest, CodeChangesAreClampedRoundedAndReportedOnlyWhenTheyChangeTheValue) {
    struct Case {
        float set;
        bool whole;
        float value;
    };
    const Case cases[] = {{-5, false, 0},  {12, false, 10}, {12, false, 10}, {3.3f, false, 3.3f},
                          {3.3f, true, 3}, {3.5f, true, 4}, {2.5f, true, 2}, {7.6f, true, 8}};
    std::vector<float> reported;
    float before = slider->value();
    for (const auto& c : cases) {
        slider->set_whole_numbers(c.whole);
        slider->set_value(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << c.set;
        if (c.value != before) reported.push_back(c.value);
        before = c.value;
    }
    // -5 leaves 0 as it was and 12 twice reports once: only changes are reported
    EXPECT_EQ(changes, reported);
    changes.clear();
    slider->set_value_without_notify(5);
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_TRUE(changes.empty());
    slider->set_max_value(4);  // a narrower range pulls the value in, and says so
    EXPECT_EQ(changes, (std::vector<float>{4}));
}

TEST_F(SliderTest, AFilledImageFillsInsteadAndReversedSlidersCountFromTheOtherEnd) {
    auto& image = fill->game_object().add_component<Image>();
    image.set_type(Image::Type::filled);
    slider->set_direction(Slider::Direction::right_to_left);
    tap(150, 110);
    EXPECT_FLOAT_EQ(slider->value(), 7.5f);
    EXPECT_FLOAT_EQ(image.fill_amount(), 0.75f);
}

TEST_F(SliderTest, ASliderThatIsNotInteractableIgnoresThePointer) {
    slider->set_interactable(false);
    tap(150, 110);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace platform
