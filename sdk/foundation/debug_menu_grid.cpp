/*
 * Places a folder's title box and buttons in whole-pixel cells, then builds the styles that are
 * still missing, with the title's font sized from that box.
 */
#include "sdk/foundation/debug_menu_grid.h"

#include <algorithm>

namespace VoxDebugMenu {

FolderGrid layout_folder(std::size_t buttons, int gridX, int gridY, int screenWidth, int screenHeight) {
    FolderGrid grid;
    // Integer division drops the remainder, so gridX must not be zero. On a 1920 x 1080 screen
    // with gridX 3 and gridY 8, cells are 320 x 108 and button 4 lands at x 320 * 1 + 960 = 1280,
    // y 108 * 2 = 216.
    grid.dx = screenWidth / (2 * gridX);
    grid.dy = screenHeight / (gridY + 2);
    const int left = screenWidth / 2;
    grid.MenuRect = {static_cast<float>(left), 0, static_cast<float>(gridX * grid.dx),
                     static_cast<float>(5 * grid.dy)};
    grid.buttonRects.reserve(buttons);
    for (std::size_t i = 0; i < buttons; ++i) {
        const int index = static_cast<int>(i);
        grid.buttonRects.push_back({static_cast<float>(grid.dx * (index % gridX) + left),
                                    static_cast<float>(grid.dy * (index / gridX + 1)),
                                    static_cast<float>(grid.dx), static_cast<float>(grid.dy)});
    }
    return grid;
}

void make_folder_styles(const platform::Gui& gui, const platform::Rect& menuRect,
                        std::optional<platform::GuiStyle>& label, std::optional<platform::GuiStyle>& normal,
                        std::optional<platform::GuiStyle>& selected) {
    if (!label) {
        platform::GuiStyle style = gui.skin().box;
        // A 960 x 540 box gives 540 / 18 = 30; a style already made keeps its size when menuRect
        // changes.
        style.font_size = static_cast<int>(std::min(menuRect.height, menuRect.width) / 18);
        style.align = platform::Align::upper_left;
        label = style;
    }
    if (!normal) normal = gui.skin().button;
    if (!selected) {
        platform::GuiStyle style = gui.skin().button;
        style.background = style.hover_background;
        selected = style;
    }
}

}  // namespace VoxDebugMenu
