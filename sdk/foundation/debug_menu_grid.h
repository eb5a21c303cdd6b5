#pragma once
// The grid both plug-ins' developer menus lay their folders out on, and the styles they draw them
// with. A folder covers the right half of the screen: cells are (width / (2 × gridX)) x
// (height / (gridY + 2)) pixels, the title box spans gridX x 5 cells from the middle of the top
// edge, and button i sits in column i mod gridX, row i div gridX + 1.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/gui/gui.h"

namespace VoxDebugMenu {

struct FolderGrid {
    int dx = 0;                               // cell width, pixels
    int dy = 0;                               // cell height, pixels
    platform::Rect MenuRect;                  // the title box, screen pixels
    std::vector<platform::Rect> buttonRects;  // one per button, in order
};

FolderGrid layout_folder(std::size_t buttons, int gridX, int gridY, int screenWidth, int screenHeight);

// Fills whichever of the three styles is not made yet from the interface's skin: the title box's
// (upper left, its font scaled to the box), the buttons', and the highlighted button's.
void make_folder_styles(const platform::Gui& gui, const platform::Rect& menuRect,
                        std::optional<platform::GuiStyle>& label, std::optional<platform::GuiStyle>& normal,
                        std::optional<platform::GuiStyle>& selected);

}  // namespace VoxDebugMenu
