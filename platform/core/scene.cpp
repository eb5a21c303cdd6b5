/*
 * Lists a scene's live roots and takes callbacks for a job's end.
 */
#include "platform/core/scene.h"

#include "platform/core/game_object.h"

namespace platform {

std::vector<GameObject*> Scene::root_objects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        if (!r->destroy_pending()) out.push_back(r.get());
    return out;
}

void AsyncOperation::on_completed(std::function<void()> fn) {
    // After the end, fn runs inside this call instead of being queued.
    if (done_)
        fn();
    else
        completed_.push_back(std::move(fn));
}

}  // namespace platform
