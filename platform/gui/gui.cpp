/*
 * Turns interface calls into `GuiCommand` items in screen pixels, records them and passes them to
 * the back end, whose answer becomes the call's result. Items are built by `make`, which applies
 * the current origin, tints and enabled flag, and then go through `kept` on their way out. Windows
 * and scroll views push an origin that shifts the items drawn inside them and is removed when they
 * close. Items are accepted only between `begin_frame` and `end_frame`; misuse throws, but windows
 * and scroll views left open are closed towards the back end first.
 */
#include "platform/gui/gui.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

namespace {

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Cuts after `max_chars` UTF-8 code points, never inside one.
std::string cut_to_chars(std::string text, int max_chars) {
    if (max_chars <= 0) return text;
    int chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // The count rises only on bytes that start a character. With a limit of 2, "aéb" (4 bytes)
        // reaches its third start at byte 3 and is cut there, leaving both bytes of "é".
        if (starts_char && chars++ == max_chars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// Runs `fn` when the scope ends, also when a window's contents throw.
template <class Fn>
struct AtExit {
    Fn fn;
    // Destructors are noexcept by default, so an exception escaping `fn` here would end the
    // program.
    ~AtExit() { fn(); }
};
template <class Fn>
AtExit(Fn) -> AtExit<Fn>;

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "Rect{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

const char* to_string(GuiKind kind) {
    switch (kind) {
        case GuiKind::box:
            return "box";
        case GuiKind::label:
            return "label";
        case GuiKind::button:
            return "button";
        case GuiKind::toggle:
            return "toggle";
        case GuiKind::text_field:
            return "text field";
        case GuiKind::window:
            return "window";
        case GuiKind::scroll_view:
            return "scroll view";
    }
    return "?";
}

void Gui::begin_frame(int screen_width, int screen_height) {
    if (in_frame_) throw std::logic_error("Gui::begin_frame: the previous frame was not ended");
    screen_width_ = screen_width;
    screen_height_ = screen_height;
    // Tints and the enabled flag are reset so that a change left over from the previous frame
    // cannot reach this one.
    content_color_ = background_color_ = Color{1, 1, 1, 1};
    enabled_ = true;
    in_frame_ = true;
    items_.clear();
    backend_.begin_frame(screen_width, screen_height);
}

void Gui::end_frame() {
    require_frame("end_frame");
    // Noted before the loop below, which counts `open_scroll_views_` down to 0.
    bool balanced = open_scroll_views_ == 0;
    // close what was left open, so the back end always sees whole frames
    for (; open_scroll_views_ > 0; --open_scroll_views_) backend_.end_scroll_view();
    // The frame is closed on this side before the back end is told, so if its `end_frame` throws,
    // the next `begin_frame` is still accepted.
    in_frame_ = false;
    origins_.clear();
    last_items_.swap(items_);
    backend_.end_frame();
    if (!balanced) throw std::logic_error("Gui::end_frame: a scroll view was not ended");
}

void Gui::require_frame(const char* call) const {
    if (!in_frame_) throw std::logic_error(std::string("Gui::") + call + " outside begin_frame/end_frame");
}

GuiCommand Gui::make(GuiKind kind, const Rect& rect, const GuiContent& content, const GuiStyle& style) const {
    require_frame(to_string(kind));
    GuiCommand c;
    c.kind = kind;
    Vec2 o = origin();
    // Only the position shifts, never the size: in a window at (100, 50), an item at (10, 30)
    // lands at (110, 80).
    c.rect = {rect.x + o.x, rect.y + o.y, rect.width, rect.height};
    c.content = content;
    c.style = style;
    c.style.text_color = multiply(style.text_color, content_color_);
    c.style.background = multiply(style.background, background_color_);
    c.style.hover_background = multiply(style.hover_background, background_color_);
    c.window = window_;
    c.enabled = enabled_;
    return c;
}

void Gui::box(const Rect& rect, const GuiContent& content, const GuiStyle& style) {
    backend_.draw(kept(make(GuiKind::box, rect, content, style)));
}

void Gui::label(const Rect& rect, const GuiContent& content, const GuiStyle& style) {
    backend_.draw(kept(make(GuiKind::label, rect, content, style)));
}

bool Gui::button(const Rect& rect, const GuiContent& content, const GuiStyle& style) {
    GuiCommand c = make(GuiKind::button, rect, content, style);
    // The back end is asked first even for a disabled button, because `clicked` is also what draws
    // it; testing `enabled` first would skip the call.
    return backend_.clicked(kept(c)) && c.enabled;
}

bool Gui::toggle(const Rect& rect, bool value, const GuiContent& content, const GuiStyle& style) {
    GuiCommand c = make(GuiKind::toggle, rect, content, style);
    // Must be set before `kept`, which copies the item for the record.
    c.value = value;
    return (backend_.clicked(kept(c)) && c.enabled) ? !value : value;
}

std::string masked_secret(std::string_view text) {
    return std::string(
        static_cast<std::size_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })),
        '*');
}

