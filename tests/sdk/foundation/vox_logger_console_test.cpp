// Scenarios of the on-screen console: taps, the access code, the window and its controls.
#include <algorithm>
#include <thread>

#include "console_fixture.h"

namespace vox_test {
namespace {

using platform::Color;
using platform::Rect;

// The device was unlocked in an earlier run.
class RememberedConsoleTest : public ConsoleTest {
protected:
    // Written in the constructor, after the ConsoleTest base is built and before the test body
    // runs, so a console started there already finds the preference. "true" is the value that
    // entering the right code stores.
    RememberedConsoleTest() { prefs().set_string(VoxLoggerConsole::PREFS_KEY, "true"); }
};

TEST_F(ConsoleTest, FiveTapsDoNothingAndTheSixthOpensThePrompt) {
    auto& console = started_console();
    // The count is seen at 5 but not at 6: the sixth tap opens the prompt and puts the count back
    // to 0 in the same step.
    taps(5);
    EXPECT_EQ(tap_button->currentCountTaps, 5);
    EXPECT_FALSE(prompt_drawn());
    EXPECT_FALSE(VoxLoggerConsole::voxLoggerEnable);

    taps(1);
    EXPECT_EQ(tap_button->currentCountTaps, 0);
    EXPECT_TRUE(console.password);
    const auto fields = rec.find(GuiKind::text_field);
    ASSERT_EQ(fields.size(), 1u);
    // These are integer divisions, so the expected rectangle is {7, 19, 154, 96}: 1080 / 150 is
    // 7.2, cut to 7, and 1920 / 100 is 19.2, cut to 19. A layout that kept the fractions would
    // fail here.
    EXPECT_EQ(fields[0].rect, (Rect{1080 / 150, 1920 / 100, 1080 / 7, 1920 / 20}));
    EXPECT_EQ(fields[0].style.font_size, 40);
    EXPECT_EQ(fields[0].max_length, 25);
    EXPECT_EQ(fields[0].content.text, "");
    EXPECT_FALSE(window_drawn());
}

TEST_F(ConsoleTest, TheRightCodeOpensTheWindowAndRemembersTheDeviceAWrongOneDoesNot) {
    auto& console = started_console();
    taps(6);
    rec.type_into(0, "t3st:Code#8");
    frames(2);
    EXPECT_TRUE(prompt_drawn());
    EXPECT_FALSE(window_drawn());
    // The key is spelled out instead of taken from PREFS_KEY, so a change to the stored name shows
    // up here. Devices unlocked under the old name would otherwise be asked for the code again.
    EXPECT_FALSE(prefs().has_key("VoxLogger"));
    EXPECT_FALSE(VoxLoggerConsole::HandlerAttached());

    rec.type_into(0, kCode);
    // One frame takes the code in: the prompt's flag drops, the window's rises and the typed text
    // is cleared. What is drawn is checked only after a further frame.
    frame();
    EXPECT_FALSE(console.password);
    EXPECT_TRUE(console.visible);
    EXPECT_EQ(console.passwordForConsole, "");
    EXPECT_EQ(prefs().get_string("VoxLogger"), "true");
    frame();
    EXPECT_FALSE(prompt_drawn());
    EXPECT_EQ(rec.texts(GuiKind::window), (std::vector<std::string>{"VoxLoggerConsole"}));
    EXPECT_EQ(window().window, VoxLoggerConsole::WINDOW_ID);

    // now it listens to the engine log
    VoxLogger("VoxEvents: ").LogWarning("no fill");
    frame();
    EXPECT_EQ(label_texts(), (std::vector<std::string>{"VoxEvents: no fill"}));
}

TEST_F(ConsoleTest, ThePromptIsLabelledAndShowsTheTypedCodeMasked) {
    started_console();
    taps(6);
    rec.type_into(0, "t3st:C\xC3\xB6");  // part of a code, with a two-byte letter
    frames(2);                           // typed in one frame, drawn in the next
    // The typed text is seven letters in eight bytes, and the mask must have seven stars. Masking
    // byte by byte would give eight, and this lookup would not find the field.
    const auto field = rec.get(GuiKind::text_field, "*******");
    EXPECT_TRUE(field.password);
    // Looks through the whole list of recorded commands, not just the field, so the plain text may
    // not turn up in a label or another control either.
    for (const auto& c : rec.commands()) EXPECT_EQ(c.content.text.find("t3st"), std::string::npos);
    const auto& label = rec.get(GuiKind::box, VoxLoggerConsole::PROMPT_LABEL);
    EXPECT_GE(label.rect.x, field.rect.x + field.rect.width);  // beside the field, on its row
    EXPECT_EQ(label.rect.y, field.rect.y);
}

TEST_F(ConsoleTest, TheCodeIsNeverLoggedNorDrawn) {
    started_console();
    taps(6);
    for (const char* attempt : {"wrong", "t3st:Code", "T3ST:CODE#9"}) {
        rec.type_into(0, attempt);
        frame();
    }
    rec.type_into(0, kCode);
    frames(3);
    // Without this stop, the checks below could pass simply because the code was not accepted and
    // the window did not open.
    ASSERT_TRUE(window_drawn());
    taps(6);  // hidden
    taps(6);  // shown again
    ASSERT_TRUE(window_drawn());
    EXPECT_FALSE(code_drawn);
    for (const auto& line : engine_lines()) EXPECT_FALSE(holds_code(line)) << line;
}

TEST_F(ConsoleTest, WithoutTheSettingTheShippedFileHoldsTheCode) {
    // A named local lives until the end of the test body, so it covers the console's start and the
    // typing. An unnamed temporary would be gone after this statement.
    HiddenEnvironmentCode hidden;
    platform::settings::unset("console_access_code");
    // Stops before the code is typed if the shipped text came back empty or with another length,
    // since the checks below would then prove little.
    ASSERT_EQ(shipped_code.size(), 11u);  // the shipped development default
    auto& console = started_console();
    taps(6);
    rec.type_into(0, shipped_code);
    frames(2);
    EXPECT_TRUE(console.visible);
    EXPECT_TRUE(window_drawn());
    EXPECT_FALSE(code_drawn);
    for (const auto& line : engine_lines()) EXPECT_FALSE(holds_code(line)) << line;
}

TEST_F(ConsoleTest, ABlankSettingFallsBackToAContentFolderFile) {
    HiddenEnvironmentCode hidden;
    // Two spaces must count as no setting at all. If they were taken as the code, the file's text
    // typed below would not open the window.
    platform::settings::set("console_access_code", "  ");
    fs::create_directories(dir / "content" / "raw");
    // The file holds 14 characters and the code typed below has 10: the two leading spaces and the
    // line end must be trimmed before comparing. The stream is a temporary, so the file is written
    // and closed by the end of this statement, before the console starts.
    std::ofstream(dir / "content" / "raw" / "console_access.txt") << "  own-Code!7\r\n";
    engine.resources().add_folder(dir / "content");
    auto& console = started_console();
    taps(6);
    rec.type_into(0, "own-Code!7");
    frame();
    EXPECT_TRUE(console.visible);
}

TEST_F(ConsoleTest, WithoutAnyCodeThePromptAcceptsNothingAndSaysWhy) {
    HiddenEnvironmentCode hidden;
    platform::settings::unset("console_access_code");
    fs::create_directories(dir / "content" / "raw");  // its file, which the shipped one's gives way to,
    std::ofstream(dir / "content" / "raw" / "console_access.txt") << "  \n";  // holds no code
    engine.resources().add_folder(dir / "content");
    auto& console = started_console();
    taps(6);
    frames(2);  // the empty field must not match the missing code
    // The shipped code must fail as well: a content folder's file replaces the shipped one even
    // when it is blank, and there is no falling back from it.
    rec.type_into(0, shipped_code);
    frame();
    EXPECT_TRUE(console.password);
    EXPECT_FALSE(console.visible);
    const auto lines = engine_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("Error|VoxLoggerConsole: no access code configured") &&
               l.find("console_access.txt") != std::string::npos;
    })) << ::testing::PrintToString(lines);
}

