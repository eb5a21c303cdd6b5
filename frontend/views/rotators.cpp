// The rotators' frame steps.
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "frontend/views/loading_indicator.h"
#include "frontend/views/nu_rotator.h"
#include "frontend/views/rotator_script.h"
#include "frontend/views/sample_rotation.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/render/mesh_renderer.h"

using platform::Quat;
using platform::Vec3;

namespace {

// Turns `t` by `degrees` about the world axis `axis` through the world point `pivot`.
void rotate_around(platform::Transform& t, const Vec3& pivot, const Vec3& axis, float degrees) {
    // An axis of length zero has no direction, and normalizing it would give NaN, so the object
    // stays as it is.
    if (glm::length(axis) <= 0) return;
    const Quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // The offset from the pivot is turned and added back: 90 degrees about y takes an offset of
    // (1, 0, 0) to (0, 0, -1). With the pivot at the object's own position the offset is zero and
    // just the orientation changes.
    t.set_position(pivot + q * (t.position() - pivot));
    // With q on the left the turn is made about the world axis, after the rotation the object
    // already has.
    t.set_rotation(q * t.rotation());
}

}  // namespace

void RotatorScript::update() {
    Vec3 pivot = transform().position();
    if (BoundsCenterMode)
        if (auto* r = game_object().get_component<platform::MeshRenderer>()) pivot = r->bounds().center;
    rotate_around(transform(), pivot, RotateVector, Speed * engine().time().delta_time);
}

void SampleRotation::update() { transform().rotate(vectorRotation * engine().time().delta_time); }

void NURotator::start() {
    if (auto* r = game_object().get_component<platform::RectTransform>()) rt = platform::Ref(*r);
}

void NURotator::update() {
    // rt stays empty when start() found no RectTransform, and then nothing turns.
    if (rt) rt->transform().rotate(SpeedVector * engine().time().delta_time);
}

void LoadingIndicator::start() { tform = &transform(); }

void LoadingIndicator::update() {
    if (!tform) return;
    // the forward direction, seen from the object itself, is its own z axis
    const float degrees = engine().time().delta_time * speed;
    // With the turn on the right it is made in the object's own space, so a tilted spinner still
    // turns in its own plane. A speed of 90 and a frame of 0.02 s give 1.8 degrees.
    tform->set_local_rotation(tform->local_rotation() * glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1)));
}

void LoadingIndicator::remap_references(const platform::ObjectRemap& remap) { remap.remap(tform); }
