#pragma once
// Signed distances in pixels (negative inside) of the shapes the pictures are made of, and the ways
// to combine them. Exact where it is cheap (circle, box, segment, polygon); the combinations keep
// the edge right, which is all the anti-aliasing needs.
#include <cmath>
#include <vector>

#include "tools/pictures/raster.h"

namespace pictures::sdf {

inline constexpr float pi = 3.14159265358979f;

inline float length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
// `v` turned by `radians` (clockwise on screen, since y runs down).
inline Vec rotated(Vec v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}
inline Vec polar(Vec center, float radius, float radians) {
    return {center.x + radius * std::cos(radians), center.y + radius * std::sin(radians)};
}

inline float circle(Vec p, Vec center, float radius) { return length(p - center) - radius; }

// A box of half size `half` around `center`, corners rounded by `radius`.
inline float box(Vec p, Vec center, Vec half, float radius = 0) {
    const Vec q{std::fabs(p.x - center.x) - half.x + radius, std::fabs(p.y - center.y) - half.y + radius};
    const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// A capsule: the segment from `a` to `b`, `radius` thick each side.
inline float segment(Vec p, Vec a, Vec b, float radius) {
    const Vec pa = p - a, ba = b - a;
    const float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
    return length(pa - ba * h) - radius;
}

// A closed polygon (either winding).
inline float polygon(Vec p, const std::vector<Vec>& v) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec e = v[j] - v[i], w = p - v[i];
        const Vec b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
        d = std::min(d, dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// An ellipse of half axes `half` (approximate away from the edge, exact enough on it).
inline float ellipse(Vec p, Vec center, Vec half) {
    const Vec q{(p.x - center.x) / half.x, (p.y - center.y) / half.y};
    const float k = length(q);
    if (k == 0) return -std::min(half.x, half.y);
    const Vec grad{q.x / half.x, q.y / half.y};
    return (k - 1) * k / length(grad);
}

// A star's outline with `points` tips at `outer` and notches at `inner`, the first tip at `turn`.
inline std::vector<Vec> star_points(Vec center, float outer, float inner, int points, float turn = -pi / 2) {
    std::vector<Vec> v;
    for (int i = 0; i < points * 2; ++i)
        v.push_back(polar(center, i % 2 ? inner : outer, turn + pi * static_cast<float>(i) / points));
    return v;
}

// The ring between `radius - half_width` and `radius + half_width`.
inline float ring(Vec p, Vec center, float radius, float half_width) {
    return std::fabs(length(p - center) - radius) - half_width;
}

// Combinations.
inline float unite(float a, float b) { return std::min(a, b); }
inline float cut(float a, float b) { return std::max(a, -b); }  // a without b
inline float meet(float a, float b) { return std::max(a, b); }
// A smooth union over `k` pixels (blobs, clouds).
inline float blend(float a, float b, float k) {
    const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1 - h);
}
// Inside the sector of directions from `from` to `to` radians around `center` (clockwise), as a
// distance that is right near the sector's sides, for cutting arcs.
inline float sector(Vec p, Vec center, float from, float to) {
    const Vec d = p - center;
    float a = std::atan2(d.y, d.x) - from;
    const float span = to - from;
    a = std::fmod(std::fmod(a, 2 * pi) + 2 * pi, 2 * pi);
    const float r = length(d);
    if (a <= span) return -std::min(a, span - a) * r;
    return std::min(a - span, 2 * pi - a) * r;
}

}  // namespace pictures::sdf
