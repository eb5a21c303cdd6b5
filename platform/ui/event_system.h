#pragma once
// The engine's interface input and screen: one per engine (`engine.system<EventSystem>()`, made by
// the first canvas). It knows the screen the canvases cover, finds the topmost widget under the
// pointer and turns the frame's pointer changes (from Input) into widget events, after the frame's
// updates and before drawing:
//
//   down        to the nearest handler of the widget hit (or above it)
//   up          to the object that took the down, wherever the pointer is let go
//   click       when let go over the same click handler that was pressed, with no drag begun
//   begin drag  once the pointer has moved at least the drag threshold from where it went down
//               (at once for handlers that opt out of the threshold); then drag on every movement,
//               and end drag when let go, all to the nearest object that handles drags
//
// Topmost: canvases by sort order (equal orders: the one enabled later on top), and in a canvas,
// later in tree order (later siblings, and children over their parents). Only graphics with
// `raycast_target` on active objects, enabled, under canvas groups that block raycasts, are hit.
#include <optional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/engine.h"
#include "platform/core/tracked.h"
#include "platform/ui/pointer_events.h"

namespace platform {

class Canvas;
class Graphic;
class Input;

class EventSystem final : public EngineSystem {
public:
    explicit EventSystem(Engine& engine);

    // The device's screen in pixels; 0 x 0 until the window or a test sets it. Setting it here lays
    // the canvases out again at once; a change made on the device directly is taken up next frame.
    Vec2 screen_size() const;
    void set_screen_size(int width, int height);
    float drag_threshold() const { return drag_threshold_; }  // pixels, 10
    void set_drag_threshold(float pixels) { drag_threshold_ = pixels < 0 ? 0 : pixels; }

    // The topmost widget under a screen point; null over empty screen.
    GameObject* raycast(Vec2 screen) const;
    bool pointer_over_widget() const;
    // Live root canvases, back to front, and their visible graphics in drawing order.
    std::vector<Canvas*> canvases_in_draw_order() const;
    std::vector<Graphic*> graphics_in_draw_order() const;

    // The press in progress.
    GameObject* pressed_object() const { return press_.pressed.get(); }
    GameObject* dragged_object() const { return press_.dragged.get(); }
    bool dragging() const { return press_.active && press_.dragging; }

    // Pointer input of the frame becomes events before the components update.
    void before_update() override;

    // Canvas use.
    void add_canvas(Canvas& canvas);
    void remove_canvas(Canvas& canvas);

private:
    struct Press {
        bool active = false;
        Vec2 press_position{0, 0};
        Vec2 last{0, 0};
        Ref<GameObject> pressed;       // took the down (or the click target when nothing did)
        Ref<GameObject> click_target;  // the click handler pressed
        Ref<GameObject> dragged;       // the drag handler
        bool dragging = false;
        bool threshold = true;
    };
    template <class F>
    void visit_graphics(F&& visit) const;
    void pointer_down(Vec2 p, std::optional<double> time);
    void pointer_move(Vec2 p);
    void pointer_up(Vec2 p);
    PointerEvent event(PointerEventKind kind, Vec2 p, Vec2 delta) const;

    Engine& engine_;
    Input& input_;
    Vec2 laid_out_{0, 0};  // the screen size the canvases were last laid out for
    float drag_threshold_ = 10;
    std::vector<Ref<Canvas>> canvases_;  // in the order they were enabled
    Press press_;
};

}  // namespace platform
