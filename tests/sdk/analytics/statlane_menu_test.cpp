// The analytics debug menu: the layout on a phone screen, what a folder draws, the whole tree with
// each button's action, Back, closing and reopening, the highlight rule, and who draws the menu.
#include <gtest/gtest.h>

#include <set>

#include "analytics_fixture.h"
#include "platform/base/settings.h"
#include "sdk/foundation/vox_json.h"

namespace analytics_test {
namespace {

using platform::GuiKind;
using platform::Rect;
using Statlane::Menu;
using Statlane::MenuFolder;

// The cell is a sixth of the width by an eighth of the height: 1080 / 6 = 180 and 1920 / 8 = 240.
// The menu starts at half the width, x = 540, and is 3 cells wide and 5 high, which gives 540 by
// 1200.
TEST(MenuLayout, CellsAndRectanglesOnA1080By1920Screen) {
    const Menu menu(1080, 1920);
    const MenuFolder& main = *menu.mainMenuFolder;
    EXPECT_EQ(main.dx, 180);
    EXPECT_EQ(main.dy, 240);
    EXPECT_EQ(main.MenuRect, (Rect{540, 0, 540, 1200}));
    // An ASSERT, because the lines below index the buttons.
    ASSERT_EQ(main.buttons.size(), 4u);
    // The buttons start one cell down, at y = 240, which leaves the top row for the box's text.
    // There are three to a row, at x = 540, 720 and 900.
    EXPECT_EQ(main.buttons[0].rect, (Rect{540, 240, 180, 240}));
    EXPECT_EQ(main.buttons[1].rect, (Rect{720, 240, 180, 240}));
    EXPECT_EQ(main.buttons[2].rect, (Rect{900, 240, 180, 240}));
    EXPECT_EQ(main.buttons[3].rect, (Rect{540, 480, 180, 240}));  // the fourth child starts the second row
    EXPECT_EQ(main.buttons[3].text, "Inner Events");
    // A new menu stands at its main folder. Addresses are compared, so Current() must be that same
    // object and not a copy.
    EXPECT_EQ(menu.Current(), &main);
}

// Division drops the remainder, and the menu's size is taken from the rounded cells: 3 * 166 = 498
// and 5 * 124 = 620. With x = 1001 / 2 = 500 the menu ends at 998, three pixels short of the
// screen's edge.
TEST(MenuLayout, IntegerCellsOnAnOddScreen) {
    const MenuFolder folder("F", {}, 1001, 999);
    EXPECT_EQ(folder.dx, 166);  // 1001 / 6
    EXPECT_EQ(folder.dy, 124);  // 999 / 8
    EXPECT_EQ(folder.MenuRect, (Rect{500, 0, 498, 620}));
}

// Runs the facade in an engine whose GUI is a recorder. Tests read what the last frame drew and
// press buttons by their label.
class MenuTest : public AnalyticsTest {
protected:
    MenuTest() {
        platform::settings::unset("native_host");
        // Without a GUI set here the frames would leave nothing in the recorder for the tests to
        // read.
        engine.set_gui(&gui);
    }

    // Loads the facade, opens the menu and runs one frame. The frame is needed because press()
    // works on buttons that have already been drawn.
    EventManager& shown_facade() {
        auto& facade = loaded_facade();
        facade.DebugMenu = true;
        engine.step();
        return facade;
    }
    // Presses a button of the menu drawn last, then draws the menu as the press left it.
    void press(const std::string& label) {
        // The press is only noted here and takes effect when the menu is next drawn, in the first
        // step. That frame may still show the old folder, so the second step draws the new one.
        rec.press(label);
        engine.step();
        engine.step();
    }
    // Gives the name of the folder shown, which is what follows the fixed title in the box: from a
    // text that ends in "Current Position: Main" it returns "Main". If there isn't exactly one
    // box, or the title differs, it returns a description such as "boxes: 0", so a failed
    // comparison says what was drawn.
    std::string position() const {
        const auto boxes = rec.find(GuiKind::box);
        if (boxes.size() != 1) return "boxes: " + std::to_string(boxes.size());
        const std::string title = MenuFolder::TITLE;
        const auto& text = boxes[0].content.text;
        return text.rfind(title, 0) == 0 ? text.substr(title.size()) : "title: " + text;
    }
    // The labels of the last frame in drawing order, so comparing them checks the order of the
    // buttons too.
    std::vector<std::string> buttons() const { return rec.texts(GuiKind::button); }

