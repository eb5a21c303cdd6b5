#pragma once
// What a back end of the immediate-mode interface implements. `Gui` turns every call into a
// `GuiCommand` in screen pixels and hands it here; a back end draws it and answers the user's input.
// Back ends: `RecordingGui` (tests, headless runs); a Dear ImGui one comes with the window.
#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/gui_types.h"

namespace platform {

enum class GuiKind { box, label, button, toggle, text_field, window, scroll_view };
const char* to_string(GuiKind kind);

// One item of a frame, as the back end receives it and as `RecordingGui` keeps it.
struct GuiCommand {
    GuiKind kind = GuiKind::box;
    Rect rect;                  // screen pixels, after window and scroll offsets
    GuiContent content;         // a window's title; a text field's text as passed in
    GuiStyle style;             // colours already multiplied by the content and background colours
    std::optional<int> window;  // id of the window drawn into (its own id for a window); none: screen
    bool enabled = true;        // disabled items are drawn but never react
    bool value = false;         // toggle: its state as passed in
    int max_length = 0;         // text field: most characters kept, 0 no limit
    bool password = false;      // text field: a secret, shown as one '*' per character
    Vec2 scroll{0, 0};          // scroll view: scroll offset in pixels as passed in (clamped)
    Vec2 content_size{0, 0};    // scroll view: size of the scrolled contents in pixels
};

class GuiBackend {
public:
    virtual ~GuiBackend() = default;

    virtual void begin_frame(int screen_width, int screen_height) = 0;
    virtual void end_frame() = 0;

    // Boxes and labels: drawn, no interaction.
    virtual void draw(const GuiCommand& item) = 0;
    // Buttons and toggles: true on the frame the item was clicked.
    virtual bool clicked(const GuiCommand& item) = 0;
    // The field's text after this frame's editing (unlimited; `Gui` applies the length limit).
    virtual std::string text_field(const GuiCommand& item) = 0;
    // The window's rectangle after this frame's dragging; `drag_area` is in window-local pixels,
    // empty when the window cannot be moved.
    virtual Rect begin_window(const GuiCommand& item, const Rect& drag_area) = 0;
    virtual void end_window() = 0;
    // The scroll offset after this frame's input (unclamped; `Gui` clamps it).
    virtual Vec2 begin_scroll_view(const GuiCommand& item) = 0;
    virtual void end_scroll_view() = 0;
    // Size in pixels of a text drawn in `style`, without wrapping.
    virtual Vec2 text_size(std::string_view text, const GuiStyle& style) const = 0;
};

// A secret as the screen shows it: one '*' per character (UTF-8 code point).
std::string masked_secret(std::string_view text);

}  // namespace platform
