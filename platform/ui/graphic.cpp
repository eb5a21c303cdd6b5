/*
 * Answers a graphic's questions about its place in the tree from its object and the objects above
 * it, looked up on each call.
 */
#include "platform/ui/graphic.h"

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

namespace platform {

RectTransform& Graphic::rect_transform() const { return rect_transform_of(game_object()); }

Canvas* Graphic::canvas() const {
    Canvas* root = nullptr;
    // Goes on past the first canvas found, so of nested canvases the outermost wins.
    for (GameObject* o = &game_object(); o; o = o->parent())
        if (auto* c = o->get_component<Canvas>()) root = c;
    return root;
}

float Graphic::group_alpha() const { return CanvasGroup::alpha_at(game_object()); }

void Graphic::awake() { rect_transform(); }

}  // namespace platform