    // Must stay declared before gui, which keeps a reference to it: members are built in the order
    // of their declaration.
    platform::RecordingGui rec;
    platform::Gui gui{rec};
};

TEST_F(MenuTest, MainFolderDrawsItsBoxAndButtonsInTheSkinsStyles) {
    shown_facade();
    const auto boxes = rec.find(GuiKind::box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].content.text, "Custom Code Debug Menu\nPlugin: Statlane\nCurrent Position: Main");
    EXPECT_EQ(boxes[0].rect, (Rect{540, 0, 540, 1200}));
    // Starts from the skin's own box style and changes two fields, so the comparison also shows
    // that the menu leaves the rest of the style alone.
    platform::GuiStyle label = gui.skin().box;
    label.font_size = 30;  // min(1200, 540) / 18
    label.align = platform::Align::upper_left;
    EXPECT_EQ(boxes[0].style, label);

    EXPECT_EQ(buttons(), (std::vector<std::string>{"Set Custom\nData", "Generate Events", "Custom Events",
                                                   "Inner Events"}));
    // The fourth button has the same rectangle as in the layout test for 1080 by 1920: what is
    // drawn is the folder's own layout.
    const auto drawn = rec.find(GuiKind::button);
    EXPECT_EQ(drawn[3].rect, (Rect{540, 480, 180, 240}));
    for (const auto& b : drawn) EXPECT_EQ(b.style, gui.skin().button) << b.content.text;
}

// A layout worked out from the size of 0 by 0 would have empty cells, so the menu has to be laid
// out again once the screen is known. The rectangles expected are those of a start at full size.
TEST_F(MenuTest, AScreenUnknownAtStartIsTakenFromTheFirstDraw) {
    // no window has given its size yet when the facade wakes; it has one by the first draw
    engine.device().set_screen_size(0, 0);
    auto& facade = loaded_facade();
    // Set after the facade has loaded and before the first frame, which is the gap this test is
    // about.
    engine.device().set_screen_size(1080, 1920);
    facade.DebugMenu = true;
    engine.step();
    const auto boxes = rec.find(GuiKind::box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect, (Rect{540, 0, 540, 1200}));
    // at() throws when there are fewer than four buttons, where [] would read past the end.
    EXPECT_EQ(rec.find(GuiKind::button).at(3).rect, (Rect{540, 480, 180, 240}));
}

// One action of the menu tree: the way to it, the folder it is found in and what it writes.
struct Path {
    std::string name;
    std::vector<std::string> presses;  // folder buttons, then the action
    std::vector<std::string> folder;   // buttons of the folder the action is in
    std::string line;                  // the facade's line the action writes
    std::set<std::string> data;        // entries of the line's JSON data; empty: no data
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of Path. Without it a
// failure would print the parameter as raw bytes.
void PrintTo(const Path& p, std::ostream* os) { *os << p.name; }

// WithParamInterface adds the parameter to an existing fixture. TestWithParam would bring in a
// second ::testing::Test base.
class MenuTreeTest : public MenuTest, public ::testing::WithParamInterface<Path> {};

TEST_P(MenuTreeTest, ButtonRunsItsOperation) {
    const auto& path = GetParam();
    shown_facade();
    // Walks through the folders and stops before the last entry, which is the action. For {"Inner
    // Events", "Loot Events", "Loot Append"} it presses the first two. Writing i + 1 < size()
    // avoids size() - 1, which would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < path.presses.size(); ++i) {
        press(path.presses[i]);
        // A folder's title is the same text as the button that opens it, so the path serves for
        // both checks.
        EXPECT_EQ(position(), path.presses[i]);
    }
    EXPECT_EQ(buttons(), path.folder);
    // Drops what loading the facade and opening the folders may have logged, so that the one line
    // expected below is the action's own.
    clear_log();
    // Uses the recorder directly, since one frame is enough to run the action and the menu needn't
    // be drawn again.
    rec.press(path.presses.back());
    engine.step();

