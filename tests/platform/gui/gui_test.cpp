/*
 * Draws frames through a Gui whose back end is a RecordingGui, then reads the recorded items back
 * to check what the Gui passed on. Input is simulated between frames: an action such as press or
 * type_into names an item of the last drawn frame, and the matching call in the next frame returns
 * its effect. Interactive tests therefore draw once before they act, and draw again to see the
 * result. The remaining tests cover coordinates inside windows and scroll views, calls made out of
 * order, the Gui's own copy of the last frame, and text measuring.
 */
#include "platform/gui/gui.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/gui/recording_gui.h"

namespace platform {
namespace {

// A folder page the way the debug menus lay it out: a title box over the right half of the screen,
// then a 3-wide grid of cells below it.
struct Menu {
    std::vector<std::string> buttons{"Back", "Log Event", "Log Timed Event", "End Timed Event"};
    std::vector<std::string> clicked;

    void draw(Gui& gui) {
        int w = gui.screen_width(), h = gui.screen_height();
        // Integer division sets the grid: a 1080 x 1920 screen gives dx = 180 and dy = 240, and
        // the rectangles expected in the tests follow from these.
        int dx = w / 6, dy = h / 8;
        Rect menu{float(w / 2), 0, float(3 * dx), float(5 * dy)};
        GuiStyle title = gui.skin().box;
        // The shorter side decides the size: min(540, 1200) / 18 = 30.
        title.font_size = int(std::min(menu.width, menu.height)) / 18;
        title.align = Align::upper_left;
        gui.box(menu, "Custom Code Debug Menu\nCurrent Position: Custom Events", title);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // Cells fill row by row from the left edge of the box, and the + 1 leaves the top row
            // free for the title. Index 3 is column 0 of the second button row, so it lands at
            // (540, 480).
            Rect cell{float(dx * int(i % 3) + w / 2), float(dy * int(i / 3 + 1)), float(dx), float(dy)};
            if (gui.button(cell, buttons[i])) clicked.push_back(buttons[i]);
        }
    }
};

// The recorder is declared before the Gui because members are built in declaration order and the
// Gui is constructed from it.
struct GuiTest : ::testing::Test {
    RecordingGui rec;
    Gui gui{rec};

