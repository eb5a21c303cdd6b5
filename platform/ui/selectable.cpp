/*
 * Keeps the pressed state of a control: a press sets it only while the control can react, and
 * release, disabling or switching interactable off clears it.
 */
#include "platform/ui/selectable.h"

#include "platform/core/game_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace platform {

void Selectable::set_interactable(bool on) {
    interactable_ = on;
    // Switching back on does not restore the press; it takes a new pointer down.
    if (!on) pressed_ = false;
}

bool Selectable::is_interactable() const {
    return interactable_ && is_active_and_enabled() && CanvasGroup::interactable_at(game_object());
}

RectTransform& Selectable::rect_transform() const { return rect_transform_of(game_object()); }

void Selectable::on_pointer_down(const PointerEvent&) { pressed_ = is_interactable(); }

void Selectable::on_pointer_up(const PointerEvent&) { pressed_ = false; }

void Selectable::awake() { rect_transform(); }

}  // namespace platform
