/*
 * Draws a frame's interface items through ImGui and reports what the user did to them in the same
 * call that draws them. begin_frame opens a window as large as the screen, items are placed in it
 * at absolute pixel positions, windows and scroll views nest as ImGui windows and children, and
 * end_frame closes the frame. Each item records the area it covers and asks the font set for its
 * characters, which appear after a later atlas build. Counters and label counts restart each frame
 * and give ImGui stable ids, while drag states are kept between frames. Begin and end calls must
 * pair up, innermost first.
 */
#include "platform/imgui/imgui_gui_backend.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/imgui/font_set.h"
#include "platform/imgui/text_layout.h"
#include "platform/window/gl_texture_cache.h"

namespace platform {

namespace {

constexpr float largest_small_font = 24;  // pixels: larger texts use the large font, scaled down

// `alpha` multiplies the colour's own alpha. Clamping comes before the conversion so that an
// out-of-range channel cannot spill into its neighbours when packed: 0.5 gives 127.5, rounded to
// 128, and 1.7 gives 255.
ImU32 to_imgui(Color c, float alpha = 1) {
    auto byte = [](float v) { return static_cast<ImU32>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha));
}
ImVec4 to_vec4(Color c) { return {c.r, c.g, c.b, c.a}; }

// Rectangles that do not meet give a negative width or height, not zero: spans 0 to 10 and 20 to
// 30 give x 20 and width -10. Callers must test the result before using its size.
Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The right and bottom edges are outside, so two rectangles side by side never both contain a
// point on their shared edge.
bool inside(const Rect& r, float x, float y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// ImGui calls this when an edit changes the text's length. Resizing may move the string's storage,
// so Buf has to be pointed at it again before ImGui writes there; the string itself keeps room for
// the terminating null.
int resize_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

ImTextureID texture_id(unsigned int gl_name) {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(gl_name));
}

// ImGui neither moves these windows nor remembers their places: the position is set anew each
// frame, and dragging is done by begin_window and end_window.
constexpr ImGuiWindowFlags plain_window = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                          ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

// Needed only around Begin or BeginChild, which read these values, and popped straight after so
// that contents and tooltips keep the normal style. The minimum size is lowered because ImGui
// would otherwise enlarge small windows. The number of pushes must match the count in
// pop_plain_window_style.
void push_plain_window_style() {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
}
void pop_plain_window_style() { ImGui::PopStyleVar(4); }

}  // namespace

// Answers from the last finished frame, since the list of the current one is incomplete until
// end_frame.
bool ImGuiGuiBackend::covers(float x, float y) const {
    return std::any_of(covered_last_.begin(), covered_last_.end(),
                       [&](const Rect& r) { return inside(r, x, y); });
}

// Only the part visible through the open scroll views counts. The innermost clip is enough,
// because begin_scroll_view has already cut it to the outer ones.
void ImGuiGuiBackend::cover(const Rect& r) {
    const Rect seen = clips_.empty() ? r : intersect(r, clips_.back());
    if (!seen.empty()) covered_.push_back(seen);
}

// A text of 24 pixels uses the 16-pixel face enlarged 1.5 times; one of 25 uses the 64-pixel face
// reduced. The result is null until the atlas is first built, so callers check it.
ImFont* ImGuiGuiBackend::font_for(const GuiStyle& style) const {
    return text_pixels(style) <= largest_small_font ? fonts_.small() : fonts_.large();
}

// The window test keeps an item from lighting up beneath another window. The flag for active items
// lets it still count as hovered while the mouse button holds some other item.
bool ImGuiGuiBackend::hovered(const Rect& r) const {
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                  ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
           ImGui::IsMouseHoveringRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height));
}

std::string ImGuiGuiBackend::item_id(const GuiCommand& item) {
    // the same label twice in a frame (two "Back" buttons) stays two items, in drawing order
    std::string key = std::string(to_string(item.kind)) + ":" + item.content.text;
    // A new key starts at 0, so the first "Back" button ends in #0 and the second in #1.
    const int n = seen_[key]++;
    return key + "#" + std::to_string(n);
}