std::string Gui::text_field(const Rect& rect, std::string_view text, int max_length, const GuiStyle& style) {
    return field(rect, text, max_length, style, false);
}

std::string Gui::password_field(const Rect& rect, std::string_view text, int max_length,
                                const GuiStyle& style) {
    return field(rect, text, max_length, style, true);
}

std::string Gui::field(const Rect& rect, std::string_view text, int max_length, const GuiStyle& style,
                       bool password) {
    // The command carries the real text even for a password; `kept` masks only its own copy, so
    // the back end can still edit the secret.
    GuiCommand c = make(GuiKind::text_field, rect, std::string(text), style);
    c.max_length = std::max(max_length, 0);
    c.password = password;
    std::string edited = backend_.text_field(kept(c));
    // A disabled field returns the caller's text untouched, not even cut to the limit.
    return c.enabled ? cut_to_chars(std::move(edited), max_length) : std::string(text);
}

Rect Gui::window(int id, const Rect& rect, const std::function<void()>& contents, std::string_view title,
                 const std::optional<Rect>& drag_area) {
    GuiCommand c = make(GuiKind::window, rect, std::string(title), skin_.window);
    // Checked before the back end hears of the window, so this throw leaves nothing to close. An
    // open scroll view also counts as nesting, since it has pushed an origin.
    if (window_ || !origins_.empty()) throw std::logic_error("Gui::window: windows cannot be nested");
    c.window = id;
    // The drag area never reaches outside the window.
    Rect drag = drag_area.value_or(Rect{0, 0, rect.width, rect.height});
    // Width and height are computed before x and y are clamped, as they need the original edges.
    // In a window 200 wide, a drag area at x = -10 with width 50 becomes 40 wide at x = 0;
    // clamping x first would give 50.
    drag.width = std::min(drag.x + drag.width, rect.width) - std::max(drag.x, 0.f);
    drag.height = std::min(drag.y + drag.height, rect.height) - std::max(drag.y, 0.f);
    drag.x = std::max(drag.x, 0.f);
    drag.y = std::max(drag.y, 0.f);
    if (drag.empty()) drag = Rect{};

    Rect moved = backend_.begin_window(kept(c), drag);
    window_ = id;
    // The contents use the rectangle after dragging, so they move with the window in the same
    // frame.
    origins_.push_back({moved.x, moved.y});
    {
        // windows sit at the top level, so whatever is open at the end was opened inside this one
        AtExit restore{[&] {
            // Scroll views close before the window that holds them, the reverse of the order they
            // were opened in. This loop has work only when the contents threw or left one open.
            for (; open_scroll_views_ > 0; --open_scroll_views_) backend_.end_scroll_view();
            window_.reset();
            origins_.clear();
            backend_.end_window();
        }};
        contents();
        if (open_scroll_views_ != 0)
            throw std::logic_error("Gui::window: a scroll view inside the window was not ended");
    }
    return moved;
}

Vec2 Gui::begin_scroll_view(const Rect& view, Vec2 scroll, Vec2 content_size) {
    GuiCommand c = make(GuiKind::scroll_view, view, GuiContent{}, GuiStyle{});
    auto clamp = [&](Vec2 s) {
        // The inner `max` keeps the upper limit from going below 0, which `std::clamp` requires.
        // Contents 500 high in a view of 200 scroll up to 300; contents 150 high do not scroll.
        return Vec2{std::clamp(s.x, 0.f, std::max(content_size.x - view.width, 0.f)),
                    std::clamp(s.y, 0.f, std::max(content_size.y - view.height, 0.f))};
    };
    c.scroll = clamp(scroll);
    c.content_size = content_size;
    Vec2 now = clamp(backend_.begin_scroll_view(kept(c)));
    // Subtracting the offset moves the contents up and left: with the view at y = 100 scrolled by
    // 40, content y = 0 lies at screen y = 60. `c.rect` is already in screen pixels, so nested
    // views add up.
    origins_.push_back({c.rect.x - now.x, c.rect.y - now.y});
    ++open_scroll_views_;
    return now;
}

void Gui::end_scroll_view() {
    require_frame("end_scroll_view");
    // The counter covers scroll views only, so this check also keeps the `pop_back` below from
    // removing the origin of an enclosing window.
    if (open_scroll_views_ == 0) throw std::logic_error("Gui::end_scroll_view without begin_scroll_view");
    --open_scroll_views_;
    origins_.pop_back();
    backend_.end_scroll_view();
}

}  // namespace platform
