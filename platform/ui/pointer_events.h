#pragma once
// What the event system tells widgets about the pointer, and the interfaces through which
// components hear it. A component implements the interfaces of the kinds it handles:
//
//   class press : public ComponentOf<press>, public PointerDownHandler {
//       void on_pointer_down(const PointerEvent&) override { _cLevel->_click(); }
//   };
//
// An event goes to the nearest object, from the widget hit upwards, that has an active and enabled
// component handling its kind; every such component on that object gets it.
#include <optional>

#include "platform/base/math.h"

namespace platform {

class GameObject;

enum class PointerEventKind { down, up, click, begin_drag, drag, end_drag };

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::down;
    Vec2 position{0, 0};        // screen pixels from the lower-left corner
    Vec2 delta{0, 0};           // pixels moved since the previous event of this press
    Vec2 press_position{0, 0};  // where the pointer went down
    // Valid during the call only.
    GameObject* raycast = nullptr;  // topmost widget under the pointer; set for down, up and click
    GameObject* pressed = nullptr;  // the object that took the pointer down (or the click's target)
    GameObject* dragged = nullptr;  // the object that takes this press's drag events
    bool dragging = false;          // a drag has begun (the pointer moved past the threshold)
    // Engine time at which the pointer went down, when its input said (set for down only).
    std::optional<double> time{};
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // A handler may take only some kinds: an event trigger takes those it has listeners for.
    virtual bool handles_pointer(PointerEventKind) const { return true; }
    // False: a drag begins with the first movement instead of past the threshold (sliders).
    virtual bool uses_drag_threshold() const { return true; }
};

class PointerDownHandler : public virtual PointerHandler {
public:
    virtual void on_pointer_down(const PointerEvent& e) = 0;
};
// Goes to the object that took the pointer down, wherever the pointer is let go.
class PointerUpHandler : public virtual PointerHandler {
public:
    virtual void on_pointer_up(const PointerEvent& e) = 0;
};
// Down and up over the same click handler, with no drag begun in between.
class PointerClickHandler : public virtual PointerHandler {
public:
    virtual void on_pointer_click(const PointerEvent& e) = 0;
};
// The three drag kinds go to the nearest object, from the widget pressed upwards, that handles any
// of them, for the whole press.
class BeginDragHandler : public virtual PointerHandler {
public:
    virtual void on_begin_drag(const PointerEvent& e) = 0;
};
class DragHandler : public virtual PointerHandler {
public:
    virtual void on_drag(const PointerEvent& e) = 0;
};
class EndDragHandler : public virtual PointerHandler {
public:
    virtual void on_end_drag(const PointerEvent& e) = 0;
};

}  // namespace platform
