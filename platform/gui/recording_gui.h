#pragma once
// A back end that draws nothing and keeps every item of a frame, in order, so tests can read what was
// drawn and act like a user: press a button by its label, type into a field, drag a window, scroll.
//
//     RecordingGui rec;
//     Gui gui(rec);
//     draw(gui);                       // frame 1
//     EXPECT_EQ(rec.texts(GuiKind::button), (std::vector<std::string>{"Back", "FB API"}));
//     rec.press("Back");
//     draw(gui);                       // frame 2: gui.button(.., "Back") returns true, once
//
// Actions are checked against the last finished frame and throw std::invalid_argument when it drew
// no such item; they act on the next frame only, whose end_frame() throws std::logic_error if the
// item was not drawn again, or was drawn disabled. So a test cannot pass by pressing something that is not
// there.
//
// A password field is kept as it is shown, one '*' per character: the secret itself is never recorded.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/gui_backend.h"

namespace platform {

class RecordingGui : public GuiBackend {
public:
    // Items of the last finished frame, in drawing order.
    const std::vector<GuiCommand>& commands() const { return last_; }
    std::vector<GuiCommand> find(GuiKind kind) const;
    std::vector<GuiCommand> find(GuiKind kind, std::string_view text) const;
    // The nth (from 0) item of that kind with that text; throws std::out_of_range naming what was drawn.
    const GuiCommand& get(GuiKind kind, std::string_view text, std::size_t nth = 0) const;
    // Texts of all items of a kind, in order (window titles for windows).
    std::vector<std::string> texts(GuiKind kind) const;
    int frames() const { return frames_; }  // frames finished so far
    int screen_width() const { return screen_width_; }
    int screen_height() const { return screen_height_; }

    // The nth button or toggle labelled `label` (from 0, in drawing order, disabled ones counted) is
    // clicked in the next frame. Throws if the last frame drew no such item, or drew it disabled.
    void press(std::string_view label, std::size_t nth = 0);
    // The next frame's text field number `field_index` (from 0, in drawing order) returns `text`.
    void type_into(std::size_t field_index, std::string text);
    // The window is dragged by (dx, dy) pixels in the next frame. Throws if it was not drawn or has
    // no drag area.
    void drag_window(int id, float dx, float dy);
    // The next frame's scroll view number `view_index` (from 0) is scrolled to `scroll` pixels.
    void scroll_to(std::size_t view_index, Vec2 scroll);

    void begin_frame(int screen_width, int screen_height) override;
    void end_frame() override;
    void draw(const GuiCommand& item) override;
    bool clicked(const GuiCommand& item) override;
    std::string text_field(const GuiCommand& item) override;
    Rect begin_window(const GuiCommand& item, const Rect& drag_area) override;
    void end_window() override {}
    Vec2 begin_scroll_view(const GuiCommand& item) override;
    void end_scroll_view() override {}
    // A fixed-width estimate: font size / 2 per character, font size per line.
    Vec2 text_size(std::string_view text, const GuiStyle& style) const override;

private:
    struct Press {
        std::string label;
        std::size_t nth = 0;
        bool used = false;
    };
    template <class T>
    struct Pending {
        T value;
        bool used = false;
    };
    struct Actions {
        std::vector<Press> presses;
        std::map<std::size_t, Pending<std::string>> typing;
        std::map<int, Pending<Vec2>> drags;
        std::map<std::size_t, Pending<Vec2>> scrolls;
    };

    std::vector<GuiCommand> last_, current_;
    std::map<int, Rect> drag_areas_;          // of the windows of the last frame
    std::map<int, Rect> current_drag_areas_;  // of the windows drawn so far in this frame
    std::map<std::string, std::size_t, std::less<>> clickables_seen_;  // per label, this frame
    std::size_t fields_seen_ = 0, views_seen_ = 0;
    Actions next_, now_;  // queued for the next frame; acting in this one
    int frames_ = 0;
    int screen_width_ = 0, screen_height_ = 0;
};

}  // namespace platform
