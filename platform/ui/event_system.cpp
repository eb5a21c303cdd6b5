/*
 * Turns the frame's pointer changes into down, up, click and drag calls on the widgets under the
 * pointer. before_update() lays the canvases out again if the screen size changed, then feeds each
 * change to pointer_down(), pointer_move() or pointer_up(). Hit testing walks the enabled root
 * canvases in draw order and keeps the last match, and the nearest object from there upwards with
 * a suitable handler receives the event. press_ holds the targets chosen at the press until the
 * release, so drags and the up event go to those objects even if the pointer has left them.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"

namespace platform {

namespace {

// The type alone is not enough: a disabled component, or one whose handles_pointer() declines the
// kind, does not count as a handler.
template <class H>
bool handles_as(Component& c, PointerEventKind kind) {
    auto* h = dynamic_cast<H*>(&c);
    return h != nullptr && c.is_active_and_enabled() && h->handles_pointer(kind);
}

bool handles(Component& c, PointerEventKind kind) {
    switch (kind) {
        case PointerEventKind::down:
            return handles_as<PointerDownHandler>(c, kind);
        case PointerEventKind::up:
            return handles_as<PointerUpHandler>(c, kind);
        case PointerEventKind::click:
            return handles_as<PointerClickHandler>(c, kind);
        case PointerEventKind::begin_drag:
            return handles_as<BeginDragHandler>(c, kind);
        case PointerEventKind::drag:
            return handles_as<DragHandler>(c, kind);
        case PointerEventKind::end_drag:
            return handles_as<EndDragHandler>(c, kind);
    }
    return false;
}

// Needs handles() to have returned true for the same component and kind; the reference casts throw
// std::bad_cast if the interface is absent.
void call(Component& c, const PointerEvent& e) {
    switch (e.kind) {
        case PointerEventKind::down:
            dynamic_cast<PointerDownHandler&>(c).on_pointer_down(e);
            break;
        case PointerEventKind::up:
            dynamic_cast<PointerUpHandler&>(c).on_pointer_up(e);
            break;
        case PointerEventKind::click:
            dynamic_cast<PointerClickHandler&>(c).on_pointer_click(e);
            break;
        case PointerEventKind::begin_drag:
            dynamic_cast<BeginDragHandler&>(c).on_begin_drag(e);
            break;
        case PointerEventKind::drag:
            dynamic_cast<DragHandler&>(c).on_drag(e);
            break;
        case PointerEventKind::end_drag:
            dynamic_cast<EndDragHandler&>(c).on_end_drag(e);
            break;
    }
}

constexpr PointerEventKind drag_kinds[] = {PointerEventKind::begin_drag, PointerEventKind::drag,
                                           PointerEventKind::end_drag};

bool object_handles(const GameObject& o, PointerEventKind kind) {
    if (!o.active_in_hierarchy()) return false;
    for (auto& c : o.components())
        if (handles(*c, kind)) return true;
    return false;
}

// The nearest object from `from` upwards that handles one of `kinds`.
template <class Kinds>
GameObject* find_handler(GameObject* from, const Kinds& kinds) {
    // Distance counts before kind: a parent is looked at only once the object itself handles none
    // of the kinds.
    for (GameObject* o = from; o; o = o->parent())
        for (PointerEventKind k : kinds)
            if (object_handles(*o, k)) return o;
    return nullptr;
}

GameObject* find_handler(GameObject* from, PointerEventKind kind) {
    const PointerEventKind one[] = {kind};
    return find_handler(from, one);
}

// Every handler of the event's kind on `target`; a handler may switch others off meanwhile.
void deliver(GameObject* target, const PointerEvent& e) {
    if (!target || !target->active_in_hierarchy()) return;
    // Gathered first, since a handler may change the component list being iterated; each one is
    // checked again right before its call.
    std::vector<Ref<Component>> handlers;
    for (auto& c : target->components())
        if (handles(*c, e.kind)) handlers.emplace_back(c.get());
    for (auto& h : handlers)
        if (Component* c = h.get(); c && handles(*c, e.kind)) call(*c, e);
}

// Visits an object's own graphics before its children's, which is the draw order. `blocks` goes by
// value, so a group affects its own subtree and not its siblings.
template <class F>
void walk(GameObject& o, bool blocks, F& visit) {
    if (!o.active_in_hierarchy()) return;
    // An ignoring group replaces the inherited value: under a parent with blocks_raycasts false,
    // one with true makes its subtree hittable again.
    for (auto* g : o.get_components<CanvasGroup>())
        if (g->enabled())
            blocks = g->ignore_parent_groups() ? g->blocks_raycasts() : blocks && g->blocks_raycasts();
    for (auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->is_active_and_enabled()) visit(*g, blocks);
    for (auto& ch : o.children()) walk(*ch, blocks, visit);
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine), input_(engine.system<Input>()) {}

Vec2 EventSystem::screen_size() const {
    const Device& d = engine_.device();
    return Vec2(static_cast<float>(std::max(d.screen_width(), 0)),
                static_cast<float>(std::max(d.screen_height(), 0)));
}

void EventSystem::set_screen_size(int width, int height) {
    engine_.device().set_screen_size(std::max(width, 0), std::max(height, 0));
    laid_out_ = screen_size();
    for (auto& r : canvases_)
        if (Canvas* c = r.get()) c->refresh();
}

void EventSystem::add_canvas(Canvas& canvas) {
    // Removing first keeps a canvas from being listed twice and moves it to the end, above others
    // with the same sort order.
    remove_canvas(canvas);
    canvases_.emplace_back(canvas);
}

void EventSystem::remove_canvas(Canvas& canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& r) { return !r || r.get() == &canvas; });
}

std::vector<Canvas*> EventSystem::canvases_in_draw_order() const {
    std::vector<Canvas*> out;
    for (auto& r : canvases_)
        if (Canvas* c = r.get(); c && c->is_active_and_enabled() && c->is_root()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sort_order() < b->sort_order(); });
    return out;
}

template <class F>
void EventSystem::visit_graphics(F&& visit) const {
    for (Canvas* c : canvases_in_draw_order()) walk(c->game_object(), true, visit);
}

std::vector<Graphic*> EventSystem::graphics_in_draw_order() const {
    std::vector<Graphic*> out;
    visit_graphics([&](Graphic& g, bool) { out.push_back(&g); });
    return out;
}

GameObject* EventSystem::raycast(Vec2 screen) const {
    GameObject* top = nullptr;
    visit_graphics([&](Graphic& g, bool blocks) {
        if (!blocks || !g.raycast_target()) return;
        auto* rt = g.game_object().get_component<RectTransform>();
        // No early exit: later graphics are drawn above earlier ones, so the last one containing
        // the point wins.
        if (rt && rt->contains_screen_point(screen)) top = &g.game_object();
    });
    return top;
}

bool EventSystem::pointer_over_widget() const { return raycast(input_.pointer_position()) != nullptr; }

PointerEvent EventSystem::event(PointerEventKind kind, Vec2 p, Vec2 delta) const {
    PointerEvent e;
    e.kind = kind;
    e.position = p;
    e.delta = delta;
    e.press_position = press_.press_position;
    e.pressed = press_.pressed.get();
    e.dragged = press_.dragged.get();
    e.dragging = press_.dragging;
    return e;
}

void EventSystem::pointer_down(Vec2 p, std::optional<double> time) {
    press_ = Press{};
    press_.active = true;
    press_.press_position = press_.last = p;
    GameObject* hit = raycast(p);
    GameObject* down = find_handler(hit, PointerEventKind::down);
    GameObject* click = find_handler(hit, PointerEventKind::click);
    GameObject* drag = find_handler(hit, drag_kinds);
    // With no down handler the click target counts as pressed, so it is what `pressed` reports and
    // where the up event is sent.
    press_.pressed = Ref<GameObject>(down ? down : click);
    press_.click_target = Ref<GameObject>(click);
    press_.dragged = Ref<GameObject>(drag);
    // One enabled handler that declines the threshold lifts it for the whole drag object.
    if (drag)
        for (auto& c : drag->components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get());
                h && c->is_active_and_enabled() && !h->uses_drag_threshold())
                press_.threshold = false;
    PointerEvent e = event(PointerEventKind::down, p, {0, 0});
    e.raycast = hit;
    e.time = time;
    deliver(down, e);
}

void EventSystem::pointer_move(Vec2 p) {
    if (!press_.active || p == press_.last) return;
    const Vec2 delta = p - press_.last;
    // Updated even without a drag, so a delta covers just the latest step: a press at x = 0 and
    // moves to 4 and 12 with a threshold of 10 give a begin_drag with delta 8.
    press_.last = p;
    GameObject* drag = press_.dragged.get();
    if (!drag) return;
    if (!press_.dragging) {
        const float moved = glm::length(p - press_.press_position);
        if (press_.threshold && moved < drag_threshold_) return;
        // Set before event() runs, which copies it into the begin_drag event.
        press_.dragging = true;
        deliver(drag, event(PointerEventKind::begin_drag, p, delta));
    }
    // The first drag follows begin_drag in the same call; the target is read again because the
    // begin handler ran in between.
    deliver(press_.dragged.get(), event(PointerEventKind::drag, p, delta));
}

void EventSystem::pointer_up(Vec2 p) {
    if (!press_.active) return;
    // A release at a new position counts as a move first, so it can pass the threshold and start a
    // drag, which rules out the click below.
    pointer_move(p);
    GameObject* hit = raycast(p);
    PointerEvent up = event(PointerEventKind::up, p, {0, 0});
    up.raycast = hit;
    deliver(press_.pressed.get(), up);
    GameObject* click = press_.click_target.get();
    // Compares handlers, not hit graphics: pressing a button's label and releasing over its icon
    // still clicks when both lead up to that button.
    if (click && !press_.dragging && find_handler(hit, PointerEventKind::click) == click) {
        PointerEvent e = event(PointerEventKind::click, p, {0, 0});
        e.raycast = hit;
        deliver(click, e);
    }
    if (press_.dragging) deliver(press_.dragged.get(), event(PointerEventKind::end_drag, p, {0, 0}));
    // Cleared last, since event() reads press_ for the calls above.
    press_ = Press{};
}

void EventSystem::before_update() {
    // Comes before the input so that hit tests use the new layout.
    if (screen_size() != laid_out_)
        set_screen_size(engine_.device().screen_width(), engine_.device().screen_height());
    // a handler may inject input; the copy keeps this frame's list steady
    const auto changes = input_.pointer_changes();
    for (const auto& c : changes) {
        switch (c.kind) {
            case Input::PointerChange::Kind::down:
                pointer_down(c.position, c.time);
                break;
            case Input::PointerChange::Kind::move:
                pointer_move(c.position);
                break;
            case Input::PointerChange::Kind::up:
                pointer_up(c.position);
                break;
        }
    }
}

}  // namespace platform