TEST_F(RememberedConsoleTest, ARememberedDeviceShowsTheWindowAtStartAndSixTapsToggleIt) {
    auto& console = started_console();
    EXPECT_TRUE(console.visible);
    EXPECT_TRUE(window_drawn());
    EXPECT_TRUE(VoxLoggerConsole::HandlerAttached());
    // The window is up at the start, so the first six taps hide it, the next six show it and the
    // last six hide it again. The log handler must follow the window, and the prompt stays away
    // because the device is remembered.
    for (bool shown : {false, true, false}) {
        taps(6);
        EXPECT_EQ(window_drawn(), shown);
        EXPECT_EQ(VoxLoggerConsole::HandlerAttached(), shown);
        EXPECT_FALSE(prompt_drawn());
    }
}

TEST_F(RememberedConsoleTest, CloseForgetsTheDeviceAndTheNextSixTapsBringThePromptBack) {
    started_console();
    rec.press("Close");
    // A press is acted on in the first frame, and the second one is drawn with its result.
    frames(2);
    EXPECT_FALSE(window_drawn());
    // This is what sets Close apart from hiding by six taps: the stored preference goes too, so
    // the next six taps lead to the prompt and not straight to the window.
    EXPECT_FALSE(prefs().has_key("VoxLogger"));
    taps(6);
    EXPECT_TRUE(prompt_drawn());
    EXPECT_FALSE(window_drawn());
}

