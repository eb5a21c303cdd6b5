#pragma once
// The immediate-mode interface of the debug menus and the log console. Every call draws one item
// for the current frame and answers the user's input at once:
//
//     gui.begin_frame(width, height);
//     gui.box(menu_rect, "Custom Code Debug Menu", title_style);
//     if (gui.button({540, 240, 180, 240}, "Back")) pop();
//     rect = gui.window(123456, rect, [&] { gui.label({10, 30, 200, 25}, line); }, "VoxLoggerConsole");
//     gui.end_frame();
//
// Rectangles are in pixels from the top-left of the screen; inside a window they are relative to the
// window's top-left, inside a scroll view to the top-left of the scrolled contents. The content and
// background colours and the enabled flag hold until changed and return to white/white/on at every
// frame start. Misuse (items outside a frame, a window inside a window, unbalanced scroll views)
// throws std::logic_error.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/gui_backend.h"
#include "platform/gui/gui_types.h"

namespace platform {

class Gui {
public:
    // `backend` must outlive this object.
    explicit Gui(GuiBackend& backend) : backend_(backend) {}

    void begin_frame(int screen_width, int screen_height);
    void end_frame();
    int screen_width() const { return screen_width_; }    // pixels, of the current frame
    int screen_height() const { return screen_height_; }  // pixels, of the current frame

    GuiSkin& skin() { return skin_; }
    const GuiSkin& skin() const { return skin_; }

    // Multiplies the text colour of the items that follow; white by default.
    void set_content_color(Color c) { content_color_ = c; }
    Color content_color() const { return content_color_; }
    // Multiplies the background colours of the items that follow; white by default.
    void set_background_color(Color c) { background_color_ = c; }
    Color background_color() const { return background_color_; }
    // Items drawn while disabled are greyed out and never react; on by default.
    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    void box(const Rect& rect, const GuiContent& content) { box(rect, content, skin_.box); }
    void box(const Rect& rect, const GuiContent& content, const GuiStyle& style);
    void label(const Rect& rect, const GuiContent& content) { label(rect, content, skin_.label); }
    void label(const Rect& rect, const GuiContent& content, const GuiStyle& style);
    // True on the frame the button was clicked.
    bool button(const Rect& rect, const GuiContent& content) { return button(rect, content, skin_.button); }
    bool button(const Rect& rect, const GuiContent& content, const GuiStyle& style);
    // The new state: `value` flipped on the frame the toggle was clicked.
    bool toggle(const Rect& rect, bool value, const GuiContent& content) {
        return toggle(rect, value, content, skin_.toggle);
    }
    bool toggle(const Rect& rect, bool value, const GuiContent& content, const GuiStyle& style);
    // The text after this frame's editing, cut to `max_length` characters (UTF-8 code points;
    // 0 or less: no limit). Callers keep it and pass it back next frame.
    std::string text_field(const Rect& rect, std::string_view text, int max_length) {
        return text_field(rect, text, max_length, skin_.text_field);
    }
    std::string text_field(const Rect& rect, std::string_view text, int max_length, const GuiStyle& style);
    // A text field for a secret: edited like one, but drawn (and recorded) as one '*' per character.
    std::string password_field(const Rect& rect, std::string_view text, int max_length,
                               const GuiStyle& style);

    // A movable window: `contents` runs at once and draws in window-local pixels. Returns the
    // window's rectangle after this frame's dragging; keep it and pass it back next frame. Dragging
    // works inside `drag_area` (window-local; default the whole window; an empty one: not movable).
    // `id` identifies the window across frames.
    Rect window(int id, const Rect& rect, const std::function<void()>& contents, std::string_view title,
                const std::optional<Rect>& drag_area = std::nullopt);

    // A clipped region `view` whose contents (`content_size` pixels) scroll. Items until the matching
    // end_scroll_view() are drawn relative to the contents' top-left. Returns the scroll offset after
    // this frame's input, in pixels, kept within [0, content_size - view size].
    Vec2 begin_scroll_view(const Rect& view, Vec2 scroll, Vec2 content_size);
    void end_scroll_view();

    // Every item of the last finished frame, in drawing order, as handed to the back end (whichever
    // it is): what the interface showed, for tools that read the screen as data.
    const std::vector<GuiCommand>& last_frame_items() const { return last_items_; }

    // Pixels a text takes in `style`, without wrapping (for laying out lists of lines).
    Vec2 text_size(std::string_view text, const GuiStyle& style) const {
        return backend_.text_size(text, style);
    }

private:
    std::string field(const Rect& rect, std::string_view text, int max_length, const GuiStyle& style,
                      bool password);
    GuiCommand make(GuiKind kind, const Rect& rect, const GuiContent& content, const GuiStyle& style) const;
    // Keeps the finished item for last_frame_items() on its way to the back end; a secret is kept
    // as the screen shows it.
    const GuiCommand& kept(const GuiCommand& item) {
        items_.push_back(item);
        if (item.password) items_.back().content.text = masked_secret(item.content.text);
        return item;
    }
    Vec2 origin() const { return origins_.empty() ? Vec2{0, 0} : origins_.back(); }
    void require_frame(const char* call) const;

    GuiBackend& backend_;
    GuiSkin skin_;
    int screen_width_ = 0;
    int screen_height_ = 0;
    bool in_frame_ = false;
    Color content_color_{1, 1, 1, 1};
    Color background_color_{1, 1, 1, 1};
    bool enabled_ = true;
    std::optional<int> window_;  // the window being drawn into
    std::vector<Vec2> origins_;  // screen position of the local origin: window, then scroll views
    std::size_t open_scroll_views_ = 0;
    std::vector<GuiCommand> items_, last_items_;  // of this frame so far; of the last finished one
};

}  // namespace platform