    // Runs one whole frame. Whatever end_frame throws reaches the caller after draw has finished,
    // so a test can still look at what the draw calls returned.
    template <class Fn>
    void frame(Fn&& draw, int w = 1080, int h = 1920) {
        gui.begin_frame(w, h);
        draw();
        gui.end_frame();
    }
};

TEST_F(GuiTest, MenuReadsBackWithRectsFromTheScreenSize) {
    Menu menu;
    frame([&] { menu.draw(gui); });

    const auto& box = rec.get(GuiKind::box, "Custom Code Debug Menu\nCurrent Position: Custom Events");
    EXPECT_EQ(box.rect, (Rect{540, 0, 540, 1200}));
    EXPECT_EQ(box.style.font_size, 30);
    EXPECT_EQ(box.style.align, Align::upper_left);
    EXPECT_FALSE(box.window.has_value());
    EXPECT_EQ(rec.texts(GuiKind::button), menu.buttons);
    EXPECT_EQ(rec.get(GuiKind::button, "Back").rect, (Rect{540, 240, 180, 240}));
    EXPECT_EQ(rec.get(GuiKind::button, "End Timed Event").rect, (Rect{540, 480, 180, 240}));
    // One box and four buttons, with nothing else sent to the back end.
    ASSERT_EQ(rec.commands().size(), 5u);
    EXPECT_EQ(rec.commands()[0].kind, GuiKind::box);  // drawing order is kept
    EXPECT_EQ(rec.screen_width(), 1080);
}

TEST_F(GuiTest, PressWorksOnExactlyTheNextFrame) {
    Menu menu;
    frame([&] { menu.draw(gui); });
    rec.press("Log Timed Event");
    EXPECT_TRUE(menu.clicked.empty());  // nothing happens until the frame is drawn
    frame([&] { menu.draw(gui); });
    EXPECT_EQ(menu.clicked, (std::vector<std::string>{"Log Timed Event"}));
    // A frame without a new press must leave the list alone, which shows that the press was used
    // up by the frame before.
    frame([&] { menu.draw(gui); });
    EXPECT_EQ(menu.clicked.size(), 1u);
}

TEST_F(GuiTest, StylesAndColourStateAreRecorded) {
    GuiStyle style{.font_size = 40,
                   .align = Align::lower_right,
                   .word_wrap = true,
                   .text_color = {1, 1, 0, 1},
                   .background = {0, 0, 1, 1},
                   .hover_background = {0, 1, 1, 1}};
    // The colour state applies to items drawn after it is set, so "plain" keeps its style and
    // "tinted" does not.
    frame([&] {
        gui.label({0, 0, 10, 10}, "plain", style);
        gui.set_content_color({1, 0, 0, 0.5f});
        gui.set_background_color({0.5f, 0.5f, 0.5f, 1});
        gui.set_enabled(false);
        gui.label({0, 0, 10, 10}, "tinted", style);
    });
    const auto& plain = rec.get(GuiKind::label, "plain");
    EXPECT_EQ(plain.style, style);
    EXPECT_TRUE(plain.enabled);
    const auto& tinted = rec.get(GuiKind::label, "tinted");
    EXPECT_EQ(tinted.style.font_size, 40);
    EXPECT_EQ(tinted.style.align, Align::lower_right);
    EXPECT_TRUE(tinted.style.word_wrap);
    // Each channel is multiplied by the state's: text (1, 1, 0, 1) times (1, 0, 0, 0.5) gives (1,
    // 0, 0, 0.5). The background colour tints the normal and the hover background in the same way,
    // and leaves the text alone.
    EXPECT_EQ(tinted.style.text_color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(tinted.style.background, (Color{0, 0, 0.5f, 1}));
    EXPECT_EQ(tinted.style.hover_background, (Color{0, 0.5f, 0.5f, 1}));
    EXPECT_FALSE(tinted.enabled);

    // The colour state and the enabled flag start over with each frame.
    frame([&] { gui.label({0, 0, 10, 10}, "next", style); });
    EXPECT_EQ(rec.get(GuiKind::label, "next").style, style);
    EXPECT_TRUE(rec.get(GuiKind::label, "next").enabled);
}

TEST_F(GuiTest, ContentKeepsPictureAndTooltip) {
    frame([&] {
        gui.toggle({0, 0, 50, 50}, true, GuiContent(" Collapse", "Image/checkbox_true"));
        gui.button({0, 0, 50, 50}, GuiContent("Clear", "", "Clear the contents of the console."));
    });
    // Lookups compare the whole text, so the leading blank is part of the name.
    const auto& toggle = rec.get(GuiKind::toggle, " Collapse");
    EXPECT_EQ(toggle.content.picture, "Image/checkbox_true");
    EXPECT_TRUE(toggle.value);
    EXPECT_EQ(rec.get(GuiKind::button, "Clear").content.tooltip, "Clear the contents of the console.");
}

TEST_F(GuiTest, DisabledItemsNeverReact) {
    // The first frame draws both items enabled, since actions are checked against the last frame
    // and would be refused otherwise.
    frame([&] {
        gui.button({0, 0, 10, 10}, "Go");
        gui.text_field({0, 0, 10, 10}, "", 5);
    });
    rec.press("Go");
    rec.type_into(0, "abc");
    // Starts as true so that a false afterwards can only come from the button call.
    bool pressed = true;
    std::string text;
    auto disabled = [&] {
        gui.set_enabled(false);
        pressed = gui.button({0, 0, 10, 10}, "Go");
        text = gui.text_field({0, 0, 10, 10}, "old", 5);
    };
    // the actions found their items disabled, so they went unused
    EXPECT_THROW(frame(disabled), std::logic_error);
    // Both draw calls returned before the exception, or text would still be empty.
    EXPECT_FALSE(pressed);
    EXPECT_EQ(text, "old");
    // The frame that threw still counts as the last one drawn, and in it the button is disabled.
    EXPECT_THROW(rec.press("Go"), std::invalid_argument);  // and they cannot be pressed
}

TEST_F(GuiTest, ToggleFlipsOnTheClickedFrameOnly) {
    bool half = false;
    // The label is chosen from the old state before the result is stored. The clicked frame thus
    // still draws "FS", which the press is looking for, and "1/2" appears one frame later.
    auto draw = [&] { half = gui.toggle({0, 0, 64, 64}, half, half ? "1/2" : "FS"); };
    frame(draw);
    rec.press("FS");
    frame(draw);
    EXPECT_TRUE(half);
    frame(draw);
    EXPECT_TRUE(half);
    // Only the latest frame is held, so the earlier "FS" is gone.
    EXPECT_EQ(rec.texts(GuiKind::toggle), (std::vector<std::string>{"1/2"}));
}

TEST_F(GuiTest, TextFieldReturnsTypedTextOnceCutToMaxLength) {
    struct Case {
        std::string typed;
        int max_length;
        std::string expected;
    };
    // The limit counts code points, not bytes: four letters of "Привет" are eight bytes and are
    // kept whole. A limit of 0 means no limit.
    for (const Case& c : {Case{"abcdef", 25, "abcdef"}, Case{"abcdef", 3, "abc"}, Case{"abcdef", 0, "abcdef"},
                          Case{"Привет", 4, "Прив"}, Case{"aПb", 2, "aП"}}) {
        // Typed text replaces this value and is not appended to it.
        std::string text = "kept";
        auto draw = [&] { text = gui.text_field({10, 10, 150, 96}, text, c.max_length); };
        frame(draw);
        rec.type_into(0, c.typed);
        frame(draw);
        EXPECT_EQ(text, c.expected) << c.typed << " max " << c.max_length;
        // Two letters fit the smallest limit above 0 among the cases, so the limit plays no part
        // here.
        text = "ok";
        frame(draw);
        EXPECT_EQ(text, "ok");  // the caller's text comes back once typing is done
    }
    // The last case's frame is still the recorded one, hence its limit of 2.
    EXPECT_EQ(rec.get(GuiKind::text_field, "ok").max_length, 2);
}

TEST_F(GuiTest, WindowContentsAreWindowLocalAndFollowADrag) {
    Rect window{20, 20, 1040, 1880};
    // The result is stored back into window, as a caller must do for a drag to last: the next
    // frame passes in whatever rectangle it holds. The drag area is far wider than the window,
    // which is accepted.
    auto draw = [&] {
        window = gui.window(
            123456, window,
            [&] {
                gui.label({10, 40, 200, 25}, "line");
            },
            "VoxLoggerConsole", Rect{0, 0, 10000, 54});
    };
    frame(draw);
    const auto& w = rec.get(GuiKind::window, "VoxLoggerConsole");
    EXPECT_EQ(w.rect, window);
    EXPECT_EQ(w.window, 123456);
    // Contents are placed relative to the window and recorded in screen pixels: (10, 40) inside a
    // window at (20, 20) becomes (30, 60).
    EXPECT_EQ(rec.get(GuiKind::label, "line").rect, (Rect{30, 60, 200, 25}));
    EXPECT_EQ(rec.get(GuiKind::label, "line").window, 123456);

    rec.drag_window(123456, 50, -10);
    frame(draw);
    EXPECT_EQ(window, (Rect{70, 10, 1040, 1880}));  // the caller keeps the moved rectangle
    EXPECT_EQ(rec.get(GuiKind::window, "VoxLoggerConsole").rect, window);
    // The contents use the moved origin in the very frame that applies the drag: (70 + 10, 10 +
    // 40).
    EXPECT_EQ(rec.get(GuiKind::label, "line").rect, (Rect{80, 50, 200, 25}));
    frame(draw);
    EXPECT_EQ(window, (Rect{70, 10, 1040, 1880}));  // a drag moves it once
}

TEST_F(GuiTest, WindowWithoutDragAreaIsNotMovable) {
    // An empty drag area switches dragging off.
    frame([&] {
        gui.window(
            1, {0, 0, 100, 100}, [] {}, "fixed", Rect{});
    });
    EXPECT_THROW(rec.drag_window(1, 5, 5), std::invalid_argument);
    frame([&] {
        gui.window(
            2, {0, 0, 100, 100}, [] {}, "outside", Rect{200, 0, 50, 50});
    });
    EXPECT_THROW(rec.drag_window(2, 5, 5), std::invalid_argument);  // the area lies outside the window
}

TEST_F(GuiTest, ScrollViewOffsetsContentsAndClampsScroll) {
    Vec2 scroll{0, 0};
    auto draw = [&] {
        gui.window(
            7, {100, 100, 400, 400},
            [&] {
                // Offsets add up: the window at (100, 100) and the view at (0, 50) put the view at
                // (100, 150), and a label at y = 500 in it at 650. That is below the view's bottom
                // edge at 450, yet the label is still recorded.
                scroll = gui.begin_scroll_view({0, 50, 400, 300}, scroll, {400, 1000});
                gui.label({0, 500, 400, 25}, "row 20");
                gui.end_scroll_view();
                gui.label({0, 360, 400, 25}, "after");
            },
            "console");
    };
    frame(draw);
    EXPECT_EQ(rec.get(GuiKind::scroll_view, "").rect, (Rect{100, 150, 400, 300}));
    EXPECT_EQ(rec.get(GuiKind::label, "row 20").rect.y, 650);

    rec.scroll_to(0, {0, 400});
    frame(draw);
    EXPECT_EQ(scroll, (Vec2{0, 400}));
    // The same label moves up by the scroll: 650 - 400 = 250.
    EXPECT_EQ(rec.get(GuiKind::label, "row 20").rect.y, 250);
    EXPECT_EQ(rec.get(GuiKind::label, "after").rect.y, 460);  // outside the view nothing moves

    rec.scroll_to(0, {-30, 5000});
    frame(draw);
    EXPECT_EQ(scroll, (Vec2{0, 700}));  // content height 1000 less the view's 300
    // The recorded command holds the scroll the caller passed in, which was still 400 from the
    // frame before; the clamped 700 is what the call returned.
    EXPECT_EQ(rec.get(GuiKind::scroll_view, "").scroll, (Vec2{0, 400}));
}

TEST_F(GuiTest, MisuseIsReported) {
    EXPECT_THROW(gui.label({0, 0, 1, 1}, "x"), std::logic_error);  // outside a frame
    EXPECT_THROW(gui.end_frame(), std::logic_error);

    gui.begin_frame(100, 100);
    EXPECT_THROW(gui.begin_frame(100, 100), std::logic_error);
    EXPECT_THROW(gui.end_scroll_view(), std::logic_error);
    // The exception from the inner window passes through the outer one. The frame stays open
    // afterwards, and the checks below continue in it.
    EXPECT_THROW(gui.window(
                     1, {},
                     [&] {
                         gui.window(
                             2, {}, [] {}, "inner");
                     },
                     "outer"),
                 std::logic_error);
    // Contents must close each scroll view they open before the window ends.
    EXPECT_THROW(gui.window(
                     1, {}, [&] { gui.begin_scroll_view({}, {}, {}); }, "w"),
                 std::logic_error);
    // Left open on purpose: the window call below must be refused inside it, and so must the end
    // of the frame.
    gui.begin_scroll_view({}, {}, {});
    EXPECT_THROW(gui.window(
                     3, {}, [] {}, "in a scroll view"),
                 std::logic_error);
    EXPECT_THROW(gui.end_frame(), std::logic_error);  // the scroll view was left open
    EXPECT_EQ(rec.frames(), 1);                       // yet the back end saw the frame end

    // A leftover window or scroll offset would shift this label away from (5, 5).
    frame([&] { gui.label({5, 5, 1, 1}, "fine"); });  // usable again, at the screen's origin
    EXPECT_EQ(rec.get(GuiKind::label, "fine").rect, (Rect{5, 5, 1, 1}));
}

TEST_F(GuiTest, TheLastFinishedFrameIsKeptAsTheBackEndReceivedIt) {
    bool on = false;
    auto draw = [&](bool with_window) {
        gui.box({0, 0, 100, 50}, "title");
        on = gui.toggle({0, 60, 100, 30}, on, "Sound");
        if (with_window)
            gui.window(
                7, {200, 300, 400, 400},
                [&] {
                    gui.button({10, 20, 80, 30}, "Close");
                },
                "Console");
    };
    frame([&] { draw(true); });
    const auto& kept = gui.last_frame_items();
    // The loop indexes both lists together, so their lengths have to match first.
    ASSERT_EQ(kept.size(), rec.commands().size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].kind, rec.commands()[i].kind) << i;
        EXPECT_EQ(kept[i].content, rec.commands()[i].content) << i;
        EXPECT_EQ(kept[i].rect, rec.commands()[i].rect) << i;
        EXPECT_EQ(kept[i].window, rec.commands()[i].window) << i;
    }
    // The window's origin plus the button's place in it: (200 + 10, 300 + 20).
    EXPECT_EQ(kept.back().rect, (Rect{210, 320, 80, 30}));  // in screen pixels, inside the window