    const auto written = lines();
    ASSERT_EQ(written.size(), 1u) << ::testing::PrintToString(written);
    if (path.data.empty()) {
        EXPECT_EQ(written[0], path.line);
    } else {
        // rfind with position 0 tests for a prefix. What follows the prefix is the JSON, so
        // path.line has to include everything up to it, with the last space.
        ASSERT_EQ(written[0].rfind(path.line, 0), 0u) << written[0];
        // Collected into a set, so the order of the entries in the JSON doesn't matter.
        std::set<std::string> entries;
        const auto value = VoxJSON::JsonDecode(written[0].substr(path.line.size()));
        ASSERT_TRUE(value && value->as_object()) << written[0];
        // The values must be JSON strings, numbers included: as_string() is dereferenced without a
        // check, and own_gold is expected as the text 1000.
        for (const auto& [k, v] : *value->as_object()) entries.insert(k + "=" + *v.as_string());
        EXPECT_EQ(entries, path.data);
    }
}

// The buttons expected in each folder, in drawing order. The main folder has no Back, as there is
// nothing above it. The line break in "Set Custom\nData" is part of the label, so a press must
// contain it too.
const std::vector<std::string> kMain{"Set Custom\nData", "Generate Events", "Custom Events", "Inner Events"};
const std::vector<std::string> kCustom{"Back", "Log Event", "Log Timed Event", "End Timed Event"};
const std::vector<std::string> kRegular{"Back", "Start Scene", "Button Click", "Game Over"};
const std::vector<std::string> kLevel{"Back", "Start Level", "Level Win", "Level Lose"};
const std::vector<std::string> kLoot{"Back", "Loot Consume", "Loot Append"};
const std::set<std::string> kTestData{"key1=value1", "key2=value2"};

// One row for each action that writes a line of its own. The buttons that start and stop the
// generator have a separate test, which looks at the facade's state instead.
INSTANTIATE_TEST_SUITE_P(
    Tree, MenuTreeTest,
    ::testing::Values(Path{"SetCustomData",
                           {"Set Custom\nData"},
                           kMain,
                           "SetCustomData  : ",
                           {"player_name=username", "player_level=11", "own_gold=1000"}},
                      Path{"LogEvent",
                           {"Custom Events", "Log Event"},
                           kCustom,
                           "LogEvent, with name: LogEvent, data: ",
                           kTestData},
                      Path{"LogTimedEvent",
                           {"Custom Events", "Log Timed Event"},
                           kCustom,
                           "LogTimedEvent, with name: TestTimedEvent, data: ",
                           kTestData},
                      Path{"EndTimedEvent",
                           {"Custom Events", "End Timed Event"},
                           kCustom,
                           "EndTimedEvent: TestTimedEvent",
                           {}},
                      Path{"StartScene",
                           {"Inner Events", "Regular Events", "Start Scene"},
                           kRegular,
                           "StartScene, sceneName=TestScene, sceneID=404",
                           {}},
                      Path{"ButtonClick",
                           {"Inner Events", "Regular Events", "Button Click"},
                           kRegular,
                           "ButtonClick, nameButton=TestClick",
                           {}},
                      Path{"GameOver",
                           {"Inner Events", "Regular Events", "Game Over"},
                           kRegular,
                           "GameOver, mode=TestMode",
                           {}},
                      Path{"StartLevel",
                           {"Inner Events", "Level Events", "Start Level"},
                           kLevel,
                           "StartLevel, nameLevel=TestLevel, mode=TestMode",
                           {}},
                      Path{"LevelWin",
                           {"Inner Events", "Level Events", "Level Win"},
                           kLevel,
                           "LevelWin, nameLevel=TestLevel, mode=TestMode",
                           {}},
                      Path{"LevelLose",
                           {"Inner Events", "Level Events", "Level Lose"},
                           kLevel,
                           "LevelLose, nameLevel=TestLevel, mode=TestMode",
                           {}},
                      Path{"LootConsume",
                           {"Inner Events", "Loot Events", "Loot Consume"},
                           kLoot,
                           "LootConsume, name=TestLoot, volume=666, target=waste_of_money",
                           {}},
                      Path{"LootAppend",
                           {"Inner Events", "Loot Events", "Loot Append"},
                           kLoot,
                           "LootAppend, name=TestLoot, volume=777",
                           {}}),
    [](const ::testing::TestParamInfo<Path>& info) { return info.param.name; });

// Checks the flag and the scheduled call separately, since they are two pieces of state that have
// to change together: a cleared flag with "RandomGenerate" still scheduled would go unnoticed if
// only the flag were read.
TEST_F(MenuTest, GenerateEventsFolderStartsAndStopsTheGenerator) {
    auto& facade = shown_facade();
    press("Generate Events");
    EXPECT_EQ(position(), "Generate Events");
    EXPECT_EQ(buttons(),
              (std::vector<std::string>{"Back", "Generate Events\nStart", "Generate Events\nStop"}));
    press("Generate Events\nStart");
    EXPECT_TRUE(facade.isGenerateEvent);
    EXPECT_TRUE(facade.is_invoking("RandomGenerate"));
    press("Generate Events\nStop");
    EXPECT_FALSE(facade.isGenerateEvent);
    EXPECT_FALSE(facade.is_invoking("RandomGenerate"));
}

// Goes two levels down and comes back one level for each Back: Loot Events, Inner Events, Main.
TEST_F(MenuTest, InnerEventsFolderAndBackReturnToTheFolderBelow) {
    shown_facade();
    press("Inner Events");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"Back", "Regular Events", "Level Events", "Loot Events"}));
    press("Loot Events");
    EXPECT_EQ(position(), "Loot Events");
    press("Back");
    EXPECT_EQ(position(), "Inner Events");
    press("Back");
    EXPECT_EQ(position(), "Main");
}

