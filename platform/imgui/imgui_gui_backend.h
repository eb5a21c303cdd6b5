#pragma once
// `platform::Gui` drawn through Dear ImGui. Items sit at their rectangles in screen pixels (the
// drawable's), inside one full-screen ImGui window that has no look of its own; each Gui window is an
// ImGui window of its own on top of it, moved by this back end when dragged by its drag area. Looks
// come from each item's GuiStyle: background and hover colours, text colour, font size, alignment,
// word wrap. Needs ImGui's frame open (ImGuiLayer::begin_frame); outside one, items are drawn nowhere
// and keep their values.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/gui_backend.h"
#include "platform/ui/texture.h"

struct ImFont;
struct ImDrawList;

namespace platform {

class FontSet;
class GlTextureCache;

class ImGuiGuiBackend final : public GuiBackend {
public:
    // Finds the texture of a content's picture by its resource name; null: not drawn.
    using PictureSource = std::function<std::shared_ptr<const Texture>(std::string_view name)>;

    // Both must outlive the back end.
    ImGuiGuiBackend(FontSet& fonts, GlTextureCache& textures) : fonts_(fonts), textures_(textures) {}

    void set_picture_source(PictureSource source) { pictures_ = std::move(source); }
    // Texts of the items are drawn at least this big, in screen pixels (0, the default: as styled),
    // but never bigger than fits their box on one line (nor smaller than styled). A window that
    // shrinks a large screen to fit sets it, so the debug menus stay readable.
    void set_minimum_text_size(float pixels) { minimum_text_ = pixels > 0 ? pixels : 0; }
    float minimum_text_size() const { return minimum_text_; }
    // Set by the layer around ImGui's frame.
    void set_frame_open(bool open) { frame_open_ = open; }

    // Whether a point (screen pixels from the top-left) is over a box, button, toggle, text field,
    // window or scroll view of the last finished frame. Labels do not count: bare text over the game
    // leaves the game its pointer.
    bool covers(float x, float y) const;
    // A text field had the keyboard in the last finished frame.
    bool text_field_active() const { return text_active_last_; }

    void begin_frame(int screen_width, int screen_height) override;
    void end_frame() override;
    void draw(const GuiCommand& item) override;
    bool clicked(const GuiCommand& item) override;
    std::string text_field(const GuiCommand& item) override;
    Rect begin_window(const GuiCommand& item, const Rect& drag_area) override;
    void end_window() override;
    Vec2 begin_scroll_view(const GuiCommand& item) override;
    void end_scroll_view() override;
    Vec2 text_size(std::string_view text, const GuiStyle& style) const override;

    static constexpr float padding = 4;      // pixels between an item's edge and its text
    static constexpr float wheel_step = 40;  // pixels a scroll view moves for one notch of the wheel

private:
    struct WindowState {
        bool dragging = false;
        float grab_x = 0, grab_y = 0;  // pointer minus the window's corner, pixels
    };
    struct ScrollState {
        bool dragging = false;  // pressed inside the view, and no item took the press
    };
    struct OpenWindow {
        int id = 0;
        Rect rect;
        Rect drag_area;  // window-local
    };

    ImFont* font_for(const GuiStyle& style) const;
    float text_pixels(const GuiStyle& style) const;  // the style's size, at least the minimum
    void draw_text(ImDrawList& dl, const Rect& box, std::string_view text, const GuiStyle& style,
                   float pad) const;
    void draw_picture(ImDrawList& dl, const Rect& box, const std::string& name, float alpha) const;
    bool hovered(const Rect& r) const;
    std::string item_id(const GuiCommand& item);
    void cover(const Rect& r);
    bool active() const { return in_frame_; }

    FontSet& fonts_;
    GlTextureCache& textures_;
    float minimum_text_ = 0;
    PictureSource pictures_;
    bool frame_open_ = false;
    bool in_frame_ = false;
    std::map<int, WindowState> windows_;
    std::map<std::size_t, ScrollState> scrolls_;  // by the view's place in the frame
    std::vector<OpenWindow> open_window_;         // zero or one
    std::vector<Rect> clips_;                     // the scroll views open now, screen pixels
    std::map<std::string, int> seen_;             // item ids used so far in this frame
    std::size_t fields_ = 0, views_ = 0;
    std::vector<Rect> covered_, covered_last_;
    bool text_active_ = false, text_active_last_ = false;
};

}  // namespace platform