TEST_F(RememberedConsoleTest, SwitchedOffTapsOpenNothingAndRecordsAreDroppedEachFrame) {
    // Both are set before the console starts, so it is off from its first frame and does not show
    // the window that a remembered device would otherwise get.
    VoxLoggerConsole::customCodeEnable = true;
    VoxLoggerConsole::ccEnableConsole = false;
    auto& console = started_console();
    EXPECT_FALSE(console.enableConsole);
    EXPECT_FALSE(window_drawn());
    EXPECT_FALSE(VoxLoggerConsole::HandlerAttached());

    VoxLogger("VoxEvents: ").Log("while starting");  // the start-up window stores it directly
    // Shows that a record really was stored. Without it, the empty lists after the frame would
    // prove nothing about dropping.
    ASSERT_TRUE(VoxLoggerConsole::logs.has_value());
    frame();
    // The optional itself must be empty, which is more than holding a list with no entries.
    EXPECT_FALSE(VoxLoggerConsole::logs.has_value());
    EXPECT_FALSE(VoxLoggerConsole::collapsedLogs.has_value());

    taps(12);
    EXPECT_FALSE(window_drawn());
    EXPECT_FALSE(prompt_drawn());

    // switched on again: the requests made while off open nothing later
    VoxLoggerConsole::ccEnableConsole = true;
    frames(2);
    EXPECT_TRUE(console.enableConsole);
    EXPECT_FALSE(window_drawn());
    // A fresh count of six works at once and skips the prompt, since switching the console off did
    // not erase the remembered device.
    taps(6);
    EXPECT_TRUE(window_drawn());
}

TEST_F(ConsoleTest, TheOverridesApplyOnlyWhileTheBootstrapRules) {
    auto& console = started_console();
    VoxLoggerConsole::ccFontSize = 31;
    VoxLoggerConsole::ccLineSize = 50;
    frame();
    // The cc values 31 and 50 are already set, yet the console keeps its own 25 and 300 until
    // customCodeEnable is on. The next frame then takes both over.
    EXPECT_EQ(console.fontSize, 25);
    EXPECT_EQ(VoxLoggerConsole::lineSize, 300);
    VoxLoggerConsole::customCodeEnable = true;
    frame();
    EXPECT_EQ(console.fontSize, 31);
    EXPECT_EQ(VoxLoggerConsole::lineSize, 50);
}

