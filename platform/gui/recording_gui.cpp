/*
 * Stands in for a screen and a user: it stores the items of a frame and answers them with input
 * queued beforehand. `press`, `type_into`, `drag_window` and `scroll_to` check their target
 * against the last finished frame and queue the input in `next_`, so a frame has to be drawn
 * before any input can be given. `begin_frame` moves the queue to `now_`, the item calls match it
 * by order of drawing or window id and mark it used, and `end_frame` publishes the frame and
 * throws if some input found no item.
 */
#include "platform/gui/recording_gui.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace platform {

namespace {

// Labels in messages on one line: "Disable\nAds" rather than a line break.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    return out + "\"";
}

// `keep` is a plain function pointer, so callers can pass a function or a lambda without captures.
std::string list_texts(const std::vector<GuiCommand>& commands, bool (*keep)(GuiKind)) {
    std::string out;
    for (const auto& c : commands) {
        if (!keep(c.kind)) continue;
        out += (out.empty() ? "" : ", ") + quoted(c.content.text);
    }
    return out.empty() ? "none" : out;
}

bool is_clickable(GuiKind k) { return k == GuiKind::button || k == GuiKind::toggle; }

}  // namespace

// Returns copies, which stay valid when later frames replace `last_`.
std::vector<GuiCommand> RecordingGui::find(GuiKind kind) const {
    std::vector<GuiCommand> out;
    std::copy_if(last_.begin(), last_.end(), std::back_inserter(out),
                 [&](const GuiCommand& c) { return c.kind == kind; });
    return out;
}

std::vector<GuiCommand> RecordingGui::find(GuiKind kind, std::string_view text) const {
    std::vector<GuiCommand> out;
    std::copy_if(last_.begin(), last_.end(), std::back_inserter(out),
                 [&](const GuiCommand& c) { return c.kind == kind && c.content.text == text; });
    return out;
}

// The reference points into `last_` and is good only until the next `end_frame` replaces that
// list.
const GuiCommand& RecordingGui::get(GuiKind kind, std::string_view text, std::size_t nth) const {
    std::size_t seen = 0;
    // `nth` counts from 0 among items matching both kind and text, since `seen` rises only after
    // those tests pass. For buttons "Buy", "Close", "Buy", `nth` 1 finds the third.
    for (const auto& c : last_)
        if (c.kind == kind && c.content.text == text && seen++ == nth) return c;
    std::string drawn;
    for (const auto& c : last_)
        if (c.kind == kind) drawn += (drawn.empty() ? "" : ", ") + quoted(c.content.text);
    throw std::out_of_range("RecordingGui: no " + std::string(to_string(kind)) + " " + quoted(text) +
                            (nth ? " number " + std::to_string(nth) : "") +
                            " in the last frame; drawn: " + (drawn.empty() ? "none" : drawn));
}

std::vector<std::string> RecordingGui::texts(GuiKind kind) const {
    std::vector<std::string> out;
    for (const auto& c : last_)
        if (c.kind == kind) out.push_back(c.content.text);
    return out;
}

void RecordingGui::press(std::string_view label, std::size_t nth) {
    std::size_t seen = 0;
    for (const auto& c : last_) {
        // Buttons and toggles with the same text share one count, disabled ones included.
        // `clicked` counts the same way, so `nth` means the same item in both as long as the next
        // frame draws the same items.
        if (!is_clickable(c.kind) || c.content.text != label || seen++ != nth) continue;
        if (!c.enabled) throw std::invalid_argument("RecordingGui::press: " + quoted(label) + " is disabled");
        // Presses are kept in a list, not by key: queueing the same press twice leaves the second
        // one unused, because an item takes at most one press per frame.
        next_.presses.push_back({std::string(label), nth});
        return;
    }
    throw std::invalid_argument("RecordingGui::press: no button " + quoted(label) +
                                (nth ? " number " + std::to_string(nth) : "") +
                                " in the last frame; drawn: " + list_texts(last_, is_clickable));
}

void RecordingGui::type_into(std::size_t field_index, std::string text) {
    auto fields = find(GuiKind::text_field);
    if (field_index >= fields.size())
        throw std::invalid_argument("RecordingGui::type_into: no text field " + std::to_string(field_index) +
                                    "; the last frame drew " + std::to_string(fields.size()));
    if (!fields[field_index].enabled)
        throw std::invalid_argument("RecordingGui::type_into: text field " + std::to_string(field_index) +
                                    " is disabled");
    // The text replaces the field's whole contents rather than adding to them, and a second call
    // for the same field before the next frame replaces the first.
    next_.typing[field_index] = {std::move(text)};
}

void RecordingGui::drag_window(int id, float dx, float dy) {
    auto it = drag_areas_.find(id);
    if (it == drag_areas_.end())
        throw std::invalid_argument("RecordingGui::drag_window: no window " + std::to_string(id) +
                                    " in the last frame; drawn: " +
                                    list_texts(last_, [](GuiKind k) { return k == GuiKind::window; }));
    // An empty drag area is how `Gui::window` reports a window that cannot be moved.
    if (it->second.empty())
        throw std::invalid_argument("RecordingGui::drag_window: window " + std::to_string(id) +
                                    " is not movable");
    // The distance is relative to where the window is drawn next. Two calls for one window do not
    // add up; the later one wins.
    next_.drags[id] = {Vec2{dx, dy}};
}

