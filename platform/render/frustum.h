#pragma once
// The volume a camera sees, as six inward-facing planes, with the box around its corners for
// coarse spatial lookups.
#include <array>

#include <glm/mat4x4.hpp>

#include "platform/base/math.h"
#include "platform/render/bounds.h"

namespace platform {

struct Plane {
    Vec3 normal{0, 1, 0};  // unit length, pointing into the kept half-space
    float distance = 0;    // signed distance of the origin from the plane

    float signed_distance(const Vec3& p) const { return glm::dot(normal, p) + distance; }
};

struct Frustum {
    // left, right, bottom, top, near, far
    std::array<Plane, 6> planes{};
    Bounds corner_bounds;  // the box around the eight corners

    // From a view-projection matrix with OpenGL clip space (-w..w on every axis).
    static Frustum from_matrix(const glm::mat4& view_projection);

    bool contains(const Vec3& p) const;
    // False only when the box lies wholly outside one plane. Near the frustum's edges a box that
    // misses it may still pass; that costs a wasted draw, never a missing one.
    bool intersects(const Bounds& b) const;
};

}  // namespace platform