// One row of the size table below: the screen, the mode the console starts in and the rectangle
// expected for the two.
struct SizeCase {
    int width, height;
    VoxLoggerConsole::WindowSize size;
    Rect first;  // the window's rectangle on the first frame it shows
};

// Builds on the remembered device so that the window shows on the first frame, with no taps or
// code needed. The test body runs once for each SizeCase.
class WindowSizeTest : public RememberedConsoleTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WindowSizeTest, TheWindowFitsTheScreenAndLeavesRoomForABanner) {
    const auto& c = GetParam();
    // The screen size and the mode must both be in place before the first frame, because that
    // frame's rectangle is the one checked. The console is therefore added here without running a
    // frame first.
    engine.system<platform::EventSystem>().set_screen_size(c.width, c.height);
    auto& console = add_console();
    console.windowSize = c.size;
    frame();
    const Rect r = window().rect;
    EXPECT_FLOAT_EQ(r.x, c.first.x);
    EXPECT_FLOAT_EQ(r.y, c.first.y);
    EXPECT_FLOAT_EQ(r.width, c.first.width);
    EXPECT_FLOAT_EQ(r.height, c.first.height);
    const bool portrait = c.width < c.height;
    // The banner takes a fifteenth of the longer side less the margins. For 1080 by 1920 and for
    // 1920 by 1080 alike, that is 1880 / 15, about 125.33.
    EXPECT_FLOAT_EQ(console.bannerSpace, portrait ? (c.height - 40) / 15.f : (c.width - 40) / 15.f);
    // The button names the size in use, not the one it switches to: "FS" while the window is full
    // screen, "1/2" while it is half size.
    const auto size_buttons =
        rec.find(GuiKind::button, c.size == VoxLoggerConsole::WindowSize::FullScreen ? "FS" : "1/2");
    EXPECT_EQ(size_buttons.size(), 1u);
}

using WS = VoxLoggerConsole::WindowSize;
// Margins are 20 on each side. Full screen gives up the banner's 125.33: 1920 - 40 - 125.33 is
// about 1754.67 in portrait and 1080 - 40 - 125.33 about 914.67 in landscape. Half size halves the
// longer side, 960 - 40 = 920. In portrait that is the height, so the free lower half has room for
// the banner and nothing more is taken off; in landscape it is the width, and the height still
// gives way.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowSizeTest,
    ::testing::Values(SizeCase{1080, 1920, WS::FullScreen, {20, 20, 1040, 1920 - 40 - 1880 / 15.f}},
                      SizeCase{1080, 1920, WS::HalfSize, {20, 20, 1040, 960 - 40}},
                      SizeCase{1920, 1080, WS::FullScreen, {20, 20, 1880, 1080 - 40 - 1880 / 15.f}},
                      SizeCase{1920, 1080, WS::HalfSize, {20, 20, 960 - 40, 1080 - 40 - 1880 / 15.f}}));

TEST_F(RememberedConsoleTest, TheSizeButtonSwitchesBetweenFullScreenAndHalf) {
    engine.system<platform::EventSystem>().set_screen_size(1920, 1080);
    auto& console = started_console();
    EXPECT_FLOAT_EQ(window().rect.width, 1880);
    rec.press("FS");
    frame();
    EXPECT_EQ(console.windowSize, VoxLoggerConsole::WindowSize::HalfSize);
    // The mode changes in the frame that handles the press, but the new width, 1920 / 2 - 40 =
    // 920, is read from the frame after it.
    frame();
    EXPECT_FLOAT_EQ(window().rect.width, 920);
    rec.press("1/2");
    frames(2);
    EXPECT_FLOAT_EQ(window().rect.width, 1880);
    EXPECT_EQ(rec.find(GuiKind::button, "FS").size(), 1u);
}