    // a frame in progress leaves the last finished one as it was, and then replaces it
    gui.begin_frame(1080, 1920);
    draw(false);
    // Read in mid-frame, the list still has the four items of the finished frame: box, toggle,
    // window and the button in it.
    EXPECT_EQ(gui.last_frame_items().size(), 4u);
    gui.end_frame();
    ASSERT_EQ(gui.last_frame_items().size(), 2u);
    EXPECT_EQ(gui.last_frame_items()[1].kind, GuiKind::toggle);
    EXPECT_EQ(gui.last_frame_items()[1].content.text, "Sound");
}

TEST_F(GuiTest, ASecretIsKeptOnlyAsTheScreenShowsIt) {
    std::string code;
    auto draw = [&] { code = gui.password_field({10, 10, 150, 96}, code, 25, gui.skin().text_field); };
    frame(draw);
    rec.type_into(0, "w1ndЖ");
    frame(draw);
    EXPECT_EQ(code, "w1ndЖ");  // the caller gets what was typed
    // The frame that returned the typed text had been drawn with the old, empty code. One more
    // frame is needed before the stars for the new text are recorded.
    frame(draw);
    ASSERT_EQ(gui.last_frame_items().size(), 1u);
    // One star for each code point: five characters, although the last takes two bytes.
    EXPECT_EQ(gui.last_frame_items()[0].content.text, "*****");  // what a dump of the frame holds
    EXPECT_EQ(rec.commands().at(0).content.text, "*****");
}

TEST_F(GuiTest, TextSizeComesFromTheBackEnd) {
    GuiStyle style{.font_size = 20};
    // The longer line has eight letters, which gives 80 at ten each for font size 20, and two
    // lines give 40. Letters count, not bytes, and no frame has to be open.
    EXPECT_EQ(gui.text_size("abcd\nПриветик", style), (Vec2{80, 40}));
    // Empty text still has the height of one line.
    EXPECT_EQ(gui.text_size("", style), (Vec2{0, 20}));
}

}  // namespace
}  // namespace platform