// The open state is copied once, so that end_frame closes the screen window exactly when this
// opened it. Per-frame state is reset even when no ImGui frame is open; windows_ and scrolls_ are
// left alone, or a drag would end after one frame.
void ImGuiGuiBackend::begin_frame(int screen_width, int screen_height) {
    in_frame_ = frame_open_;
    covered_.clear();
    text_active_ = false;
    seen_.clear();
    fields_ = views_ = 0;
    open_window_.clear();
    clips_.clear();
    if (!in_frame_) return;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(std::max(screen_width, 1)),
                                    static_cast<float>(std::max(screen_height, 1))));
    push_plain_window_style();
    // the screen's own items: below every Gui window, whatever was clicked last
    ImGui::Begin("##gui_screen", nullptr,
                 plain_window | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
    pop_plain_window_style();
}

void ImGuiGuiBackend::end_frame() {
    if (in_frame_) ImGui::End();
    in_frame_ = false;
    // Published only now, so that queries between frames see a whole frame's areas and never a
    // half-filled list.
    covered_last_ = covered_;
    text_active_last_ = text_active_;
}

// Lays the text out, shrinks it if the minimum size made it too wide, then draws it line by line,
// aligned within the padded box. Characters are requested before the font check, so texts drawn
// before the first atlas still get their glyphs into it.
void ImGuiGuiBackend::draw_text(ImDrawList& dl, const Rect& box, std::string_view text, const GuiStyle& style,
                                float pad) const {
    if (text.empty() || style.font_size <= 0) return;
    fonts_.request(text);
    const ImFont* font = font_for(style);
    if (!font) return;
    float size = text_pixels(style);
    const Rect inner{box.x + pad, box.y + pad, box.width - 2 * pad, box.height - 2 * pad};
    // A width of 0 stands for no wrapping, so a wrapped text in a box narrower than its padding
    // gets 1 instead.
    auto lines = layout_text(*font, size, text, style.word_wrap ? std::max(inner.width, 1.f) : 0);
    if (size > static_cast<float>(style.font_size) && !style.word_wrap) {
        // the minimum text size lifts a text only as far as it still fits its box
        float widest = 0;
        for (const auto& line : lines) widest = std::max(widest, line.width);
        if (widest > inner.width && widest > 0) {
            size = std::max(static_cast<float>(style.font_size), size * inner.width / widest);
            lines = layout_text(*font, size, text, 0);
        }
    }
    const float top = inner.y + align_y(style.align, inner.height, size * static_cast<float>(lines.size()));
    const ImU32 col = to_imgui(style.text_color);
    // The last argument intersects this clip with the current one; without it a text could spill
    // out of its scroll view. Clipping is to the whole box, so a long text may run into the
    // padding.
    dl.PushClipRect(ImVec2(box.x, box.y), ImVec2(box.x + box.width, box.y + box.height), true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float x = inner.x + align_x(style.align, inner.width, lines[i].width);
        const char* b = lines[i].text.data();
        // Positions are rounded to whole pixels to keep the glyphs from blurring.
        dl.AddText(font, size, ImVec2(std::round(x), std::round(top + size * static_cast<float>(i))), col, b,
                   b + lines[i].text.size());
    }
    dl.PopClipRect();
}

// Draws nothing when there is no picture source or it has no such picture. The smaller of the two
// ratios keeps the proportions: a 200x100 picture in a 100x100 box is scaled by 0.5 to 100x50 and
// starts 25 pixels down.
void ImGuiGuiBackend::draw_picture(ImDrawList& dl, const Rect& box, const std::string& name,
                                   float alpha) const {
    if (name.empty() || !pictures_ || box.empty()) return;
    auto texture = pictures_(name);
    if (!texture || texture->width <= 0 || texture->height <= 0) return;
    // fitted into the box, whole and centred
    const float k = std::min(box.width / static_cast<float>(texture->width),
                             box.height / static_cast<float>(texture->height));
    const float w = static_cast<float>(texture->width) * k, h = static_cast<float>(texture->height) * k;
    const ImVec2 a(box.x + (box.width - w) / 2, box.y + (box.height - h) / 2);
    dl.AddImage(texture_id(textures_.get(texture)), a, ImVec2(a.x + w, a.y + h), ImVec2(0, 0), ImVec2(1, 1),
                to_imgui({1, 1, 1, 1}, alpha));
}

