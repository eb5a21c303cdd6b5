/*
 * Answers what the groups on an object and its ancestors amount to for it, by walking up the
 * parents and folding the live groups into a product (alpha) or a logical and (flags). Nothing is
 * cached, so a query walks again each time; with no live group the answers are 1 and true.
 */
#include "platform/ui/canvas_group.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace platform {

void CanvasGroup::set_alpha(float alpha) { alpha_ = std::clamp(alpha, 0.0f, 1.0f); }

namespace {
// Visits the live groups from `object` upwards until one ignores its parents.
template <class F>
void each_group(const GameObject& object, F&& fn) {
    for (const GameObject* o = &object; o; o = o->parent()) {
        bool stop = false;
        for (auto* g : o->get_components<CanvasGroup>()) {
            if (!g->is_active_and_enabled()) continue;
            fn(*g);
            stop = stop || g->ignore_parent_groups();
        }
        // Tested after the whole object, so other groups beside the ignoring one still count.
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::alpha_at(const GameObject& object) {
    float a = 1;
    each_group(object, [&](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}

bool CanvasGroup::interactable_at(const GameObject& object) {
    bool on = true;
    each_group(object, [&](const CanvasGroup& g) { on = on && g.interactable(); });
    return on;
}

bool CanvasGroup::blocks_raycasts_at(const GameObject& object) {
    bool on = true;
    each_group(object, [&](const CanvasGroup& g) { on = on && g.blocks_raycasts(); });
    return on;
}

}  // namespace platform
