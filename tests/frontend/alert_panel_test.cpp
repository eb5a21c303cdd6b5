// The end-of-run alert panel: score texts, the win pictures, the control sets, first-wins.
#include "frontend/alert_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

// Builds an AlertPanel with its texts, images and control sets on a bare engine, calls its methods
// and reads the results back from the wired objects. make_panel does the wiring for every test,
// and picture() supplies a separate object per call, so pictures are compared by identity and not
// by name. Instance() is shared state: the first panel holds it, a later one gives way, and it
// empties when its panel is destroyed. Removals are checked after a stepped frame.
std::shared_ptr<const platform::Picture> picture(const std::string& name) {
    auto p = std::make_shared<platform::Picture>();
    p->name = name;
    return p;
}

class AlertPanelTest : public testing::Test {
protected:
    void SetUp() override { platform::Log::instance().set_echo_to_stderr(false); }

    // A panel with `texts` score texts, both control sets and both images, wired before it wakes.
    AlertPanel& make_panel(int texts, const std::string& name = "AlertPanel") {
        // Holds back waking until the function returns, so the panel does not wake with its
        // references still empty.
        platform::Engine::AwakeBatch batch(engine);
        auto& canvas = engine.create_object("Canvas");
        canvas.add_component<platform::Canvas>();
        auto& root = engine.create_object(name, &canvas);
        auto& panel = root.add_component<AlertPanel>();
        panel.normalSet = engine.create_object("normalSet", &root);
        panel.extraLifeSet = engine.create_object("extraLifeSet", &root);
        for (int i = 0; i < texts; ++i)
            panel.scoreTexts.emplace_back(
                engine.create_object("score" + std::to_string(i), &root).add_component<platform::Text>());
        panel.homeImage = engine.create_object("home", &root).add_component<platform::Image>();
        panel.rotateImage = engine.create_object("rotate", &root).add_component<platform::Image>();
        panel.winHomeSprite = picture("winHome");
        panel.winRotateSprite = picture("winRotate");
        panel.loseHomeSprite = picture("loseHome");
        panel.loseRotateSprite = picture("loseRotate");
        // Both images start on the lose pictures, so a test of the win pictures cannot pass unless
        // both are changed.
        panel.homeImage->set_picture(panel.loseHomeSprite);
        panel.rotateImage->set_picture(panel.loseRotateSprite);
        return panel;
    }

    platform::Engine engine;
};

TEST_F(AlertPanelTest, RefreshScoreWritesThePercentIntoEveryScoreText) {
    auto& panel = make_panel(3);
    // 0 comes after 73 to show that the old text is replaced, and that zero is written as "0%".
    for (int score : {73, 0, 100}) {
        panel.RefreshScore(score);
        for (auto& t : panel.scoreTexts) EXPECT_EQ(t->text(), std::to_string(score) + "%");
    }
}

TEST_F(AlertPanelTest, RefreshScoreWithoutScoreTextsChangesNothing) {
    auto& panel = make_panel(0);
    panel.RefreshScore(42);
    EXPECT_TRUE(panel.scoreTexts.empty());
    EXPECT_EQ(AlertPanel::Instance(), &panel);
}

TEST_F(AlertPanelTest, ChangeViewSetShowsTheNormalSetWhateverItIsAsked) {
    auto& panel = make_panel(1);
    for (bool normal : {false, true}) {
        // Both sets start in the wrong state on each pass, so the call has to switch both. The
        // result is the same for false and true.
        panel.normalSet->set_active(false);
        panel.extraLifeSet->set_active(true);
        panel.ChangeViewSet(normal);
        EXPECT_TRUE(panel.normalSet->active_self()) << normal;
        EXPECT_FALSE(panel.extraLifeSet->active_self()) << normal;
    }
}

TEST_F(AlertPanelTest, SetWinImagesPutsTheWinPicturesOnBothImages) {
    auto& panel = make_panel(1);
    panel.SetWinImages();
    EXPECT_EQ(panel.homeImage->picture(), panel.winHomeSprite);
    EXPECT_EQ(panel.rotateImage->picture(), panel.winRotateSprite);
}

TEST_F(AlertPanelTest, ASecondPanelRemovesItselfAndTheFirstStaysTheInstance) {
    auto& first = make_panel(1, "first");
    auto& second = make_panel(1, "second");
    // A Ref turns empty when its object is destroyed, so it can be tested after the step, when a
    // plain reference would dangle.
    platform::Ref<platform::GameObject> second_object(second.game_object());
    // Already true before any frame is stepped: the second panel never becomes the instance, even
    // while its object exists.
    EXPECT_EQ(AlertPanel::Instance(), &first);
    engine.step();
    EXPECT_FALSE(second_object) << "the latecomer's object is removed";
    EXPECT_EQ(AlertPanel::Instance(), &first);
    ASSERT_NE(engine.find("first"), nullptr);
}

TEST_F(AlertPanelTest, TheInstanceEmptiesWithItsPanel) {
    auto& panel = make_panel(1);
    EXPECT_EQ(AlertPanel::Instance(), &panel);
    engine.destroy(panel.game_object());
    engine.step();
    EXPECT_EQ(AlertPanel::Instance(), nullptr);
}

}  // namespace
