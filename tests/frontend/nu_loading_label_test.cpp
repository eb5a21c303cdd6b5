// The loading dots: the text gains a full stop every Interval seconds up to MaxDots, then starts over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/nu_loading_label.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace {

// A text "Loading" with the dots, on a clock of 0.1 s a frame.
class NULoadingLabelTest : public ::testing::Test {
protected:
    NULoadingLabelTest() {
        auto& o = engine.create_object("label");
        text = &o.add_component<platform::Text>();
        text->set_text("Loading");
        o.add_component<NULoadingLabel>();
    }
    platform::Engine engine{std::make_unique<platform::SimClock>(0.1)};
    platform::Text* text = nullptr;
};

TEST_F(NULoadingLabelTest, CyclesThroughNoneToThreeDotsAboutEveryThirdOfASecond) {
    std::vector<std::string> seen;
    for (int i = 0; i < 24; ++i) {
        engine.step();
        if (seen.empty() || seen.back() != text->text()) seen.push_back(text->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "Loading.", "Loading..", "Loading...", "Loading",
                                              "Loading."}));
}

TEST_F(NULoadingLabelTest, StandsStillWhileItsTextIsDisabled) {
    text->set_enabled(false);
    engine.run_frames(20);
    EXPECT_EQ(text->text(), "Loading");
}

}  // namespace