void ImGuiGuiBackend::draw(const GuiCommand& item) {
    if (!active()) return;
    const Rect& r = item.rect;
    // Labels do not count as covering the screen, so covers() ignores them.
    if (item.kind != GuiKind::label) cover(r);
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    const bool over = hovered(r);
    GuiStyle style = item.style;
    if (!item.enabled) style.text_color.a *= 0.5f;
    const Color bg = over ? style.hover_background : style.background;
    if (bg.a > 0) dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), to_imgui(bg));
    Rect text_box = r;
    if (!item.content.picture.empty() && pictures_) {
        // A picture without text gets the whole width; beside a text it gets a square at the left.
        // In a 200x40 item the picture takes 40 pixels and the text the other 160.
        const float side = item.content.text.empty() ? r.width : std::min(r.height, r.width);
        draw_picture(dl, Rect{r.x, r.y, side, r.height}, item.content.picture, item.enabled ? 1.f : 0.5f);
        if (!item.content.text.empty()) text_box = Rect{r.x + side, r.y, r.width - side, r.height};
    }
    draw_text(dl, text_box, item.content.text, style, item.kind == GuiKind::label ? 2.f : padding);
    // The tooltip goes through "%s" so that a percent sign in it is not read as a format.
    if (over && !item.content.tooltip.empty()) ImGui::SetTooltip("%s", item.content.tooltip.c_str());
}

// Submits an invisible ImGui button for the input, then paints the item itself, since the
// background depends on the hover result. ImGui reports the press when the mouse button is
// released over the item.
bool ImGuiGuiBackend::clicked(const GuiCommand& item) {
    if (!active()) return false;
    const Rect& r = item.rect;
    cover(r);
    // Taken before the size check, so that an item with an empty rectangle still uses up its
    // number and later items with the same label keep their ids.
    const std::string id = item_id(item);
    bool pressed = false, over = false;
    // ImGui does not accept an invisible button of zero size.
    if (!r.empty()) {
        ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
        if (!item.enabled) ImGui::BeginDisabled();
        pressed = ImGui::InvisibleButton(id.c_str(), ImVec2(r.width, r.height));
        over = ImGui::IsItemHovered();
        if (!item.enabled) ImGui::EndDisabled();
    }
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    GuiStyle style = item.style;
    const float fade = item.enabled ? 1.f : 0.5f;
    style.text_color.a *= fade;
    const Color bg = over && item.enabled ? style.hover_background : style.background;
    if (bg.a > 0)
        dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), to_imgui(bg, fade));

    Rect text_box = r;
    if (item.kind == GuiKind::toggle) {
        // a check box at the left, as tall as the text; the content's picture replaces it when given
        const float side = std::min(r.height, text_pixels(style) + 4);
        const Rect box{r.x + 2, r.y + (r.height - side) / 2, side, side};
        // The picture is looked up first so that a name without a picture falls back to the drawn
        // check box.
        const bool picture = !item.content.picture.empty() && pictures_ && pictures_(item.content.picture);
        if (picture) {
            draw_picture(dl, box, item.content.picture, fade);
        } else {
            const ImVec2 a(box.x, box.y), b(box.x + side, box.y + side);
            dl.AddRectFilled(a, b, to_imgui({0.2f, 0.2f, 0.2f, 1}, fade));
            // The text colour was already faded above, so it is not faded a second time here or
            // for the mark.
            dl.AddRect(a, b, to_imgui(style.text_color));
            if (item.value) {
                const ImVec2 mark[] = {{box.x + side * 0.2f, box.y + side * 0.5f},
                                       {box.x + side * 0.42f, box.y + side * 0.75f},
                                       {box.x + side * 0.8f, box.y + side * 0.25f}};
                dl.AddPolyline(mark, 3, to_imgui(style.text_color), 0, std::max(side * 0.12f, 1.5f));
            }
        }
        text_box = Rect{box.x + side, r.y, r.width - side - 2, r.height};
    } else if (!item.content.picture.empty() && pictures_) {
        const float side = item.content.text.empty() ? r.width : std::min(r.height, r.width);
        draw_picture(dl, Rect{r.x, r.y, side, r.height}, item.content.picture, fade);
        if (!item.content.text.empty()) text_box = Rect{r.x + side, r.y, r.width - side, r.height};
    }
    draw_text(dl, text_box, item.content.text, style, padding);
    if (over && !item.content.tooltip.empty()) ImGui::SetTooltip("%s", item.content.tooltip.c_str());
    return pressed && item.enabled;
}

