/*
 * Works out how many screen pixels one canvas unit takes and lays a root canvas over the whole
 * screen with it. The scale setters store their value and call refresh(), which asks scale() for
 * the factor and writes the canvas's RectTransform and Transform before placing the tree. While
 * enabled, the canvas is registered with the EventSystem, which calls refresh() again on a resize.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace platform {

void Canvas::set_scale_mode(ScaleMode mode) {
    scale_mode_ = mode;
    refresh();
}

void Canvas::set_scale_factor(float factor) {
    // The floor keeps refresh() from dividing the screen size by zero or a negative scale.
    scale_factor_ = std::max(factor, 0.0001f);
    refresh();
}

void Canvas::set_reference_resolution(Vec2 resolution) {
    reference_resolution_ = resolution;
    refresh();
}

void Canvas::set_match_width_or_height(float match) {
    match_ = std::clamp(match, 0.0f, 1.0f);
    refresh();
}

Vec2 Canvas::screen_size() const { return engine().system<EventSystem>().screen_size(); }

float Canvas::scale() const {
    if (scale_mode_ == ScaleMode::constant_pixel_size) return scale_factor_;
    const Vec2 screen = screen_size();
    // Without a positive size on both axes the logarithms below would have no finite value, so the
    // factor falls back to 1.
    if (screen.x <= 0 || screen.y <= 0 || reference_resolution_.x <= 0 || reference_resolution_.y <= 0)
        return 1;
    // geometric blend, so that doubling the width and halving the height cancel out at match 0.5
    const float w = std::log2(screen.x / reference_resolution_.x);
    const float h = std::log2(screen.y / reference_resolution_.y);
    // A 1600 x 600 screen on an 800 x 600 reference gives w = 1 and h = 0; match 0.5 then yields
    // 2^0.5, about 1.41.
    return std::exp2(w + (h - w) * match_);
}

bool Canvas::is_root() const {
    GameObject* p = game_object().parent();
    return !p || !p->get_component_in_parent<Canvas>();
}

RectTransform& Canvas::rect_transform() const { return rect_transform_of(game_object()); }

void Canvas::refresh() {
    RectTransform& rt = rect_transform();
    if (!is_root()) {
        rt.driven_by_canvas_ = false;
        return;
    }
    rt.absorb_tree();  // direct writes below count against the old size
    rt.driven_by_canvas_ = true;
    const Vec2 screen = screen_size();
    const float s = scale();
    rt.anchor_min_ = rt.anchor_max_ = Vec2(0, 0);
    rt.pivot_ = Vec2(0.5f, 0.5f);
    rt.size_delta_ = screen / s;
    rt.anchored_ = screen * 0.5f;
    Transform& t = transform();
    // a root canvas ignores the objects it may hang under: it always covers the screen
    t.set_rotation(quat_identity());
    const Vec3 above = t.parent() ? t.parent()->lossy_scale() : Vec3(1, 1, 1);
    auto ratio = [](float a, float b) { return b != 0 ? a / b : a; };
    // Divides out the parent's scale: s = 2 under a parent scaled by 4 is stored as 0.5.
    t.set_local_scale({ratio(s, above.x), ratio(s, above.y), ratio(1, above.z)});
    t.set_position(Vec3(screen * 0.5f, 0));
    rt.placed_ = Vec2(t.local_position());
    rt.placed_valid_ = true;
    rt.place_tree();
}

void Canvas::awake() { rect_transform(); }

void Canvas::on_enable() {
    engine().system<EventSystem>().add_canvas(*this);
    refresh();
}

void Canvas::on_disable() {
    if (auto* es = engine().find_system<EventSystem>()) es->remove_canvas(*this);
}

}  // namespace platform
