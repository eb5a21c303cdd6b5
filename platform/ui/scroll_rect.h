#pragma once
// A scroll view: dragging over it moves its content rectangle with the pointer (from where the
// drag began), along the axes that are on. The content moves freely (no limits, no inertia): code that wants
// a resting place, like a card carousel gliding to the chosen card, moves the content itself once the drag
// ends.
#include "platform/core/engine.h"
#include "platform/core/tracked.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/rect_transform.h"

namespace platform {

class ScrollRect : public ComponentOf<ScrollRect>,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
public:
    ScrollRect() = default;
    ScrollRect(const ScrollRect& other)
        : ComponentOf(other),
          content_(other.content_),
          horizontal_(other.horizontal_),
          vertical_(other.vertical_) {}

    RectTransform* content() const { return content_.get(); }  // none
    void set_content(RectTransform* rt) { content_ = Ref<RectTransform>(rt); }
    bool horizontal() const { return horizontal_; }  // true
    void set_horizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }  // true
    void set_vertical(bool on) { vertical_ = on; }
    bool dragging() const { return dragging_; }

    void on_begin_drag(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;
    void on_end_drag(const PointerEvent& e) override;
    void on_disable() override { dragging_ = false; }
    void awake() override { rect_transform_of(game_object()); }
    void remap_references(const ObjectRemap& remap) override { remap.remap(content_); }

private:
    std::optional<Vec2> pointer_in_content_parent(Vec2 screen) const;

    Ref<RectTransform> content_;
    bool horizontal_ = true;
    bool vertical_ = true;
    bool dragging_ = false;
    Vec2 start_content_{0, 0};
    Vec2 start_pointer_{0, 0};
};

}  // namespace platform
