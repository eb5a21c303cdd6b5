#pragma once
// The VoxEvents plug-in's developer menu: a tree of folders drawn over the right half of the screen
// through the immediate-mode interface, from which a tester calls the plug-in's operations by hand
// (ad listeners, banner, interstitial and rewarded-video queries and shows, switching ads off,
// the cross promotion, test social profiles).
//
//     Main ─┬─ Social API: Back, FB API, VK API
//           └─ AD API: Back, Disable\nAds, Enable\nCross, Banner, Interstitial, Rewarded
//               Banner: Back, Add\nListener , Remove\nListener , Get\nWidth, Get\nHeight,
//                       Show\nBanner, Hide\nBanner
//               Interstitial: Back, Add\nListener , Remove\nListener , Is Ready, Show ,
//                             Time After\nInterstitial
//               Rewarded: Back, Add\nListener , Remove\nListener , Show , Is Ready
//
// Each folder shows a title box and one button per child on a grid of 3 columns, laid out once for
// the screen size at construction: cells are (width / 6) x (height / 8) pixels, the box covers
// 3 x 5 cells from the middle of the top edge, and button i sits in column i mod 3, row i div 3 + 1.
// A folder's button opens it (pushes it on the stack), "Back" pops the stack. Answers of queries
// show only in the native bridge's debug lines.
//
// The VoxEvents component owns one Menu (made on its first draw) and shows it while its DebugMenu
// setting is on. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <stack>
#include <string>
#include <vector>

#include "platform/gui/gui.h"

namespace VoxEvents {

struct GUIButton {
    platform::Rect rect;          // screen pixels
    std::string text;             // the label
    std::function<void()> click;  // run when pressed; empty: nothing
};

class MenuFolder {
public:
    // Lays the folder out for a screen of `screenWidth` x `screenHeight` pixels: one button per
    // child, taking the child's name and its click as they are now.
    MenuFolder(std::string name, std::vector<std::shared_ptr<MenuFolder>> menuFolders, int screenWidth,
               int screenHeight);

    // Draws the title box and the buttons; a pressed button runs its click.
    void Show(platform::Gui& gui);

    std::string name;
    std::function<void()> click;                           // what this folder's button does in its parent
    std::vector<std::shared_ptr<MenuFolder>> menuFolders;  // the children, in button order
    std::vector<GUIButton> buttons;                        // one per child
    platform::Rect MenuRect;                               // the title box, screen pixels
    int gridX = 3;                                         // buttons per row
    int gridY = 6;                                         // the screen height is cut into gridY + 2 rows
    int dx = 0;                                            // cell width, pixels
    int dy = 0;                                            // cell height, pixels
    int btnIdx = -1;                                       // the highlighted button; -1 none
    // Made on the first draw from the interface's skin.
    std::optional<platform::GuiStyle> currentFolderLableStyle;  // the title box, upper left
    std::optional<platform::GuiStyle> normalButtonStyle;
    std::optional<platform::GuiStyle> selectedButtonStyle;  // the highlighted button

    static constexpr const char* TITLE = "Custom Code Debug Menu\nPlugin: Vox Events\nCurrent Position: ";

private:
    void MakeStyles(const platform::Gui& gui);
};

class Menu {
public:
    // Builds the tree for the current engine's screen size, then pushes "Main".
    Menu();
    // Builds the tree for a screen of `screenWidth` x `screenHeight` pixels, then pushes "Main".
    Menu(int screenWidth, int screenHeight);
    // The folders' clicks point at this menu.
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Draws the folder on top of the stack; nothing when the stack is empty.
    void Show(platform::Gui& gui);
    // Pushes "Main" again; folders opened before stay below it.
    void Reset();

    // The folder shown, or null.
    const MenuFolder* Current() const { return stackCalls.empty() ? nullptr : stackCalls.top().get(); }

    std::shared_ptr<MenuFolder> mainMenuFolder;
    std::stack<std::shared_ptr<MenuFolder>> stackCalls;  // the top one is shown

private:
    void Build();
    std::shared_ptr<MenuFolder> Folder(std::string name, std::vector<std::shared_ptr<MenuFolder>> children);
    std::shared_ptr<MenuFolder> Action(std::string name, std::function<void()> click);
    std::shared_ptr<MenuFolder> Back();
    std::vector<std::shared_ptr<MenuFolder>> ListenerButtons(const std::string& kind);

    int screenWidth_ = 0;   // pixels
    int screenHeight_ = 0;  // pixels
};

}  // namespace VoxEvents
