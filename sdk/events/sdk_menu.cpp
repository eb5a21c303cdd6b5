/*
 * Builds the tester's folder tree once and then draws whichever folder is on top of a stack.
 * Leaves and folders are both MenuFolder objects: a leaf's click calls an operation, a folder's
 * click pushes the folder itself. Children are made before their parent, because the parent copies
 * each child's name and click into its own buttons at construction. On a draw, Menu::Show takes
 * the top folder, which draws its buttons and runs the clicks, and those may change the stack for
 * the next frame.
 */
#include "sdk/events/sdk_menu.h"

#include <algorithm>
#include <utility>

#include "platform/core/engine.h"
#include "sdk/events/ad.h"
#include "sdk/events/events_logger.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/vox_events.h"
#include "sdk/events/vox_social_api.h"
#include "sdk/foundation/debug_menu_grid.h"

namespace VoxEvents {

// The grid comes from the number of children, so the layout and the button list are fixed from
// here on. Adding to menuFolders later, or changing a child's click, does not reach the buttons,
// which hold copies.
MenuFolder::MenuFolder(std::string name_, std::vector<std::shared_ptr<MenuFolder>> menuFolders_,
                       int screenWidth, int screenHeight)
    : name(std::move(name_)), menuFolders(std::move(menuFolders_)) {
    VoxDebugMenu::FolderGrid grid =
        VoxDebugMenu::layout_folder(menuFolders.size(), gridX, gridY, screenWidth, screenHeight);
    dx = grid.dx;
    dy = grid.dy;
    MenuRect = grid.MenuRect;
    buttons.reserve(menuFolders.size());
    for (std::size_t i = 0; i < menuFolders.size(); ++i)
        buttons.push_back({grid.buttonRects[i], menuFolders[i]->name, menuFolders[i]->click});
}

void MenuFolder::MakeStyles(const platform::Gui& gui) {
    VoxDebugMenu::make_folder_styles(gui, MenuRect, currentFolderLableStyle, normalButtonStyle,
                                     selectedButtonStyle);
}

void MenuFolder::Show(platform::Gui& gui) {
    // Has to come before the drawing: the styles are optionals, and the box and the buttons
    // dereference them without a test.
    MakeStyles(gui);
    gui.box(MenuRect, std::string(TITLE) + name, *currentFolderLableStyle);
    // the highlight follows btnIdx unless the component names a button of its own
    const VoxEvents* events = VoxEvents::Instance.get();
    const bool highlight = !events || events->btnIdxOut.empty();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const GUIButton& button = buttons[i];
        // With btnIdx at -1 no button matches; the sign test keeps -1 from being converted to a
        // huge unsigned index. With btnIdx at 2 the third button gets the selected style, provided
        // highlight is true.
        const bool selected = highlight && btnIdx >= 0 && static_cast<std::size_t>(btnIdx) == i;
        // a click may push or pop folders; this one stays alive (its parent holds it) to finish the frame
        if (gui.button(button.rect, button.text, selected ? *selectedButtonStyle : *normalButtonStyle) &&
            button.click)
            button.click();
    }
}

// --- the tree ---------------------------------------------------------------------------------------

Menu::Menu() {
    // Without a current engine both sizes keep their initial 0, and the tree is still built, laid
    // out for a 0 x 0 screen.
    if (platform::Engine* engine = platform::Engine::current()) {
        screenWidth_ = engine->device().screen_width();
        screenHeight_ = engine->device().screen_height();
    }
    Build();
}

Menu::Menu(int screenWidth, int screenHeight) : screenWidth_(screenWidth), screenHeight_(screenHeight) {
    Build();
}

