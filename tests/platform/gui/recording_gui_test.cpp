/*
 * Tests the recorder's own rules for actions and queries. An action is checked at once against the
 * last drawn frame and throws invalid_argument if its target is not there. An accepted action
 * waits for the next frame, which must draw the target again, or ending that frame throws
 * logic_error and the action is dropped. Queries look only at the last frame, by kind, text and
 * position among equal matches.
 */
#include "platform/gui/recording_gui.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/gui/gui.h"

namespace platform {
namespace {

// Two rows that both hold "Add\nListener ", as the ad folders do.
struct Folders : ::testing::Test {
    RecordingGui rec;
    Gui gui{rec};
    std::vector<std::string> clicked;
    // Clearing this removes the first row, so the second row's buttons become the first with their
    // labels.
    bool show_banner_row = true;

    void frame() {
        gui.begin_frame(1080, 1920);
        for (std::string row : {"Banner", "Interstitial"}) {
            if (row == "Banner" && !show_banner_row) continue;
            float y = row == "Banner" ? 240.f : 480.f;
            // The row name goes into the entry because the button texts alone cannot tell the two
            // rows apart.
            if (gui.button({540, y, 180, 240}, "Add\nListener ")) clicked.push_back(row + " add");
            if (gui.button({720, y, 180, 240}, "Show")) clicked.push_back(row + " show");
        }
        gui.label({540, 720, 540, 50}, "Back");  // a label is not a button, even with a button's text
        gui.end_frame();
    }
};

TEST_F(Folders, PressPicksTheNthItemWithThatLabel) {
    frame();
    // Positions count from 0 in drawing order, so 1 is the Interstitial row. Several presses may
    // wait for the same frame.
    rec.press("Add\nListener ", 1);
    rec.press("Show");
    frame();
    // Clicks arrive in drawing order, not in the order of the press calls.
    EXPECT_EQ(clicked, (std::vector<std::string>{"Banner show", "Interstitial add"}));
    EXPECT_EQ(rec.get(GuiKind::button, "Show", 1).rect, (Rect{720, 480, 180, 240}));
}

TEST_F(Folders, PressingWhatWasNotDrawnIsReported) {
    EXPECT_THROW(rec.press("Show"), std::invalid_argument);  // no frame yet
    frame();
    // Three ways to miss: a text that only begins like a real label, a text that belongs to a
    // label item, and a position past the two buttons drawn.
    for (auto [label, nth] : {std::pair{"Clos", 0}, std::pair{"Back", 0}, std::pair{"Show", 2}}) {
        try {
            rec.press(label, nth);
            ADD_FAILURE() << "press(" << label << ", " << nth << ") was accepted";
        } catch (const std::invalid_argument& e) {
            // the message names what could have been pressed
            EXPECT_NE(std::string(e.what()).find(R"("Add\nListener ", "Show")"), std::string::npos)
                << e.what();
        }
    }
    // Refused presses leave nothing waiting, so this frame neither throws nor clicks.
    frame();
    EXPECT_TRUE(clicked.empty());
}

TEST_F(Folders, PressIsReportedWhenTheButtonIsGoneInTheNextFrame) {
    frame();
    rec.press("Show", 1);
    show_banner_row = false;  // only one "Show" is left
    // The remaining "Show" is now at position 0. It must not take the press meant for position 1.
    EXPECT_THROW(frame(), std::logic_error);
    EXPECT_TRUE(clicked.empty());
    EXPECT_NO_THROW(frame());  // the failed press does not linger
    EXPECT_TRUE(clicked.empty());
}

TEST_F(Folders, QueriesFindByKindAndText) {
    frame();
    EXPECT_EQ(rec.find(GuiKind::button).size(), 4u);
    EXPECT_EQ(rec.find(GuiKind::button, "Show").size(), 2u);
    EXPECT_EQ(rec.find(GuiKind::label, "Back").size(), 1u);
    EXPECT_TRUE(rec.find(GuiKind::button, "Back").empty());
    // An item that is missing gives an empty list from find but an exception from get.
    EXPECT_THROW(rec.get(GuiKind::button, "Back"), std::out_of_range);
    EXPECT_THROW(rec.get(GuiKind::button, "Show", 2), std::out_of_range);
    EXPECT_EQ(rec.texts(GuiKind::label), (std::vector<std::string>{"Back"}));
}

TEST(RecordingGui, OtherActionsCheckTheLastFrameAndMustBeUsed) {
    RecordingGui rec;
    Gui gui{rec};
    bool with_items = true;
    auto frame = [&] {
        gui.begin_frame(800, 600);
        if (with_items) {
            gui.text_field({0, 0, 100, 30}, "", 25);
            gui.window(
                5, {0, 0, 100, 100}, [] {}, "w");
            gui.begin_scroll_view({0, 0, 100, 100}, {0, 0}, {100, 500});
            gui.end_scroll_view();
        }
        gui.end_frame();
    };
    frame();
    // Fields and scroll views are named by position from 0, windows by their id.
    EXPECT_THROW(rec.type_into(1, "x"), std::invalid_argument);
    EXPECT_THROW(rec.drag_window(6, 1, 1), std::invalid_argument);
    EXPECT_THROW(rec.scroll_to(1, {0, 1}), std::invalid_argument);

    // One action per turn, so that each is shown to fail the frame by itself. The full frame at
    // the start of the next turn also shows that the unused action is gone.
    for (int action = 0; action < 3; ++action) {
        with_items = true;
        frame();
        if (action == 0) rec.type_into(0, "code");
        // The window was drawn without naming a drag area and can be dragged, unlike one given an
        // empty rectangle.
        if (action == 1) rec.drag_window(5, 10, 10);
        if (action == 2) rec.scroll_to(0, {0, 50});
        with_items = false;
        EXPECT_THROW(frame(), std::logic_error) << "action " << action;
    }
}

}  // namespace
}  // namespace platform
