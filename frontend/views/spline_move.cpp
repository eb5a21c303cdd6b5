/*
 * Keeps a Bezier arc between two end points and lays a pool of sphere copies along it. start()
 * reads the ends, builds the curve and may fill the pool; update() rebuilds the curve and places
 * the copies when the target position changes. Hiding parks the copies far away instead of
 * destroying them, so the same pool serves the next preview.
 */
#include "frontend/views/spline_move.h"

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

using platform::Vec3;

std::optional<float> SplineMove::copy_t(int i, int count) {
    const int tenths = count / 10;
    // Stops the division by zero below; for 40 copies tenths is 4, and copy 30 gets t = 0.75.
    if (tenths <= 0) return std::nullopt;
    return static_cast<float>(i) * 0.1f / static_cast<float>(tenths);
}

void SplineMove::start() {
    // Overrides the scene's count, and has to come before make_copies(), which reads it.
    if (const auto* scene = engine().active_scene(); scene && scene->build_index() > 4) SpheresCount = 40;
    if (startObject) {
        startPos = startObject->transform().position();
        start_seen_ = startPos;
    } else if (startPos == Vec3(0)) {
        // A startPos of exactly zero counts as not set, so the arc begins at this object.
        startPos = transform().position();
    }
    if (target) targetPos = target->transform().position();
    build_curve();
    if (displayPreview)
        make_copies();
    else
        isPreviewEnabled = false;
    targetLastPosition = target ? target->transform().position() : targetPos;
}

void SplineMove::build_curve() {
    const Vec3 own = transform().position();
    const Vec3 d = targetPos - own;
    const float length = glm::length(d);
    // The middle of the line from this object to the target; the length test avoids dividing by
    // zero when they coincide.
    const Vec3 towards = length > 0 ? own + d / length * (length * 0.5f) : own;
    // Raised by half the distance: from the origin to (4, 0, 0) the control point is (2, 2, 0).
    center = towards + Vec3(0, 1, 0) * (length / 2);
    curve = Bezier3{startPos, center, targetPos};
}

void SplineMove::make_copies() {
    if (!sphere) return;
    for (int i = 0; i < SpheresCount; ++i) {
        auto& copy = engine().instantiate(*sphere);
        // New copies wait out of sight until place_copies() gives them a point.
        copy.transform().set_position(Vec3(far_away));
        copy.transform().set_rotation(platform::quat_identity());
        spheres.emplace_back(copy);
    }
}

void SplineMove::place_copies() {
    const int count = static_cast<int>(spheres.size());
    for (int i = 0; i < count; ++i) {
        auto* copy = spheres[static_cast<std::size_t>(i)].get();
        const auto t = copy_t(i, count);
        // A copy that is gone is skipped but keeps its index, so the others do not shift along the
        // arc.
        if (copy && t) copy->transform().set_position(curve.GetPoint(*t));
    }
}

void SplineMove::update() {
    if (target) targetPos = target->transform().position();
    if (startObject) {
        const Vec3 now = startObject->transform().position();
        // Compared with the position last read, not with startPos, so a startPos written by other
        // code stands until the start object moves.
        if (now != start_seen_) {
            startPos = now;
            start_seen_ = now;
        }
    }
    // Without a target object this still notices a targetPos written from outside.
    if (targetPos != targetLastPosition) {
        build_curve();
        if (isPreviewEnabled) place_copies();
    }
    targetLastPosition = target ? target->transform().position() : targetPos;
}

void SplineMove::ShowPreview() {
    // Fills the pool on the first call when start() made no copies; later calls reuse it.
    if (spheres.empty()) make_copies();
    isPreviewEnabled = true;
}

void SplineMove::HidePreview() {
    isPreviewEnabled = false;
    for (auto& copy : spheres)
        if (copy) copy->transform().set_position(Vec3(far_away));
}

void SplineMove::remap_references(const platform::ObjectRemap& remap) {
    remap.remap(startObject);
    remap.remap(target);
    remap.remap(sphere);
    for (auto& s : spheres) remap.remap(s);
}
