/*
 * Computes an element's rectangle from its parent's and keeps it in step with the Transform in
 * both directions. absorb takes a direct write of the Transform into anchored_, place writes the
 * layout out, and placed_ remembers the last output so that the two can be told apart. Setters
 * that alter the size or the reference point go through relayout, which absorbs the subtree before
 * the change and places it afterwards. Const reads may therefore update the mutable fields, and
 * some also move the Transform.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace platform {

namespace {
int idx(RectAxis axis) { return static_cast<int>(axis); }
}  // namespace

RectTransform* RectTransform::parent_rect() const {
    GameObject* p = game_object().parent();
    return p ? p->get_component<RectTransform>() : nullptr;
}

Vec2 RectTransform::parent_size() const {
    const RectTransform* p = parent_rect();
    return p ? p->size() : Vec2(0, 0);
}

// Recurses up through the parents, with nothing cached. A parent 200 wide, anchors 0 to 1 and a
// delta of -20 give 200 * 1 - 20 = 180.
Vec2 RectTransform::size() const { return parent_size() * (anchor_max_ - anchor_min_) + size_delta_; }

Vec2 RectTransform::anchor_reference() const {
    const RectTransform* p = parent_rect();
    if (!p) return {0, 0};
    const Vec2 ps = p->size();
    const Vec2 parent_min = -p->pivot_ * ps;
    // The own pivot picks the point between the anchors: a parent 200 wide with pivot 0.5, anchors
    // 0 to 1 and an own pivot of 0.25 give -100 + 200 * 0.25 = -50.
    return parent_min + ps * (anchor_min_ + (anchor_max_ - anchor_min_) * pivot_);
}

void RectTransform::absorb() const {
    // before its first placement the layout comes first: a new element starts at anchored (0, 0)
    if (driven_by_canvas_ || !placed_valid_) return;
    const Vec3 lp = transform().local_position();
    // Any difference from the last placed value counts as a direct write. It has to be absorbed
    // while the old reference point still holds, or a layout change would leak into the anchored
    // position.
    if (lp.x == placed_.x && lp.y == placed_.y) return;
    anchored_ = Vec2(lp.x, lp.y) - anchor_reference();
    placed_ = Vec2(lp.x, lp.y);
}

void RectTransform::place() const {
    if (driven_by_canvas_) return;
    const Vec2 want = anchor_reference() + anchored_;
    const Vec3 lp = transform().local_position();
    if (lp.x != want.x || lp.y != want.y) transform().set_local_position(Vec3(want, lp.z));
    placed_ = want;
    placed_valid_ = true;
}

void RectTransform::absorb_tree() const {
    absorb();
    // A child without a RectTransform ends the walk: what lies below it sees a parent of size
    // zero, whatever changes up here.
    for (auto& ch : game_object().children())
        if (auto* rt = ch->get_component<RectTransform>()) rt->absorb_tree();
}

void RectTransform::place_tree() const {
    place();
    for (auto& ch : game_object().children())
        if (auto* rt = ch->get_component<RectTransform>()) rt->place_tree();
}

void RectTransform::set_anchor_min(Vec2 v) {
    if (v == anchor_min_) return;
    relayout([&] { anchor_min_ = v; });
}

void RectTransform::set_anchor_max(Vec2 v) {
    if (v == anchor_max_) return;
    relayout([&] { anchor_max_ = v; });
}

void RectTransform::set_anchors(Vec2 min, Vec2 max) {
    if (min == anchor_min_ && max == anchor_max_) return;
    relayout([&] {
        anchor_min_ = min;
        anchor_max_ = max;
    });
}

void RectTransform::set_pivot(Vec2 v) {
    if (v == pivot_) return;
    relayout([&] { pivot_ = v; });
}

Vec2 RectTransform::anchored_position() const {
    absorb();
    return anchored_;
}

// Overwrites anchored_ without absorbing, so a direct write of the Transform that was not yet read
// is dropped.
void RectTransform::set_anchored_position(Vec2 v) {
    // children sit relative to this rectangle, not to its place: only this one moves
    anchored_ = v;
    place();
}

void RectTransform::set_size_delta(Vec2 v) {
    if (v == size_delta_) return;
    relayout([&] { size_delta_ = v; });
}

Vec2 RectTransform::offset_min() const { return anchored_position() - size_delta_ * pivot_; }

Vec2 RectTransform::offset_max() const { return anchored_position() + size_delta_ * (Vec2(1, 1) - pivot_); }

void RectTransform::set_offset_min(Vec2 v) {
    const Vec2 shift = v - offset_min();
    if (shift == Vec2(0, 0)) return;
    relayout([&] {
        // Moving the left edge by 10 with pivot 0.5 takes 10 off the width and adds 5 to the
        // position, so the right edge stays where it was.
        size_delta_ -= shift;
        anchored_ += shift * (Vec2(1, 1) - pivot_);
    });
}

void RectTransform::set_offset_max(Vec2 v) {
    const Vec2 shift = v - offset_max();
    if (shift == Vec2(0, 0)) return;
    relayout([&] {
        size_delta_ += shift;
        anchored_ += shift * pivot_;
    });
}

void RectTransform::set_size_with_current_anchors(RectAxis axis, float size) {
    const int i = idx(axis);
    Vec2 delta = size_delta_;
    // Solves size() for the delta: 300 wanted under a parent 200 wide with anchors 0 to 1 gives
    // 300 - 200 = 100.
    delta[i] = size - parent_size()[i] * (anchor_max_[i] - anchor_min_[i]);
    set_size_delta(delta);
}

UiRect RectTransform::local_rect() const {
    const Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

UiRect RectTransform::rect() const {
    absorb();
    const Vec2 s = size();
    const Vec2 lower_left = anchor_reference() + anchored_ - s * pivot_;
    return {lower_left.x, lower_left.y, s.x, s.y};
}

std::array<Vec3, 4> RectTransform::world_corners() const {
    sync();
    const UiRect r = local_rect();
    const Transform& t = transform();
    return {t.transform_point({r.x, r.y, 0}), t.transform_point({r.x, r.y + r.height, 0}),
            t.transform_point({r.x + r.width, r.y + r.height, 0}),
            t.transform_point({r.x + r.width, r.y, 0})};
}

Vec3 RectTransform::world_position() const {
    sync();
    return transform().position();
}

std::optional<Vec2> RectTransform::screen_to_local(Vec2 screen) const {
    sync();
    const glm::mat4 to_local = transform().world_to_local();
    const glm::vec4 origin = to_local * glm::vec4(screen.x, screen.y, 0, 1);
    // The last component 0 makes this a direction, which the matrix's translation leaves alone.
    const glm::vec4 dir = to_local * glm::vec4(0, 0, 1, 0);
    if (std::abs(dir.z) < 1e-6f) return std::nullopt;
    const float t = -origin.z / dir.z;  // where the view ray meets the element's plane
    return Vec2(origin.x + t * dir.x, origin.y + t * dir.y);
}

bool RectTransform::contains_screen_point(Vec2 screen) const {
    const auto p = screen_to_local(screen);
    return p && local_rect().contains(*p);
}

void RectTransform::awake() {
    parent_seen_ = game_object().parent();
    listen_transform_changes();
    // For a new element nothing has been placed yet, so absorb does nothing here and the layout
    // overwrites the Transform's x and y.
    sync();
}

void RectTransform::on_transform_changed() {
    // called for every move above as well; only a new parent needs this element re-placed
    if (game_object().parent() == parent_seen_) return;
    // Recorded before sync, because placing can move the Transform and bring control back here. If
    // re-parenting changed the local position, sync absorbs it as the new anchored position; if
    // not, the old anchored position is placed under the new parent.
    parent_seen_ = game_object().parent();
    sync();
}

void RectTransform::remap_references(const ObjectRemap&) {
    // a copy may sit under another parent than its template: place it there now
    parent_seen_ = game_object().parent();
    sync();
}

RectTransform& rect_transform_of(GameObject& object) {
    if (auto* rt = object.get_component<RectTransform>()) return *rt;
    return object.add_component<RectTransform>();
}

GameObject& create_ui_object(Engine& engine, std::string name, GameObject* parent) {
    GameObject& o = engine.create_object(std::move(name), parent);
    o.add_component<RectTransform>();
    return o;
}

}  // namespace platform