// Runs an ImGui input box over a copy of the text and returns the copy, edited or not. Ids follow
// the drawing order, so the fields before one being edited must stay the same from frame to frame
// for ImGui to keep editing the same one.
std::string ImGuiGuiBackend::text_field(const GuiCommand& item) {
    if (!active()) return item.content.text;
    const Rect& r = item.rect;
    cover(r);
    std::string text = item.content.text;
    if (r.empty()) return text;
    const std::string id = "##field" + std::to_string(fields_++);
    ImFont* font = font_for(item.style);
    if (!font) return text;
    fonts_.request(text);
    const float size = std::max(text_pixels(item.style), 1.0f);

    ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
    ImGui::PushFont(font);
    // The scale turns the face's own size into the wanted one: 32 pixels from the 64-pixel face is
    // 0.5. It belongs to the window, so it has to be set back to 1 below.
    ImGui::SetWindowFontScale(size / font->FontSize);
    // ImGui derives the box's height from font size and padding: a 20-pixel text in a field 40
    // high needs 10 above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding, std::max(0.f, (r.height - size) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.f);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, to_vec4(item.style.background));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_vec4(item.style.hover_background));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, to_vec4(item.style.hover_background));
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(item.style.text_color));
    ImGui::SetNextItemWidth(r.width);
    if (!item.enabled) ImGui::BeginDisabled();
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_CallbackResize | (item.password ? ImGuiInputTextFlags_Password : 0);
    // ImGui edits the string's own storage, so the size given includes the terminating null;
    // resize_string makes room for longer texts.
    ImGui::InputText(id.c_str(), text.data(), text.capacity() + 1, flags, resize_string, &text);
    text.resize(std::strlen(text.c_str()));
    // Refers to the item submitted last, so it must directly follow the input box.
    if (ImGui::IsItemActive()) text_active_ = true;
    if (!item.enabled) ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    fonts_.request(text);  // typed text may bring new characters
    return text;
}

// Returns the rectangle the window really has this frame, and the caller should place the contents
// by it. Once a drag ends, item.rect counts again, so the window stays where it was dropped only
// if the caller kept the returned position.
Rect ImGuiGuiBackend::begin_window(const GuiCommand& item, const Rect& drag_area) {
    if (!active()) return item.rect;
    const int id = item.window.value_or(0);
    WindowState& state = windows_[id];
    Rect r = item.rect;
    if (state.dragging) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // ImGui sets the mouse position to -FLT_MAX when there is no pointer, which would throw
        // the window far off the screen.
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && mouse.x > -FLT_MAX / 2) {
            // Keeping the offset of the grab stops the window from jumping: grabbed 10 pixels from
            // its left edge, it is at 140 when the pointer is at 150.
            r.x = mouse.x - state.grab_x;
            r.y = mouse.y - state.grab_y;
        } else {
            state.dragging = false;
        }
    }
    cover(r);
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(std::max(r.width, 1.f), std::max(r.height, 1.f)));
    push_plain_window_style();
    ImGui::Begin(("##gui_window_" + std::to_string(id)).c_str(), nullptr,
                 plain_window | ImGuiWindowFlags_NoResize);
    pop_plain_window_style();
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    if (item.style.background.a > 0)
        dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height),
                         to_imgui(item.style.background));
    const float title_height = text_pixels(item.style) + 2 * padding;
    draw_text(dl, Rect{r.x, r.y, r.width, std::min(title_height, r.height)}, item.content.text, item.style,
              padding);
    // The moved rectangle is kept, because end_window places the drag area relative to it.
    open_window_.push_back({id, r, drag_area});
    return r;
}

