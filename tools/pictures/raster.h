#pragma once
// A small raster for pictures drawn by code: shapes are signed distance functions in pixels
// (negative inside), filled with an anti-aliased edge one pixel wide, and composited source-over
// into a premultiplied float canvas. y runs down, as in the PNG files written from it.
//
// Everything is plain float arithmetic in a fixed order, and the only randomness is `Random`, so a
// picture comes out byte-identical every time the same build draws it.
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace pictures {

using Vec = glm::vec2;

// Straight (not premultiplied) colour, each channel 0 to 1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// 0xRRGGBB with an alpha of `a`.
constexpr Rgba hex(std::uint32_t rgb, float a = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, a};
}
inline Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
inline Rgba scaled(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }  // darker below 1
inline Rgba lighter(Rgba c, float t) { return mix(c, {1, 1, 1, c.a}, t); }

// Pixel-aligned rectangle, `x1`/`y1` excluded.
struct Bounds {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The pixels within `margin` of a box around `center` with half size `half`.
inline Bounds around(Vec center, Vec half, float margin = 2) {
    return {static_cast<int>(std::floor(center.x - half.x - margin)),
            static_cast<int>(std::floor(center.y - half.y - margin)),
            static_cast<int>(std::ceil(center.x + half.x + margin)),
            static_cast<int>(std::ceil(center.y + half.y + margin))};
}

// Deterministic pseudo-random numbers (xorshift32): the same seed gives the same picture on every
// platform, which the standard library's distributions do not promise.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }  // [0, 1)
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint32_t state_;
};

class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), px_(static_cast<std::size_t>(width) * height * 4, 0.0f) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Bounds all() const { return {0, 0, width_, height_}; }

    // Composites `paint` (a colour, or a function of the pixel centre giving one) over the pixels
    // where `shape` (a function of the pixel centre giving a signed distance in pixels) is inside,
    // with a linear edge `edge` pixels wide (1: anti-aliased; wider: a soft glow or shadow).
    template <class Shape, class Paint>
    void fill(const Shape& shape, const Paint& paint, Bounds bounds, float edge = 1) {
        const int x0 = std::max(bounds.x0, 0), y0 = std::max(bounds.y0, 0);
        const int x1 = std::min(bounds.x1, width_), y1 = std::min(bounds.y1, height_);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const float coverage = std::clamp(0.5f - shape(p) / edge, 0.0f, 1.0f);
                if (coverage <= 0) continue;
                if constexpr (std::is_invocable_v<const Paint&, Vec>)
                    blend(x, y, paint(p), coverage);
                else
                    blend(x, y, paint, coverage);
            }
    }
    template <class Shape, class Paint>
    void fill(const Shape& shape, const Paint& paint) {
        fill(shape, paint, all());
    }

    // Source-over of `c` at `coverage` (0 to 1).
    void blend(int x, int y, Rgba c, float coverage) {
        float* d = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        d[0] = c.r * a + d[0] * (1 - a);
        d[1] = c.g * a + d[1] * (1 - a);
        d[2] = c.b * a + d[2] * (1 - a);
        d[3] = a + d[3] * (1 - a);
    }

    // Keeps only what lies inside `shape` (alpha times its coverage): rounded card corners.
    template <class Shape>
    void clip(const Shape& shape) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                const float coverage = std::clamp(0.5f - shape(p), 0.0f, 1.0f);
                float* d = &px_[(static_cast<std::size_t>(y) * width_ + x) * 4];
                for (int c = 0; c < 4; ++c) d[c] *= coverage;
            }
    }

    // Straight rgba8, rows from the top (rounded to nearest).
    std::vector<std::uint8_t> rgba8() const;
    // Writes the canvas as a PNG file; false with `error` set when it cannot.
    bool write_png(const std::string& path, std::string& error) const;

private:
    int width_, height_;
    std::vector<float> px_;  // premultiplied rgba, rows from the top
};

// --- paints

// From `c0` at `a` to `c1` at `b`, constant beyond them.
inline auto linear(Vec a, Vec b, Rgba c0, Rgba c1) {
    return [=](Vec p) {
        const Vec ab = b - a;
        const float t =
            std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0f, 1.0f);
        return mix(c0, c1, t);
    };
}
// From `c0` at `center` to `c1` at `radius` and beyond.
inline auto radial(Vec center, float radius, Rgba c0, Rgba c1) {
    return [=](Vec p) {
        const Vec d = p - center;
        return mix(c0, c1, std::clamp(std::sqrt(d.x * d.x + d.y * d.y) / radius, 0.0f, 1.0f));
    };
}

}  // namespace pictures