TEST_F(RememberedConsoleTest, TheWindowStaysWhereTheUserDraggedIt) {
    started_console();
    rec.drag_window(VoxLoggerConsole::WINDOW_ID, 30, 45);
    frame();
    // The window starts at 20, 20, so the drag by 30, 45 must leave it at 50, 65. The extra frames
    // would catch a layout that put it back to its starting place each time it is drawn.
    frames(2);
    EXPECT_FLOAT_EQ(window().rect.x, 50);
    EXPECT_FLOAT_EQ(window().rect.y, 65);
}

TEST_F(RememberedConsoleTest, RecordLinesAreColouredByLevel) {
    started_console();
    // Colours are red, green, blue and alpha. Error and Exception are red and Warning is yellow,
    // while Assert shares plain white with Log.
    const std::pair<LogType, Color> cases[] = {{LogType::Error, {1, 0, 0, 1}},
                                               {LogType::Assert, {1, 1, 1, 1}},
                                               {LogType::Warning, {1, 1, 0, 1}},
                                               {LogType::Log, {1, 1, 1, 1}},
                                               {LogType::Exception, {1, 0, 0, 1}}};
    for (const auto& [type, color] : cases)
        VoxLogger::Logger().HandleLog("type " + std::to_string(static_cast<int>(type)), "", type);
    frame();
    const auto lines = labels();
    // The loop below indexes the cases by line number, so it must not start unless there is one
    // line for each case.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].content.text, "type " + std::to_string(static_cast<int>(cases[i].first)));
        EXPECT_EQ(lines[i].style.text_color, cases[i].second) << lines[i].content.text;
        EXPECT_EQ(lines[i].style.font_size, 25);
        EXPECT_EQ(lines[i].window, VoxLoggerConsole::WINDOW_ID);
    }
}

TEST_F(RememberedConsoleTest, CollapsedShowsEachMessageOnceWithItsCount) {
    started_console();
    const auto& logger = VoxLogger::Logger();
    // The two "ready" lines differ only in their time stamp, so they can be counted as one message
    // only if the stamp is left out of the comparison.
    logger.HandleLog("[2024-03-05 07:08:09] ready", "", LogType::Log);
    logger.HandleLog("other", "", LogType::Warning);
    logger.HandleLog("[2024-03-05 07:08:10] ready", "", LogType::Log);
    frame();
    EXPECT_EQ(label_texts(), (std::vector<std::string>{"[2024-03-05 07:08:09] ready", "other",
                                                       "[2024-03-05 07:08:10] ready"}));
    EXPECT_TRUE(rec.find(GuiKind::box).empty());
    EXPECT_EQ(rec.get(GuiKind::toggle, " Collapse").content.picture, "Image/checkbox_false");

    rec.press(" Collapse");
    frames(2);
    // Collapsed lines lose the time stamp and stand in the order of first appearance, with their
    // counts in the boxes beside them: 2 for "ready", 1 for "other".
    EXPECT_EQ(label_texts(), (std::vector<std::string>{"ready", "other"}));
    EXPECT_EQ(rec.texts(GuiKind::box), (std::vector<std::string>{"2", "1"}));
    const auto& toggle = rec.get(GuiKind::toggle, " Collapse");
    EXPECT_TRUE(toggle.value);
    EXPECT_EQ(toggle.content.picture, "Image/checkbox_true");
    EXPECT_EQ(toggle.content.tooltip, "Hide repeated messages.");
    const float least = window().rect.width / 20;
    for (const auto& box : rec.find(GuiKind::box)) {
        EXPECT_GE(box.rect.width, least);
        EXPECT_GE(box.rect.height, least);
    }
}

TEST_F(RememberedConsoleTest, TheStackTraceToggleShowsTracesInPlaceOfMessages) {
    started_console();
    VoxLogger::Logger().HandleLog("failed", "at VoxEvents::Bind()", LogType::Error);
    rec.press(" StackTrace");
    frames(2);
    EXPECT_EQ(label_texts(), (std::vector<std::string>{"at VoxEvents::Bind()"}));
    EXPECT_EQ(rec.get(GuiKind::toggle, " StackTrace").content.tooltip, "Show log stack traces.");
}

