#pragma once
// Breaking a UTF-8 text into lines for one ImGui font at a pixel size, and placing the lines in a
// box by a TextAnchor: shared by the widget painter and the Gui back end.
#include <string_view>
#include <vector>

#include "platform/base/math.h"

struct ImFont;

namespace platform {

struct TextLine {
    std::string_view text;  // without the line break and the blanks around a wrap
    float width = 0;        // pixels
};

// Lines at '\n', and where a line would pass `wrap_width` pixels (0 or less: no wrapping). A word
// longer than a whole line is cut where it must be. An empty text is no lines.
std::vector<TextLine> layout_text(const ImFont& font, float size, std::string_view text, float wrap_width);

// Where a line of `line_width` starts in a box `box_width` wide, and where a block of `block_height`
// starts in a box `box_height` tall (from the top); a block taller than its box overflows away from
// the anchor, both ways when centred.
float align_x(TextAnchor anchor, float box_width, float line_width);
float align_y(TextAnchor anchor, float box_height, float block_height);

}  // namespace platform
