/*
 * Turns a drag into content movement: its start records the pointer and the content's position,
 * both in the units of the content's parent, and later drag events place the content by the
 * difference.
 */
#include "platform/ui/scroll_rect.h"

#include "platform/core/game_object.h"

namespace platform {

std::optional<Vec2> ScrollRect::pointer_in_content_parent(Vec2 screen) const {
    // the content's anchored position is in its parent's units: measure the pointer there
    RectTransform* c = content_.get();
    GameObject* p = c ? c->game_object().parent() : nullptr;
    RectTransform* space = p ? p->get_component<RectTransform>() : nullptr;
    if (!space) return std::nullopt;
    return space->screen_to_local(screen);
}

void ScrollRect::on_begin_drag(const PointerEvent& e) {
    const auto p = pointer_in_content_parent(e.position);
    if (!p) return;
    dragging_ = true;
    start_pointer_ = *p;
    // A point was found, so content_ is not null here.
    start_content_ = content_->anchored_position();
}

void ScrollRect::on_drag(const PointerEvent& e) {
    if (!dragging_ || !content_) return;
    const auto p = pointer_in_content_parent(e.position);
    if (!p) return;
    // Measured from the start of the drag, so a skipped event loses nothing: a pointer going from
    // 40 to 100 takes content from 10 to 70.
    const Vec2 moved = *p - start_pointer_;
    Vec2 next = content_->anchored_position();
    if (horizontal_) next.x = start_content_.x + moved.x;
    if (vertical_) next.y = start_content_.y + moved.y;
    content_->set_anchored_position(next);
}

void ScrollRect::on_end_drag(const PointerEvent&) { dragging_ = false; }

}  // namespace platform
