#pragma once
// Settings shared by a subtree of widgets: transparency, whether its controls react, whether its
// widgets can be hit by the pointer. Groups multiply (alpha) or combine (both flags) with the
// groups above unless `ignore_parent_groups` is set. Only enabled groups on active objects count.
#include "platform/core/component.h"

namespace platform {

class GameObject;

class CanvasGroup : public ComponentOf<CanvasGroup> {
public:
    float alpha() const { return alpha_; }  // 0 to 1, 1
    void set_alpha(float alpha);
    bool interactable() const { return interactable_; }  // true: buttons and sliders below react
    void set_interactable(bool on) { interactable_ = on; }
    bool blocks_raycasts() const { return blocks_raycasts_; }  // false: the pointer passes through
    void set_blocks_raycasts(bool on) { blocks_raycasts_ = on; }
    bool ignore_parent_groups() const { return ignore_parent_groups_; }  // false
    void set_ignore_parent_groups(bool on) { ignore_parent_groups_ = on; }

    // What the groups on `object` and above it say for it.
    static float alpha_at(const GameObject& object);
    static bool interactable_at(const GameObject& object);
    static bool blocks_raycasts_at(const GameObject& object);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocks_raycasts_ = true;
    bool ignore_parent_groups_ = false;
};

}  // namespace platform
