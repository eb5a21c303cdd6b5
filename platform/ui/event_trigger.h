#pragma once
// Pointer events as callback lists, for objects whose reaction is bound in the scene rather than
// written as a component (a carousel area's drag begin and end, a button's press and release
// effect). It handles only the kinds that have listeners, so it does not hide the others from the
// objects above it.
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_event.h"

namespace platform {

class EventTrigger : public ComponentOf<EventTrigger>,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
public:
    UiEvent<const PointerEvent&> pointer_down;
    UiEvent<const PointerEvent&> pointer_up;
    UiEvent<const PointerEvent&> click;
    UiEvent<const PointerEvent&> begin_drag;
    UiEvent<const PointerEvent&> drag;
    UiEvent<const PointerEvent&> end_drag;

    UiEvent<const PointerEvent&>& listeners(PointerEventKind kind);
    const UiEvent<const PointerEvent&>& listeners(PointerEventKind kind) const;

    bool handles_pointer(PointerEventKind kind) const override { return !listeners(kind).empty(); }
    void on_pointer_down(const PointerEvent& e) override { pointer_down.invoke(e); }
    void on_pointer_up(const PointerEvent& e) override { pointer_up.invoke(e); }
    void on_pointer_click(const PointerEvent& e) override { click.invoke(e); }
    void on_begin_drag(const PointerEvent& e) override { begin_drag.invoke(e); }
    void on_drag(const PointerEvent& e) override { drag.invoke(e); }
    void on_end_drag(const PointerEvent& e) override { end_drag.invoke(e); }
    void remap_references(const ObjectRemap& remap) override;
};

}  // namespace platform
