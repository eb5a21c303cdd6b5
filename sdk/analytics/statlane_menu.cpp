/*
 * Builds the developer menu as a tree of MenuFolder objects and draws the folder on top of a
 * stack. Folders and plain buttons are the same type: a folder's click pushes it onto stackCalls,
 * an action's click runs a function, and "Back" pops. Menu::Show draws the top folder, whose
 * buttons run those clicks, so a click changes what the next frame shows. The tree is built from
 * the leaves up, because a folder copies its children's names and clicks when it is constructed.
 */
#include "sdk/analytics/statlane_menu.h"

#include <algorithm>
#include <utility>

#include "sdk/analytics/event_manager.h"
#include "sdk/foundation/debug_menu_grid.h"

namespace Statlane {

// gridX and gridY already hold their defaults from the class when the body runs, so the layout
// uses them; changing them later does not move the buttons.
MenuFolder::MenuFolder(std::string name_, std::vector<std::shared_ptr<MenuFolder>> menuFolders_,
                       int screenWidth, int screenHeight)
    : name(std::move(name_)), menuFolders(std::move(menuFolders_)) {
    VoxDebugMenu::FolderGrid grid =
        VoxDebugMenu::layout_folder(menuFolders.size(), gridX, gridY, screenWidth, screenHeight);
    dx = grid.dx;
    dy = grid.dy;
    MenuRect = grid.MenuRect;
    buttons.reserve(menuFolders.size());
    // Each click is copied here, so a child needs its click before its parent is constructed. One
    // assigned afterwards would not reach the button.
    for (std::size_t i = 0; i < menuFolders.size(); ++i)
        buttons.push_back({grid.buttonRects[i], menuFolders[i]->name, menuFolders[i]->click});
}

void MenuFolder::make_styles(const platform::Gui& gui) {
    VoxDebugMenu::make_folder_styles(gui, MenuRect, currentFolderLableStyle, normalButtonStyle,
                                     selectedButtonStyle);
}

// The match is by text, not by position, so two buttons with the same text would both be
// highlighted.
bool MenuFolder::is_selected(const GUIButton& button) const {
    // -1 (the default) highlights nothing; an index past the buttons neither
    if (btnIdx < 0 || static_cast<std::size_t>(btnIdx) >= buttons.size()) return false;
    if (button.text != buttons[static_cast<std::size_t>(btnIdx)].text) return false;
    // before the load there is no facade to hold a btnIdxOut: it counts as empty
    const EventManager* facade = EventManager::Instance.get();
    return !facade || facade->btnIdxOut.empty();
}

void MenuFolder::Show(platform::Gui& gui) {
    // Must come before the drawing below, which dereferences the optional styles.
    make_styles(gui);
    gui.box(MenuRect, std::string(TITLE) + name, *currentFolderLableStyle);
    // a click may open another folder; this one stays alive (its parent owns it) and finishes the frame
    for (const GUIButton& button : buttons) {
        const platform::GuiStyle& style = is_selected(button) ? *selectedButtonStyle : *normalButtonStyle;
        // gui.button stands first in the condition so that a button with an empty click is still
        // drawn.
        if (gui.button(button.rect, button.text, style) && button.click) button.click();
    }
}

// --- the menu tree --------------------------------------------------------------------------------

Menu::Menu(int screenWidth, int screenHeight) : screenWidth_(screenWidth), screenHeight_(screenHeight) {
    // The lambdas below capture this by value, since they run long after the constructor has
    // returned.
    const Dictionary testData{{"key1", "value1"}, {"key2", "value2"}};

    auto generate = folder("Generate Events", {back(),
                                               action("Generate Events\nStart",
                                                      [] {
                                                          // The facade is looked up at click time, so the menu
                                                          // can be built before it exists; until then the
                                                          // button does nothing.
                                                          if (auto* facade = EventManager::Instance.get())
                                                              facade->GenerateEventsStart();
                                                      }),
                                               action("Generate Events\nStop", [] {
                                                   if (auto* facade = EventManager::Instance.get())
                                                       facade->GenerateEventsStop();
                                               })});

    auto custom = folder(
        "Custom Events",
        {back(), action("Log Event", [testData] { EventManager::LogEvent("LogEvent", testData); }),
         action("Log Timed Event", [testData] { EventManager::LogTimedEvent("TestTimedEvent", testData); }),
         action("End Timed Event", [] { EventManager::EndTimedEvent("TestTimedEvent"); })});

    auto regular = folder("Regular Events",
                          {back(), action("Start Scene", [] { EventManager::StartScene(404, "TestScene"); }),
                           action("Button Click", [] { EventManager::ButtonClick("TestClick"); }),
                           action("Game Over", [] { EventManager::GameOver("TestMode"); })});
    auto level =
        folder("Level Events",
               {back(), action("Start Level", [] { EventManager::StartLevel("TestLevel", "TestMode"); }),
                action("Level Win", [] { EventManager::LevelWin("TestLevel", "TestMode"); }),
                action("Level Lose", [] { EventManager::LevelLose("TestLevel", "TestMode"); })});
    auto loot = folder(
        "Loot Events",
        {back(), action("Loot Consume", [] { EventManager::LootConsume("TestLoot", 666, "waste_of_money"); }),
         action("Loot Append", [] { EventManager::LootAppend("TestLoot", 777); })});
    auto inner = folder("Inner Events", {back(), regular, level, loot});

    mainMenuFolder = folder(
        "Main", {action("Set Custom\nData",
                        [] {
                            EventManager::SetCustomData(Dictionary{
                                {"player_name", "username"}, {"player_level", "11"}, {"own_gold", "1000"}});
                        }),
                 generate, custom, inner});
    // Has to follow the assignment of mainMenuFolder, which Reset pushes.
    Reset();
}

std::shared_ptr<MenuFolder> Menu::folder(std::string name,
                                         std::vector<std::shared_ptr<MenuFolder>> children) {
    auto made =
        std::make_shared<MenuFolder>(std::move(name), std::move(children), screenWidth_, screenHeight_);
    // weak: the folder holds this click itself, and its parent a copy
    made->click = [this, weak = std::weak_ptr<MenuFolder>(made)] {
        // The stack becomes a further owner of the folder. Opening "Inner Events" and then "Loot
        // Events" from the main folder leaves three entries, so two presses of "Back" return to
        // the main one.
        if (auto opened = weak.lock()) stackCalls.push(std::move(opened));
    };
    return made;
}

// An action is a folder without children whose click never pushes it, so it appears only as a
// button in its parent.
std::shared_ptr<MenuFolder> Menu::action(std::string name, std::function<void()> click) {
    auto made = std::make_shared<MenuFolder>(std::move(name), std::vector<std::shared_ptr<MenuFolder>>{},
                                             screenWidth_, screenHeight_);
    made->click = std::move(click);
    return made;
}

// Makes a new button on each call. Its click pops whichever folder is on top, which is the one
// being shown when it is pressed.
std::shared_ptr<MenuFolder> Menu::back() {
    return action("Back", [this] {
        if (!stackCalls.empty()) stackCalls.pop();
    });
}

// Replacing the stack releases only its shares of the folders; the tree stays alive through
// mainMenuFolder.
void Menu::Reset() {
    stackCalls = {};
    stackCalls.push(mainMenuFolder);
}

void Menu::Show(platform::Gui& gui) {
    if (stackCalls.empty()) return;
    // held here: a click may pop this folder off the stack while it is being drawn
    const std::shared_ptr<MenuFolder> top = stackCalls.top();
    top->Show(gui);
}

}  // namespace Statlane