TEST_F(RememberedConsoleTest, TheRowOfControlsFillsTheWindowsWidth) {
    started_console();
    const Rect win = window().rect;
    // The row is measured in fifteenths of the window's width. In a window 1040 wide this is about
    // 69.33, and the Clear button's font, half of it cut to a whole number, is 34.
    const float u = win.width / 15;
    const auto row = [&](GuiKind kind, const char* text) { return rec.get(kind, text).rect; };
    const Rect size = row(GuiKind::button, "FS"), clear = row(GuiKind::button, "Clear"),
               close = row(GuiKind::button, "Close");
    EXPECT_FLOAT_EQ(size.width, u);
    EXPECT_FLOAT_EQ(size.height, u);
    EXPECT_FLOAT_EQ(row(GuiKind::toggle, " Collapse").height, u);
    EXPECT_FLOAT_EQ(row(GuiKind::toggle, " StackTrace").height, u);
    EXPECT_FLOAT_EQ(close.x + close.width, win.x + win.width);
    EXPECT_FLOAT_EQ(close.y + close.height, win.y + win.height);
    EXPECT_FLOAT_EQ(clear.width, close.width);
    EXPECT_EQ(rec.get(GuiKind::button, "Clear").style.font_size, static_cast<int>(u * 0.5f));
    EXPECT_EQ(rec.get(GuiKind::button, "Clear").content.tooltip, "Clear the contents of the console.");
    EXPECT_EQ(rec.get(GuiKind::button, "Close").content.tooltip, "Close console window.");
}

TEST_F(RememberedConsoleTest, ClearEmptiesBothLists) {
    started_console();
    VoxLogger("VoxEvents: ").Log("one");
    VoxLogger("VoxEvents: ").Log("two");
    rec.press("Clear");
    frame();
    EXPECT_TRUE(logs().empty());
    EXPECT_TRUE(collapsed().empty());
    // The lists are empty after the frame that handled the press, but labels may already have been
    // drawn in it, so they are checked one frame later.
    frame();
    EXPECT_TRUE(labels().empty());
}

TEST_F(RememberedConsoleTest, TheHandlerIsNeverAttachedTwice) {
    auto& console = started_console();
    // If this second request added another handler, the line logged below would be stored twice.
    // The two rounds of taps check the same for detaching and attaching again.
    console.Init();  // asks to attach again
    taps(12);        // hidden and shown: detached and attached again
    VoxLogger("VoxEvents: ").Log("once");
    EXPECT_EQ(messages(logs()), (std::vector<std::string>{"VoxEvents: once"}));
}

// The song decoder and the analytics bridge log from their own threads.
using ConcurrentConsoleTest = RememberedConsoleTest;

TEST_F(ConcurrentConsoleTest, LinesOfOtherThreadsReachTheConsoleInOrderAtTheNextFrame) {
    started_console();
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) expected.push_back("decoder: block " + std::to_string(i));
    std::thread decoder([] {
        for (int i = 0; i < 200; ++i) platform::Log::instance().info("decoder: block " + std::to_string(i));
    });
    // The join comes before the frame, so all 200 lines have been written by then and their order
    // can be compared exactly. They also stay under the default limit of 300, so none is trimmed.
    decoder.join();
    frame();
    EXPECT_EQ(messages(logs()), expected);
    EXPECT_EQ(label_texts().size(), 200u);

    // a worker's line written before a main-thread line stays before it
    std::thread([] { VoxLogger("VoxNetwork: ").LogWarning("from the worker"); }).join();
    VoxLogger("VoxEvents: ").Log("on the main thread");
    frame();
    const auto all = messages(logs());
    ASSERT_GE(all.size(), 2u);
    // The 200 earlier lines are still in the list, so only its last two are compared. The size
    // check above keeps end() - 2 inside the list.
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"VoxNetwork: from the worker", "VoxEvents: on the main thread"}));
}

