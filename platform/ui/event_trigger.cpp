/*
 * Ties each pointer event kind to its callback list; handles_pointer() asks the same lookup
 * whether that list is empty.
 */
#include "platform/ui/event_trigger.h"

namespace platform {

const UiEvent<const PointerEvent&>& EventTrigger::listeners(PointerEventKind kind) const {
    switch (kind) {
        case PointerEventKind::down:
            return pointer_down;
        case PointerEventKind::up:
            return pointer_up;
        case PointerEventKind::click:
            return click;
        case PointerEventKind::begin_drag:
            return begin_drag;
        case PointerEventKind::drag:
            return drag;
        case PointerEventKind::end_drag:
            return end_drag;
    }
    // Reached only by a value without a case above; a reference must be returned, so it gets the
    // down list.
    return pointer_down;
}

UiEvent<const PointerEvent&>& EventTrigger::listeners(PointerEventKind kind) {
    // Casting const away is sound here, since this overload runs only on a non-const trigger.
    return const_cast<UiEvent<const PointerEvent&>&>(static_cast<const EventTrigger&>(*this).listeners(kind));
}

void EventTrigger::remap_references(const ObjectRemap& remap) {
    for (auto* list : {&pointer_down, &pointer_up, &click, &begin_drag, &drag, &end_drag}) list->remap(remap);
}

}  // namespace platform
