#pragma once
// The analytics plug-in's developer menu: a tree of folders drawn over the right half of the
// screen through the immediate-mode interface. Each folder shows a title box and one button per
// child on a grid; a folder's button opens it, "Back" returns to the folder below, and the other
// buttons fire facade operations with test values.
//
// Folders are shared: a parent holds its own list of the same child folders, and the menu's stack
// holds the folders opened so far (the top one is shown).
#include <functional>
#include <memory>
#include <optional>
#include <stack>
#include <string>
#include <vector>

#include "platform/gui/gui.h"

namespace Statlane {

struct GUIButton {
    platform::Rect rect;  // screen pixels
    std::string text;
    std::function<void()> click;  // empty: the button does nothing
};

class MenuFolder {
public:
    // Lays the folder out once, for a screen of `screenWidth` x `screenHeight` pixels: one button
    // per child, with the child's name and click, in grid order.
    MenuFolder(std::string name, std::vector<std::shared_ptr<MenuFolder>> menuFolders, int screenWidth,
               int screenHeight);

    // Draws the title box and the buttons; a pressed button runs its click.
    void Show(platform::Gui& gui);

    std::string name;
    std::vector<std::shared_ptr<MenuFolder>> menuFolders;  // the children, in button order
    std::vector<GUIButton> buttons;                        // one per child
    std::function<void()> click;                           // what this folder's button does in its parent
    platform::Rect MenuRect;                               // the title box, screen pixels
    int gridX = 3;                                         // buttons per row
    int gridY = 6;                                         // rows the screen height is divided by (+2)
    int dx = 0;                                            // cell width, pixels
    int dy = 0;                                            // cell height, pixels
    int btnIdx = -1;                                       // highlighted button; -1 none
    // Made on the first draw from the interface's skin.
    std::optional<platform::GuiStyle> currentFolderLableStyle;
    std::optional<platform::GuiStyle> normalButtonStyle;
    std::optional<platform::GuiStyle> selectedButtonStyle;

    static constexpr const char* TITLE = "Custom Code Debug Menu\nPlugin: Statlane\nCurrent Position: ";

private:
    void make_styles(const platform::Gui& gui);
    bool is_selected(const GUIButton& button) const;
};

class Menu {
public:
    // Builds the whole tree for a screen of `screenWidth` x `screenHeight` pixels, then Reset().
    Menu(int screenWidth, int screenHeight);
    // The folders' clicks point at this menu.
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Back to the main folder: the stack then holds it alone (nothing below the main folder is
    // reachable anyway, it has no "Back").
    void Reset();
    // Draws the top folder; nothing when the stack is empty.
    void Show(platform::Gui& gui);

    // The folder shown, or null.
    const MenuFolder* Current() const { return stackCalls.empty() ? nullptr : stackCalls.top().get(); }

    std::stack<std::shared_ptr<MenuFolder>> stackCalls;  // the top one is shown
    std::shared_ptr<MenuFolder> mainMenuFolder;

private:
    std::shared_ptr<MenuFolder> folder(std::string name, std::vector<std::shared_ptr<MenuFolder>> children);
    std::shared_ptr<MenuFolder> action(std::string name, std::function<void()> click);
    std::shared_ptr<MenuFolder> back();

    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

}  // namespace Statlane