void Menu::Build() {
    auto social =
        Folder("Social API",
               {Back(),
                Action("FB API",
                       [] {
                           FB().SetBirthday("10/02/2000")
                               .SetGender("male")
                               .SetMaritalStatus("single")
                               .ConfigureFinished();
                       }),
                Action("VK API", [] {
                    // 1 female, 6 actively searching
                    VK().SetBirthday("20.02.1990").SetGender(1).SetMaritalStatus(6).ConfigureFinished();
                })});

    auto banner_items = ListenerButtons("banner");
    banner_items.push_back(Action("Get\nWidth", [] { Ad::Banner::GetBannerWidth(); }));
    banner_items.push_back(Action("Get\nHeight", [] { Ad::Banner::GetBannerHeight(); }));
    banner_items.push_back(Action("Show\nBanner", [] { Ad::Banner::SetBannerVisible(true); }));
    banner_items.push_back(Action("Hide\nBanner", [] { Ad::Banner::SetBannerVisible(false); }));
    auto banner = Folder("Banner", std::move(banner_items));

    auto interstitial_items = ListenerButtons("interstitial");
    interstitial_items.push_back(Action("Is Ready", [] { Ad::Interstitial::IsReady(); }));
    interstitial_items.push_back(Action("Show ", [] { Ad::Interstitial::Show(); }));
    interstitial_items.push_back(
        Action("Time After\nInterstitial ", [] { Ad::Interstitial::TimeAfterInterstitial(); }));
    auto interstitial = Folder("Interstitial", std::move(interstitial_items));

    auto rewarded_items = ListenerButtons("rewardedVideo");
    // Asks IsReady first, so a press while no video is ready does nothing, whereas the
    // interstitial's button calls Show directly.
    rewarded_items.push_back(Action("Show ", [] {
        if (Ad::RewardedVideo::IsReady()) Ad::RewardedVideo::Show();
    }));
    rewarded_items.push_back(Action("Is Ready", [] { Ad::RewardedVideo::IsReady(); }));
    auto rewarded = Folder("Rewarded", std::move(rewarded_items));

    auto ads = Folder(
        "AD API", {Back(),
                   Action("Disable\nAds",
                          [] {
                              if (Ad::Banner::IsAdDisabled())
                                  Logger().Log("Ad is already disabled");
                              else
                                  Ad::Banner::DisableAd();
                          }),
                   Action("Enable\nCross", [] { Ad::EnableCross(false); }), banner, interstitial, rewarded});

    // Main comes last, once both of its children have their clicks. It gets no Back button, so
    // pressing buttons cannot pop the bottom entry that Reset pushes next.
    mainMenuFolder = Folder("Main", {social, ads});
    Reset();
}

// The clicks hold their own copy of kind, since they run long after the argument is gone. The
// object name is read at the press, not when the tree is built.
std::vector<std::shared_ptr<MenuFolder>> Menu::ListenerButtons(const std::string& kind) {
    return {
        Back(),
        Action("Add\nListener ", [kind] { NativeBridge::AddAdListener(VoxEvents::currentObjectName, kind); }),
        Action("Remove\nListener ",
               [kind] { NativeBridge::RemoveAdListener(VoxEvents::currentObjectName, kind); })};
}

std::shared_ptr<MenuFolder> Menu::Folder(std::string name,
                                         std::vector<std::shared_ptr<MenuFolder>> children) {
    auto made =
        std::make_shared<MenuFolder>(std::move(name), std::move(children), screenWidth_, screenHeight_);
    // weak: the folder holds this click itself, and its parent's button a copy
    made->click = [this, weak = std::weak_ptr<MenuFolder>(made)] {
        if (auto opened = weak.lock()) stackCalls.push(std::move(opened));
    };
    return made;
}

std::shared_ptr<MenuFolder> Menu::Action(std::string name, std::function<void()> click) {
    auto made = std::make_shared<MenuFolder>(std::move(name), std::vector<std::shared_ptr<MenuFolder>>{},
                                             screenWidth_, screenHeight_);
    // A leaf has no children and is not pushed on the stack; only the copy of this click in the
    // parent's button is run.
    made->click = std::move(click);
    return made;
}

std::shared_ptr<MenuFolder> Menu::Back() {
    return Action("Back", [this] {
        // The stack is a public member, so it may already be empty here, and popping an empty
        // std::stack is undefined behaviour.
        if (!stackCalls.empty()) stackCalls.pop();
    });
}

// The stack grows by one with each call: Main, AD API, Banner becomes Main, AD API, Banner, Main.
// Main is on top again, and Back from a folder opened next returns to this new Main.
void Menu::Reset() { stackCalls.push(mainMenuFolder); }

void Menu::Show(platform::Gui& gui) {
    if (stackCalls.empty()) return;
    // held here: a click may pop this folder off the stack while it is drawn
    const std::shared_ptr<MenuFolder> top = stackCalls.top();
    top->Show(gui);
}

}  // namespace VoxEvents
