#pragma once
// The layout rectangle of an interface element, placed inside its parent's rectangle by anchors,
// a pivot, an anchored position and a size delta, as in the usual engines.
//
// How it relates to the object's Transform: the RectTransform owns the layout; the Transform holds
// the result. Every change of layout writes the Transform's local x and y at once (z, rotation and
// scale stay the Transform's own), so world positions, parents and copies work through the
// ordinary Transform, and world units are screen pixels under a canvas. Changes that resize an
// element re-place its children at once. Code may also write the Transform's local position
// directly (move a card to x = 300): the next read of the RectTransform takes that as the new
// anchored position. A new RectTransform starts at anchored position (0, 0) and places the
// Transform when it wakes. Re-parenting keeps the world position when the Transform keeps it, and keeps
// the anchored position (re-placed under the new parent) when local values are kept.
//
// The parent's rectangle is the RectTransform of the parent object; a parent without one (a plain
// object, or none) counts as a rectangle of size zero at its origin. A root canvas drives its own
// RectTransform to cover the screen (see Canvas).
#include <array>
#include <optional>
#include <string>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/ui/ui_rect.h"

namespace platform {

class Engine;
class GameObject;

class RectTransform : public ComponentOf<RectTransform> {
public:
    // Fractions of the parent's rectangle, (0.5, 0.5) both: a point at its centre. Different
    // minimum and maximum anchors stretch the element with its parent.
    Vec2 anchor_min() const { return anchor_min_; }
    void set_anchor_min(Vec2 v);
    Vec2 anchor_max() const { return anchor_max_; }
    void set_anchor_max(Vec2 v);
    void set_anchors(Vec2 min, Vec2 max);
    // Fraction of the own rectangle that the position refers to and that rotation and scale turn
    // about; (0.5, 0.5).
    Vec2 pivot() const { return pivot_; }
    void set_pivot(Vec2 v);
    // Parent units: the pivot relative to the anchors' reference point; (0, 0).
    Vec2 anchored_position() const;
    void set_anchored_position(Vec2 v);
    // Parent units: the size minus the span of the anchors; (100, 100).
    Vec2 size_delta() const { return size_delta_; }
    void set_size_delta(Vec2 v);
    // Parent units: lower-left corner relative to the lower-left anchor, and upper-right corner
    // relative to the upper-right anchor. Setting one moves that corner only.
    Vec2 offset_min() const;
    void set_offset_min(Vec2 v);
    Vec2 offset_max() const;
    void set_offset_max(Vec2 v);
    // Sets the size along one axis, keeping the anchors (changes size_delta).
    void set_size_with_current_anchors(RectAxis axis, float size);

    Vec2 size() const;         // parent units
    Vec2 parent_size() const;  // (0, 0) without a parent rectangle
    // The rectangle in the parent's space (before this element's own rotation and scale, which
    // turn it about the pivot).
    UiRect rect() const;
    // The same rectangle in the element's own space, with the pivot at (0, 0): what own-space
    // points (Transform::transform_point) are measured against.
    UiRect local_rect() const;
    // World corners: lower-left, upper-left, upper-right, lower-right; screen pixels under a canvas.
    std::array<Vec3, 4> world_corners() const;
    Vec3 world_position() const;  // of the pivot
    // A screen point (pixels from the lower-left corner, looking along +z) in own space, relative
    // to the pivot; none when the element is turned edge-on.
    std::optional<Vec2> screen_to_local(Vec2 screen) const;
    bool contains_screen_point(Vec2 screen) const;

    void awake() override;
    void on_transform_changed() override;
    void remap_references(const ObjectRemap&) override;

private:
    friend class Canvas;
    RectTransform* parent_rect() const;
    Vec2 anchor_reference() const;  // parent units: where anchored (0, 0) puts the pivot
    void absorb() const;            // take a direct write of the Transform as the anchored position
    void place() const;             // write the Transform from the layout
    void sync() const {
        absorb();
        place();
    }
    void absorb_tree() const;
    void place_tree() const;
    template <class F>
    void relayout(F&& change) {
        absorb_tree();
        change();
        place_tree();
    }

    Vec2 anchor_min_{0.5f, 0.5f};
    Vec2 anchor_max_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    mutable Vec2 anchored_{0, 0};
    Vec2 size_delta_{100, 100};
    mutable Vec2 placed_{0, 0};          // local x, y last written to the Transform
    mutable bool placed_valid_ = false;  // nothing written yet
    const GameObject* parent_seen_ = nullptr;
    bool driven_by_canvas_ = false;
};

// The object's RectTransform, added when it has none.
RectTransform& rect_transform_of(GameObject& object);
// A new object with a RectTransform, under `parent` (or at the root).
GameObject& create_ui_object(Engine& engine, std::string name, GameObject* parent = nullptr);

}  // namespace platform