void RecordingGui::scroll_to(std::size_t view_index, Vec2 scroll) {
    auto views = find(GuiKind::scroll_view);
    if (view_index >= views.size())
        throw std::invalid_argument("RecordingGui::scroll_to: no scroll view " + std::to_string(view_index) +
                                    "; the last frame drew " + std::to_string(views.size()));
    // An absolute offset, not a distance. Its range is not checked here, since `Gui` clamps the
    // answer: 1000 becomes 300 for contents 500 high in a view of 200.
    next_.scrolls[view_index] = {scroll};
}

void RecordingGui::begin_frame(int screen_width, int screen_height) {
    screen_width_ = screen_width;
    screen_height_ = screen_height;
    current_.clear();
    current_drag_areas_.clear();
    clickables_seen_.clear();
    fields_seen_ = views_seen_ = 0;
    now_ = std::move(next_);
    // A moved-from object may still hold anything, so the queue is emptied explicitly; otherwise
    // old input could be replayed in a later frame.
    next_ = {};
}

void RecordingGui::end_frame() {
    // The frame is published before the check for unused input, so `find` and `get` can inspect it
    // even after this function throws.
    last_ = std::move(current_);
    current_.clear();
    drag_areas_ = std::move(current_drag_areas_);
    ++frames_;

    std::string unused;
    // Joins the leftovers into one message, for example: press("Buy", 0); type_into(2).
    auto note = [&](const std::string& what) { unused += (unused.empty() ? "" : "; ") + what; };
    for (const auto& p : now_.presses)
        if (!p.used) note("press(" + quoted(p.label) + ", " + std::to_string(p.nth) + ")");
    for (const auto& [i, t] : now_.typing)
        if (!t.used) note("type_into(" + std::to_string(i) + ")");
    for (const auto& [id, d] : now_.drags)
        if (!d.used) note("drag_window(" + std::to_string(id) + ")");
    for (const auto& [i, s] : now_.scrolls)
        if (!s.used) note("scroll_to(" + std::to_string(i) + ")");
    now_ = {};
    if (!unused.empty())
        throw std::logic_error("RecordingGui: frame " + std::to_string(frames_) +
                               " did not draw the item of " + unused);
}

void RecordingGui::draw(const GuiCommand& item) { current_.push_back(item); }

bool RecordingGui::clicked(const GuiCommand& item) {
    current_.push_back(item);
    auto seen = clickables_seen_.find(item.content.text);
    if (seen == clickables_seen_.end()) seen = clickables_seen_.emplace(item.content.text, 0).first;
    // Takes this item's number among clickables with the same text and counts it, pressed or not.
    // With three "Buy" buttons, the calls get 0, 1 and 2, so a press queued with `nth` 2 answers
    // only the third.
    std::size_t nth = seen->second++;
    for (auto& p : now_.presses) {
        // a disabled item leaves the press unused, which end_frame() reports
        if (!p.used && p.nth == nth && p.label == item.content.text && item.enabled) {
            p.used = true;
            return true;
        }
    }
    return false;
}

std::string RecordingGui::text_field(const GuiCommand& item) {
    current_.push_back(item);
    if (item.password) current_.back().content.text = masked_secret(item.content.text);  // as it is shown
    // The index advances for untouched and disabled fields too, which keeps it in step with the
    // positions `type_into` checked.
    auto it = now_.typing.find(fields_seen_++);
    // The caller gets the real text back even for a password; only the recorded copy is masked.
    // Typing meant for a field that is now disabled stays unused and is reported by `end_frame`.
    if (it == now_.typing.end() || !item.enabled) return item.content.text;
    it->second.used = true;
    return it->second.value;
}

Rect RecordingGui::begin_window(const GuiCommand& item, const Rect& drag_area) {
    GuiCommand moved = item;
    // `item.window` must hold an id; `Gui::window` sets it before this call.
    auto it = now_.drags.find(*item.window);
    // If the window has lost its drag area since the drag was queued, the drag is not applied and
    // `end_frame` reports it.
    if (it != now_.drags.end() && !drag_area.empty()) {
        moved.rect.x += it->second.value.x;
        moved.rect.y += it->second.value.y;
        it->second.used = true;
    }
    current_drag_areas_[*item.window] = drag_area;
    // The record holds the rectangle after the drag: a window at x = 100 dragged by 15 is stored
    // and returned at 115.
    current_.push_back(moved);
    return moved.rect;
}

Vec2 RecordingGui::begin_scroll_view(const GuiCommand& item) {
    // The stored item keeps the offset from before this frame's scrolling; the new one is only
    // returned.
    current_.push_back(item);
    auto it = now_.scrolls.find(views_seen_++);
    if (it == now_.scrolls.end()) return item.scroll;
    it->second.used = true;
    return it->second.value;
}

// Uses fixed measures instead of a real font, so layouts come out the same on any machine: half
// the font size per character and one font size per line. "ab\ncde" at size 14 is 3 × 7 = 21 wide
// and 2 × 14 = 28 high; an empty text is 0 wide and still one line high.
Vec2 RecordingGui::text_size(std::string_view text, const GuiStyle& style) const {
    std::size_t lines = 1, chars = 0, widest = 0;
    for (char ch : text) {
        if (ch == '\n') {
            ++lines;
            chars = 0;
        } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            // UTF-8 continuation bytes are skipped, so "é" counts as one character.
            widest = std::max(widest, ++chars);
        }
    }
    float size = static_cast<float>(style.font_size);
    return {static_cast<float>(widest) * size / 2, static_cast<float>(lines) * size};
}

}  // namespace platform
