/*
 * Builds a frustum from a view-projection matrix and tests points and boxes against it. Both tests
 * go plane by plane and stop at the first one that rejects, relying on normals that are unit
 * length and point inwards.
 */
#include "platform/render/frustum.h"

#include <cmath>

namespace platform {

Frustum Frustum::from_matrix(const glm::mat4& m) {
    // Gribb-Hartmann: each plane is the last row of the matrix plus or minus one of the others.
    auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const glm::vec4 w = row(3);
    const glm::vec4 rows[6] = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        const Vec3 n(rows[i]);
        // Scaling normal and offset by the same length leaves the plane where it is and makes
        // signed_distance come out in world units.
        const float len = glm::length(n);
        f.planes[i] = {n / len, rows[i].w / len};
    }
    const glm::mat4 inv = glm::inverse(m);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs of x, y and z: i = 5 gives the clip corner (1,
        // −1, 1).
        const glm::vec4 c = inv * glm::vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        const Vec3 p = Vec3(c) / c.w;
        if (i == 0)
            f.corner_bounds = {p, Vec3(0)};
        else
            f.corner_bounds.encapsulate(p);
    }
    return f;
}

bool Frustum::contains(const Vec3& p) const {
    for (const Plane& pl : planes)
        if (pl.signed_distance(p) < 0) return false;
    return true;
}

bool Frustum::intersects(const Bounds& b) const {
    for (const Plane& pl : planes) {
        // the box's reach towards the plane's kept side
        const float r = std::abs(pl.normal.x) * b.extents.x + std::abs(pl.normal.y) * b.extents.y +
                        std::abs(pl.normal.z) * b.extents.z;
        // With normal (0.6, 0, 0.8) and extents (1, 1, 1) the reach is 1.4, so a centre at −1
        // passes and one at −2 fails.
        if (pl.signed_distance(b.center) + r < 0) return false;
    }
    return true;
}

}  // namespace platform