// The drag test has to run after the window's items, so that a press on one of them already shows
// as an active item, and before End, while the hover test still refers to this window.
void ImGuiGuiBackend::end_window() {
    if (!active() || open_window_.empty()) return;
    const OpenWindow w = open_window_.back();
    open_window_.pop_back();
    // A press in the drag area that no item of the window took starts a drag; the window follows the
    // pointer from the next frame until it is let go.
    const Rect drag{w.rect.x + w.drag_area.x, w.rect.y + w.drag_area.y, w.drag_area.width,
                    w.drag_area.height};
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (!w.drag_area.empty() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && !ImGui::IsAnyItemActive() &&
        inside(drag, mouse.x, mouse.y)) {
        WindowState& state = windows_[w.id];
        state.dragging = true;
        state.grab_x = mouse.x - w.rect.x;
        state.grab_y = mouse.y - w.rect.y;
    }
    ImGui::End();
}

// Returns the new scroll position and leaves it to the caller to place the contents by it; ImGui's
// own scrolling is not used. The position is not limited to the contents here, only the bar's
// place is. Drag states are kept by drawing order.
Vec2 ImGuiGuiBackend::begin_scroll_view(const GuiCommand& item) {
    if (!active()) return item.scroll;
    const Rect& r = item.rect;
    cover(r);
    const std::size_t index = views_++;
    ScrollState& state = scrolls_[index];
    Vec2 scroll = item.scroll;
    ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
    push_plain_window_style();
    ImGui::BeginChild(
        ("##scroll" + std::to_string(index)).c_str(), ImVec2(std::max(r.width, 1.f), std::max(r.height, 1.f)),
        false,
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    pop_plain_window_style();
    const ImGuiIO& io = ImGui::GetIO();
    const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
                      ImGui::IsMouseHoveringRect(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height));
    if (over) {
        scroll.y -= io.MouseWheel * wheel_step;
        scroll.x -= io.MouseWheelH * wheel_step;
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) state.dragging = true;
    }
    // dragging the contents scrolls them, unless an item inside took the press
    if (state.dragging) {
        // Items inside are submitted after this call, so a press that one of them takes is seen
        // only in the next frame, and the drag is dropped then.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) || ImGui::IsAnyItemActive()) {
            state.dragging = false;
        } else {
            // The contents follow the pointer: moving it down by 5 lowers scroll.y by 5.
            scroll.x -= io.MouseDelta.x;
            scroll.y -= io.MouseDelta.y;
        }
    }
    // a thin bar at the right edge shows where the view is in taller contents
    if (item.content_size.y > r.height && r.height > 0) {
        // For a view 100 high with contents of 400, the bar is 25 long and the scroll range 300;
        // at scroll 150 the bar starts at 150 / 300 * 75 = 37.5. The condition above keeps the
        // range over zero for the division.
        const float span = r.height * r.height / item.content_size.y;
        const float most = item.content_size.y - r.height;
        const float at = std::clamp(scroll.y, 0.f, most) / most * (r.height - span);
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.x + r.width - 4, r.y + at),
                                                  ImVec2(r.x + r.width, r.y + at + span),
                                                  IM_COL32(255, 255, 255, 90));
    }
    // Pushed after cover(), so the view's own area is cut only by the views around it, while items
    // inside are cut by this one too.
    clips_.push_back(clips_.empty() ? r : intersect(r, clips_.back()));
    return scroll;
}

void ImGuiGuiBackend::end_scroll_view() {
    // An empty clip list means no child is open, and an EndChild without its BeginChild would
    // upset ImGui's window stack.
    if (!active() || clips_.empty()) return;
    clips_.pop_back();
    ImGui::EndChild();
}

// The minimum lifts small sizes, so 10 becomes 14 with a minimum of 14, but a size of zero or less
// stays 0 and draws nothing.
float ImGuiGuiBackend::text_pixels(const GuiStyle& style) const {
    return style.font_size <= 0 ? 0.0f : std::max(static_cast<float>(style.font_size), minimum_text_);
}

// Measures at the size after the minimum is applied, without wrapping; draw_text may still shrink
// the text to fit its box. Asking for the characters here gets them into the next atlas; until
// then ImGui measures its fallback glyph in their place.
Vec2 ImGuiGuiBackend::text_size(std::string_view text, const GuiStyle& style) const {
    const float size = text_pixels(style);
    const ImFont* font = font_for(style);
    fonts_.request(text);
    if (!font || !font->IsLoaded() || text.empty()) {
        // before the first atlas: a fixed-width guess
        return {text.empty() ? 0.f : size * 0.5f * static_cast<float>(decode_utf8(text).size()), size};
    }
    const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

}  // namespace platform
