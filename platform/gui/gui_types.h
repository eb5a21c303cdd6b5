#pragma once
// Value types of the immediate-mode interface: rectangles in pixels, styles, item contents.
#include <ostream>
#include <string>
#include <utility>

#include "platform/base/math.h"

namespace platform {

// A rectangle in pixels, y growing downwards. Its origin is the top-left corner of the screen, or of
// the enclosing window or scroll view's contents for items drawn inside one.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r);

using Align = TextAnchor;

struct GuiStyle {
    int font_size = 14;  // pixels
    Align align = Align::upper_left;
    bool word_wrap = false;  // break lines at the rectangle's width
    Color text_color{1, 1, 1, 1};
    Color background{0, 0, 0, 0};        // transparent: nothing drawn behind the text
    Color hover_background{0, 0, 0, 0};  // while the pointer is over the item
    friend bool operator==(const GuiStyle&, const GuiStyle&) = default;
};

// The standard look of each kind of item; callers copy one and change what they need.
struct GuiSkin {
    GuiStyle box{.align = Align::upper_center,
                 .background = {0.1f, 0.1f, 0.1f, 0.8f},
                 .hover_background = {0.1f, 0.1f, 0.1f, 0.8f}};
    GuiStyle label{.word_wrap = true};
    GuiStyle button{.align = Align::middle_center,
                    .background = {0.3f, 0.3f, 0.3f, 1},
                    .hover_background = {0.45f, 0.45f, 0.45f, 1}};
    GuiStyle toggle{.align = Align::middle_left};
    GuiStyle text_field{.align = Align::middle_left,
                        .background = {0.05f, 0.05f, 0.05f, 1},
                        .hover_background = {0.1f, 0.1f, 0.1f, 1}};
    GuiStyle window{.align = Align::upper_center,
                    .background = {0.15f, 0.15f, 0.15f, 0.95f},
                    .hover_background = {0.15f, 0.15f, 0.15f, 0.95f}};
};

// What an item shows. Built implicitly from a text, so `gui.button(r, "Close")` reads naturally.
struct GuiContent {
    std::string text;
    std::string picture;  // name of a texture resource ("Image/checkbox_true"); empty: none
    std::string tooltip;  // shown while the pointer rests on the item; empty: none

    GuiContent() = default;
    GuiContent(const char* t) : text(t) {}
    GuiContent(std::string t, std::string pic = {}, std::string tip = {})
        : text(std::move(t)), picture(std::move(pic)), tooltip(std::move(tip)) {}
    friend bool operator==(const GuiContent&, const GuiContent&) = default;
};

}  // namespace platform
