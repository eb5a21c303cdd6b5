#pragma once
// World-space axis-aligned boxes: what renderers occupy, what cameras and queries test against.
#include <cmath>

#include <glm/mat4x4.hpp>

#include "platform/base/math.h"

namespace platform {

struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};  // half the size along each axis, never negative

    static Bounds from_min_max(const Vec3& lo, const Vec3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }

    // Both tests include the boundary: touching boxes intersect.
    bool contains(const Vec3& p) const {
        const Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    bool intersects(const Bounds& o) const {
        const Vec3 d = glm::abs(o.center - center);
        const Vec3 r = extents + o.extents;
        return d.x <= r.x && d.y <= r.y && d.z <= r.z;
    }
    // Grows to take in a point or another box.
    void encapsulate(const Vec3& p) { *this = from_min_max(glm::min(min(), p), glm::max(max(), p)); }
    void encapsulate(const Bounds& b) {
        *this = from_min_max(glm::min(min(), b.min()), glm::max(max(), b.max()));
    }

    // The axis-aligned box around this box carried through an affine matrix (rotation, scale,
    // translation): exact for the box's corners, at the cost of one matrix-vector product.
    Bounds transformed(const glm::mat4& m) const {
        Bounds out;
        out.center = Vec3(m * glm::vec4(center, 1.0f));
        for (int row = 0; row < 3; ++row)
            out.extents[row] = std::abs(m[0][row]) * extents.x + std::abs(m[1][row]) * extents.y +
                               std::abs(m[2][row]) * extents.z;
        return out;
    }

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace platform