// The menu is closed two levels deep, so the test can tell a menu that starts over from one that
// remembers its place.
TEST_F(MenuTest, ClosingAndReopeningShowsTheMainFolder) {
    auto& facade = shown_facade();
    press("Inner Events");
    press("Level Events");
    EXPECT_EQ(position(), "Level Events");

    facade.CloseDebugMenu();
    EXPECT_FALSE(facade.DebugMenu);
    engine.step();
    // The recorder holds only the latest frame, so an empty list means that this frame drew
    // nothing at all.
    EXPECT_TRUE(rec.commands().empty());

    facade.DebugMenu = true;
    engine.step();
    EXPECT_EQ(position(), "Main");
}

TEST_F(MenuTest, HighlightedButtonUsesTheSelectedStyleWhileBtnIdxOutIsEmpty) {
    auto& facade = shown_facade();
    // Index 2 counts from zero, so this is the third button, "Custom Events".
    EventManager::GetMenu().mainMenuFolder->btnIdx = 2;
    engine.step();
    // The highlight is the ordinary button style with the hover background as its normal
    // background; no other field may differ.
    platform::GuiStyle selected = gui.skin().button;
    selected.background = selected.hover_background;
    const auto drawn = rec.find(GuiKind::button);
    ASSERT_EQ(drawn.size(), 4u);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].style, i == 2 ? selected : gui.skin().button) << i;

    // With any text in btnIdxOut, no button is highlighted: neither the one at btnIdx, which is
    // still 2, nor the one that the text names.
    facade.btnIdxOut = "1";
    engine.step();
    for (const auto& b : rec.find(GuiKind::button)) EXPECT_EQ(b.style, gui.skin().button);
}

// Draws the facade's menu the way the plug-in bootstrap does.
class Bootstrap : public platform::ComponentOf<Bootstrap> {
public:
    // The null test covers frames in which no facade is alive; there is then nothing to draw.
    void on_gui(platform::Gui&) override {
        if (auto* facade = EventManager::Instance.get()) facade->DrawDebugMenu();
    }
};

// With both switches on, the facade opens its menu but leaves the drawing to another component,
// since drawing it in both places would give two menus in one frame.
TEST_F(MenuTest, WhileThePluginOwnsTheSwitchesOnlyItDrawsTheMenu) {
    // The switches are static and are set before the facade is loaded, so it already finds them on
    // when it wakes.
    EventManager::customCodeEnable = true;
    EventManager::ccDebugMenu = true;
    auto& facade = loaded_facade();
    engine.step();
    EXPECT_TRUE(facade.DebugMenu);
    // The menu counts as open and yet nothing is drawn, because no component calls DrawDebugMenu
    // yet.
    EXPECT_TRUE(rec.commands().empty());

    engine.create_object("CustomResourcesManager").add_component<Bootstrap>();
    engine.step();
    // position() accepts exactly one box, so this also fails if the facade draws its own menu
    // beside the component's.
    EXPECT_EQ(position(), "Main");
    EXPECT_EQ(buttons().size(), 4u);  // drawn once a frame
}

}  // namespace
}  // namespace analytics_test
