/*
 * Paints the scenery and finishing touches that pictures are composed from. Each painter describes
 * its outline as a signed distance, negative inside, and hands it to the canvas with a colour or
 * gradient, often with bounds that limit the area worked on. Nothing is kept between calls: the
 * canvas is the one thing changed, and scattered dots get their randomness from a seed passed in.
 * Later fills lie over earlier ones, so callers paint from back to front and finish a card last.
 */
#include "tools/pictures/kit.h"

namespace pictures::kit {

using namespace sdf;

void sky(Canvas& c, Rgba top, Rgba bottom, float horizon_y) {
    // A constant negative distance counts as inside everywhere, so the gradient covers the whole
    // canvas.
    c.fill([](Vec) { return -1.0f; }, linear({0, 0}, {0, horizon_y}, top, bottom));
}

std::function<float(Vec)> hill_shape(float base_y, float amplitude, float seed) {
    // Captured by value, so the returned function stays usable after this call ends.
    return [=](Vec p) {
        const float x = p.x;
        // The weights 0.6 and 0.4 add up to 1, which keeps the line within `amplitude` of
        // `base_y`. The two waves are about 571 and 233 pixels long.
        const float h = base_y - amplitude * (0.6f * std::sin(x * 0.011f + seed) +
                                              0.4f * std::sin(x * 0.027f + seed * 2.3f));
        // slope-corrected vertical distance: the roll is gentle, so this is close to the true one
        const float slope = amplitude * (0.6f * 0.011f * std::cos(x * 0.011f + seed) +
                                         0.4f * 0.027f * std::cos(x * 0.027f + seed * 2.3f));
        // Negative below the line, so the ground is the inside.
        return (h - p.y) / std::sqrt(1 + slope * slope);
    };
}

void hills(Canvas& c, float base_y, float amplitude, float seed, Rgba top, Rgba bottom) {
    const auto shape = hill_shape(base_y, amplitude, seed);
    // No hill rises above base_y - amplitude, so rows higher up are skipped; 2 more pixels leave
    // room for a smooth edge.
    const int y0 = static_cast<int>(base_y - amplitude - 2);
    c.fill(shape, linear({0, base_y - amplitude}, {0, static_cast<float>(c.height())}, top, bottom),
           {0, y0, c.width(), c.height()});
}

void glow(Canvas& c, Vec center, float radius, Rgba color) {
    c.fill([=](Vec p) { return circle(p, center, radius); },
           [=](Vec p) {
               const float t = std::clamp(length(p - center) / radius, 0.0f, 1.0f);
               // Squaring makes the fade steep near the centre and gentle at the rim: halfway out,
               // a quarter of the alpha is left.
               return with_alpha(color, color.a * (1 - t) * (1 - t));
           },
           around(center, {radius, radius}));
}

void cloud(Canvas& c, Vec center, float s, Rgba color) {
    const auto shape = [=](Vec p) {
        float d = box(p, center + Vec{0, 10 * s}, {70 * s, 16 * s}, 16 * s);
        // Blending, unlike a plain union, fills the creases between the puffs. The 10 * s scales
        // with the cloud, so its look is the same at any size.
        d = blend(d, circle(p, center + Vec{-30 * s, 0}, 28 * s), 10 * s);
        d = blend(d, circle(p, center + Vec{10 * s, -14 * s}, 36 * s), 10 * s);
        d = blend(d, circle(p, center + Vec{45 * s, 2 * s}, 24 * s), 10 * s);
        return d;
    };
    const Bounds b = around(center, {100 * s, 60 * s});
    c.fill(shape, with_alpha(scaled(color, 0.85f), color.a * 0.6f),
           {b.x0, b.y0 + static_cast<int>(6 * s), b.x1, b.y1 + static_cast<int>(6 * s)});
    // The gradient spans the cloud's own height: the tallest puff tops out at -14 - 36 = -50 and
    // the base ends at 10 + 16 = 26, both times s.
    c.fill(shape, linear(center - Vec{0, 50 * s}, center + Vec{0, 26 * s}, color, scaled(color, 0.93f)), b);
}

void flower(Canvas& c, Vec center, float radius, int petals, float turn, Rgba petal, Rgba middle) {
    const auto shape = [=](Vec p) {
        float d = 1e9f;
        for (int i = 0; i < petals; ++i)
            d = unite(d,
                      circle(p, polar(center, radius * 0.95f, turn + 2 * pi * i / petals), radius * 0.72f));
        return d;
    };
    // Petals reach 0.95 + 0.72 = 1.67 of `radius`, so twice the radius holds them.
    const Bounds b = around(center, {radius * 2, radius * 2});
    c.fill(shape, radial(center, radius * 2, lighter(petal, 0.45f), petal), b);
    // Painted after the petals, it covers the spot they leave open, as they come no nearer to the
    // centre than 0.23 of `radius`.
    c.fill([=](Vec p) { return circle(p, center, radius * 0.42f); }, middle, b);
}

void leaf(Canvas& c, Vec base, float len, float angle, Rgba color) {
    // two overlapping discs make the pointed leaf; the vein is a thin line along it
    const Vec tip = polar(base, len, angle);
    const Vec mid = (base + tip) * 0.5f;
    const Vec across = rotated(tip - base, pi / 2) * (1.0f / len);
    // Since r * r = off * off + (len / 2) squared, both circles pass through `base` and `tip`,
    // giving the two points. The factor 0.62 must stay above 0.5 or the root has no real value;
    // here the leaf is about half as wide as it is long. `len` must not be zero.
    const float r = len * 0.62f, off = std::sqrt(r * r - len * len * 0.25f);
    const auto shape = [=](Vec p) {
        return meet(circle(p, mid + across * off, r), circle(p, mid - across * off, r));
    };
    const Bounds b = around(mid, {len, len});
    c.fill(shape, linear(base, tip, scaled(color, 0.8f), lighter(color, 0.15f)), b);
    c.fill([=](Vec p) { return segment(p, base, base + (tip - base) * 0.85f, len * 0.025f); },
           with_alpha(scaled(color, 0.55f), 0.8f), b);
}

void snowflake(Canvas& c, Vec center, float radius, float turn, Rgba color) {
    // The floor of 0.9 pixels keeps the arms of tiny flakes visible.
    const float w = std::max(radius * 0.07f, 0.9f);
    const auto shape = [=](Vec p) {
        float d = circle(p, center, w * 2);
        for (int i = 0; i < 6; ++i) {
            const float a = turn + pi * i / 3;
            const Vec tip = polar(center, radius, a);
            d = unite(d, segment(p, center, tip, w));
            for (float at : {0.45f, 0.7f}) {
                const Vec from = polar(center, radius * at, a);
                // The outer twigs are shorter, so the flake narrows towards its tips.
                const float twig = radius * (at < 0.5f ? 0.32f : 0.22f);
                d = unite(d, segment(p, from, polar(from, twig, a + pi / 3.2f), w * 0.85f));
                d = unite(d, segment(p, from, polar(from, twig, a - pi / 3.2f), w * 0.85f));
            }
        }
        return d;
    };
    c.fill(shape, color, around(center, {radius, radius}));
}

void pine(Canvas& c, Vec foot, float height, Rgba needles, Rgba snow) {
    const Bounds b = around(foot - Vec{0, height / 2}, {height * 0.4f, height / 2});
    c.fill(
        [=](Vec p) {
            return box(p, foot - Vec{0, height * 0.06f}, {height * 0.035f, height * 0.07f});
        },
        scaled(needles, 0.6f), b);
    for (int tier = 0; tier < 3; ++tier) {
        // Tiers start 0.24 of the height apart but are 0.46 tall, so each overlaps the next by
        // 0.22. The lower one is painted later and covers the foot of the one above.
        const float top = foot.y - height + height * 0.24f * tier;
        const float bottom = top + height * 0.46f;
        const float half = height * (0.17f + 0.06f * tier);
        const std::vector<Vec> tri{{foot.x, top}, {foot.x + half, bottom}, {foot.x - half, bottom}};
        c.fill([&](Vec p) { return polygon(p, tri) - 1.5f; },
               linear({foot.x - half, 0}, {foot.x + half, 0}, lighter(needles, 0.12f), scaled(needles, 0.8f)),
               b);
        // snow lies on the upper part of each tier, with a wavy lower edge
        c.fill(
            [&](Vec p) {
                const float line = top + (bottom - top) * 0.42f + 3.5f * std::sin((p.x - foot.x) * 0.25f);
                // Above the line the second distance is negative, so snow lies where the tier and
                // that upper region meet.
                return meet(polygon(p, tri) - 1.5f, p.y - line);
            },
            snow, b);
    }
}

void dots(Canvas& c, Bounds area, int count, float r0, float r1, Rgba color, std::uint32_t seed) {
    Random rnd(seed);
    for (int i = 0; i < count; ++i) {
        // Draw order is x, y, radius, alpha; changing it rearranges the dots for a given seed.
        // Centres fall inside `area`, but a dot can stick out by its radius.
        const Vec at{rnd.range(static_cast<float>(area.x0), static_cast<float>(area.x1)),
                     rnd.range(static_cast<float>(area.y0), static_cast<float>(area.y1))};
        const float r = rnd.range(r0, r1);
        const float a = rnd.range(0.5f, 1.0f);
        c.fill([=](Vec p) { return circle(p, at, r); }, with_alpha(color, color.a * a), around(at, {r, r}));
    }
}

void finish_card(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const Vec mid{w / 2, h / 2};
    constexpr float corner = 40, inset = 14;
    // darker towards the edges, so the card reads as a card over any background
    c.fill([](Vec) { return -1.0f; },
           [=](Vec p) {
               // Depth in from the card's edge: the shade is 0.28 at the edge, 0.07 at 45 pixels
               // and gone from 90 on.
               const float d = -box(p, mid, {w / 2, h / 2}, corner);
               return Rgba{0, 0, 0, 0.28f * std::pow(std::clamp(1 - d / 90, 0.0f, 1.0f), 2.0f)};
           });
    c.fill(
        [=](Vec p) {
            // Taking the inset off the corner radius, 40 - 14 = 26, keeps the frame parallel to
            // the card's rounded corners.
            return std::fabs(box(p, mid, {w / 2 - inset, h / 2 - inset}, corner - inset)) - 1.5f;
        },
        Rgba{1, 1, 1, 0.45f});
    // Clipping comes last so that it trims the shading too; anything painted afterwards could fall
    // outside the rounded corners.
    c.clip([=](Vec p) { return box(p, mid, {w / 2, h / 2}, corner); });
}

}  // namespace pictures::kit