TEST_F(RememberedConsoleTest, ALoweredLineSizeTrimsTheListsAtTheNextFrame) {
    started_console();
    for (int i = 1; i <= 10; ++i)
        VoxLogger::Logger().HandleLog("line " + std::to_string(i), "", LogType::Log);
    // Nothing is logged after the limit drops, so the frame itself must do the trimming. It
    // removes the oldest entries: of ten lines, 8 to 10 remain.
    VoxLoggerConsole::lineSize = 3;
    frame();
    EXPECT_EQ(messages(logs()), (std::vector<std::string>{"line 8", "line 9", "line 10"}));
    // The ten messages all differ, so collapsing merges none of them and both lists must hold the
    // same three.
    EXPECT_EQ(messages(collapsed()), messages(logs()));
    EXPECT_EQ(label_texts(), messages(logs()));
}

TEST_F(RememberedConsoleTest, TheCheckBoxPicturesAreLoadedAtStart) {
    started_console();
    for (const auto& picture : {VoxLoggerConsole::checkboxFalse, VoxLoggerConsole::checkboxTrue}) {
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 200);
        EXPECT_EQ(picture->height, 200);
        EXPECT_TRUE(picture->has_pixels());
    }
    EXPECT_EQ(VoxLoggerConsole::checkboxTrue->name, "Image/checkbox_true");
    // the interface finds them by the toggles' picture names
    EXPECT_TRUE(engine.resources().assets().contains<const platform::Texture>("Image/checkbox_true"));
    EXPECT_TRUE(engine.resources().assets().contains<const platform::Texture>("Image/checkbox_false"));
}

TEST_F(RememberedConsoleTest, ABrokenPictureIsLeftOutOfTheToggle) {
    fs::create_directories(dir / "content" / "Image");
    // Only the checked picture is broken, so the unchecked one must still load. The folder is
    // added before the console starts because the pictures are loaded at its start.
    std::ofstream(dir / "content" / "Image" / "checkbox_true.png") << "not a picture";
    engine.resources().add_folder(dir / "content");
    auto& console = started_console();
    EXPECT_FALSE(VoxLoggerConsole::checkboxTrue);
    EXPECT_TRUE(VoxLoggerConsole::checkboxFalse);
    // Turned on so that the toggle wants the checked picture, the one that failed. It must then
    // carry an empty picture name, not a name with no picture behind it.
    console.isCollapsed = true;
    frame();
    EXPECT_EQ(rec.get(GuiKind::toggle, " Collapse").content.picture, "");
    const auto lines = engine_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("Warning|VoxLoggerConsole: picture Image/checkbox_true") &&
               l.find("cannot be decoded") != std::string::npos;
    })) << ::testing::PrintToString(lines);
}

TEST_F(RememberedConsoleTest, ALaterConsoleRemovesItselfAndTheFirstOneSurvivesSceneChanges) {
    auto& first = add_console();
    add_console("VoxLogger(Clone)");
    // The later console is gone once this frame has run: Instance still points at the first one,
    // and a single window is drawn.
    frame();
    EXPECT_EQ(VoxLoggerConsole::Instance.get(), &first);
    EXPECT_EQ(engine.find("VoxLogger(Clone)"), nullptr);
    EXPECT_EQ(rec.find(GuiKind::window).size(), 1u);
    EXPECT_EQ(first.game_object().scene(), &engine.persistent_scene());
}

TEST_F(ConsoleTest, TheTapButtonIsInvisibleAndItsCountRestartsWhenEnabled) {
    started_console();
    EXPECT_EQ(tap_object.get_component<platform::Image>()->color().a, 0);
    taps(4);
    // Four taps are pending at this point. If enabling the button did not reset the count, the
    // second of the five taps below would be the sixth and would open the prompt too early.
    tap_object.set_active(false);
    tap_object.set_active(true);
    EXPECT_EQ(tap_button->currentCountTaps, 0);
    taps(5);
    EXPECT_FALSE(prompt_drawn());
    taps(1);
    EXPECT_TRUE(prompt_drawn());
}

}  // namespace
}  // namespace vox_test
