// Buttons, icons and small pictures. Icons and backgrounds meant to be tinted by the widget's colour
// are white (or white with grey shading); the switch and end-of-run pictures carry their own colours.
#include "tools/pictures/kit.h"
#include "tools/pictures/pictures.h"

namespace pictures {

using namespace sdf;

namespace {

const Rgba white = hex(0xffffff);

// Dividing by 2.0f keeps the half pixel of an odd size: a canvas 65 wide has its middle at 32.5.
Vec middle(const Canvas& c) { return {c.width() / 2.0f, c.height() / 2.0f}; }

// A white glyph with a faint dark edge, so it stays readable when tinted light.
template <class Shape>
void glyph(Canvas& c, const Shape& shape) {
    // Shapes are signed distances, negative inside, so subtracting 1.5 grows the outline by 1.5
    // pixels. The dark copy goes down first and the white one covers its inside, leaving the rim
    // in view.
    c.fill([&](Vec p) { return shape(p) - 1.5f; }, hex(0x000000, 0.25f), c.all(), 3);
    c.fill(shape, white);
}

float triangle_play(Vec p, Vec center, float size) {
    // pointing right, its weight centred on `center`, corners rounded
    const std::vector<Vec> t{{center.x - size * 0.38f, center.y - size * 0.5f},
                             {center.x + size * 0.52f, center.y},
                             {center.x - size * 0.38f, center.y + size * 0.5f}};
    // Lowering the distance pushes the edge outward by 0.06 of `size`, which is what rounds the
    // corners. The picture is then about 1.02 of `size` wide, not the 0.9 its points span.
    return polygon(p, t) - size * 0.06f;
}

float house(Vec p, Vec center, float s) {
    const std::vector<Vec> roof{{center.x, center.y - 0.46f * s},
                                {center.x + 0.48f * s, center.y - 0.02f * s},
                                {center.x - 0.48f * s, center.y - 0.02f * s}};
    float d = polygon(p, roof) - 0.04f * s;
    // The walls start at -0.06 * s while the roof, once grown, reaches down to 0.02 * s, so the
    // two overlap and no seam shows.
    d = unite(d, box(p, center + Vec{0, 0.2f * s}, {0.32f * s, 0.26f * s}, 0.04f * s));
    d = unite(d, box(p, center + Vec{0.24f * s, -0.3f * s}, {0.05f * s, 0.1f * s}));  // chimney
    // The doorway is cut last, because a part united after it could fill it again. It ends at 0.46
    // * s, level with the foot of the walls.
    return cut(d, box(p, center + Vec{0, 0.3f * s}, {0.08f * s, 0.16f * s}, 0.03f * s));
}

// A round badge: a rim, a face with a light from above, and a soft shadow below.
void badge(Canvas& c, Rgba face, Rgba rim) {
    const Vec m = middle(c);
    const float r = c.width() * 0.44f;
    // Painted back to front: shadow, rim, face, highlight. The face has 0.86 of the rim's radius,
    // so a band of 0.14 * r stays visible around it.
    c.fill([=](Vec p) { return circle(p, m + Vec{0, r * 0.06f}, r); }, hex(0x000000, 0.3f), c.all(), 8);
    c.fill([=](Vec p) { return circle(p, m, r); },
           linear(m - Vec{0, r}, m + Vec{0, r}, lighter(rim, 0.3f), scaled(rim, 0.8f)));
    c.fill([=](Vec p) { return circle(p, m, r * 0.86f); },
           linear(m - Vec{0, r}, m + Vec{0, r}, lighter(face, 0.25f), scaled(face, 0.85f)));
    // Negating a distance turns a disc inside out, so this keeps the part of the inner disc that
    // lies above a larger, lower one. That one's top is at 0.9 - 1.3 = -0.4 of r, which leaves a
    // crescent from -0.8 * r to -0.4 * r on the middle line.
    c.fill(
        [=](Vec p) {
            return meet(circle(p, m, r * 0.8f), -circle(p, m + Vec{0, r * 0.9f}, r * 1.3f));
        },
        hex(0xffffff, 0.18f));
}

// Rays from the middle: `count` wedges, each `width` radians, reaching `reach` pixels.
void burst(Canvas& c, int count, float width, float reach, Rgba color, float turn) {
    const Vec m = middle(c);
    for (int i = 0; i < count; ++i) {
        // The product with pi comes before the division, so this is not an integer division. With
        // 16 rays the step is about 0.39 radians; a `width` above the step would make neighbours
        // overlap.
        const float a = turn + 2 * pi * i / count;
        const std::vector<Vec> ray{m, polar(m, reach, a - width / 2), polar(m, reach, a + width / 2)};
        c.fill([&](Vec p) { return polygon(p, ray); },
               [=](Vec p) {
                   // The colour fades to nothing at `reach`, which hides the straight outer edge
                   // of each triangle. `reach` must be above zero, as it is the divisor.
                   const float t = std::clamp(length(p - m) / reach, 0.0f, 1.0f);
                   return with_alpha(color, color.a * (1 - t));
               },
               c.all());
    }
}

}  // namespace

void draw_play(Canvas& c) {
    glyph(c, [&](Vec p) { return triangle_play(p, middle(c), c.width() * 0.62f); });
}

void draw_pause(Canvas& c) {
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    glyph(c, [=](Vec p) {
        return unite(box(p, m - Vec{s * 0.17f, 0}, {s * 0.1f, s * 0.3f}, s * 0.04f),
                     box(p, m + Vec{s * 0.17f, 0}, {s * 0.1f, s * 0.3f}, s * 0.04f));
    });
}

void draw_home(Canvas& c) {
    glyph(c, [&](Vec p) { return house(p, middle(c) + Vec{0, c.width() * 0.04f}, c.width() * 0.82f); });
}

void draw_replay(Canvas& c) {
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    const float r = s * 0.3f, w = s * 0.065f;
    // an arc open at the top right, with the arrow head at its end pointing along the turn
    const float from = -pi / 2 + 0.55f, to = -pi / 2 + 2 * pi - 0.35f;
    const Vec end = polar(m, r, from);
    const Vec along = rotated({std::cos(from), std::sin(from)}, -pi / 2);  // backwards along the arc
    const Vec out{std::cos(from), std::sin(from)};
    // The base of the head straddles the start of the arc, 2.6 * w to either side, and the tip
    // points back into the gap. At 3.4 * w long it stays clear of the round cap at the other end;
    // lengthening it or narrowing the gap can make them touch.
    const std::vector<Vec> head{end + out * (w * 2.6f), end - out * (w * 2.6f), end + along * (w * 3.4f)};
    glyph(c, [=](Vec p) {
        const float arc = meet(ring(p, m, r, w), sector(p, m, from, to));
        // The sector cuts the ring off straight, so a disc of radius w rounds the end at `to`. The
        // end at `from` needs none, as the arrow head covers it.
        const float arc_ends = unite(circle(p, polar(m, r, to), w), arc);
        return unite(arc_ends, polygon(p, head) - s * 0.01f);
    });
}

void draw_settings(Canvas& c) {
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    glyph(c, [=](Vec p) {
        float d = circle(p, m, s * 0.3f);
        for (int i = 0; i < 8; ++i) {
            // Turning the sample point back by i eighths of a circle lets one box on the positive
            // x axis serve as each tooth. `q` is relative to the middle, which is why the box's
            // centre has no `m` in it.
            const Vec q = rotated(p - m, -2 * pi * i / 8);
            // A tooth runs from 0.23 * s to 0.43 * s, so its root is sunk in the disc of radius
            // 0.3 * s.
            d = unite(d, box(q, {s * 0.33f, 0}, {s * 0.1f, s * 0.075f}, s * 0.025f));
        }
        return cut(d, circle(p, m, s * 0.13f));
    });
}

void draw_close(Canvas& c) {
    const Vec m = middle(c);
    const float k = c.width() * 0.27f, w = c.width() * 0.07f;
    glyph(c, [=](Vec p) {
        return unite(segment(p, m - Vec{k, k}, m + Vec{k, k}, w),
                     segment(p, m + Vec{k, -k}, m + Vec{-k, k}, w));
    });
}

void draw_continue_video(Canvas& c) {
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    glyph(c, [=](Vec p) {
        // The three corners of the triangle average 0.08 of its size left of its centre, here
        // about 0.029 * s. The shift of 0.03 * s to the right brings that balance point back to
        // the middle of the ring.
        return unite(ring(p, m, s * 0.4f, s * 0.055f), triangle_play(p, m + Vec{s * 0.03f, 0}, s * 0.36f));
    });
}

void draw_vibrate(Canvas& c) {
    // a phone upright, with two short shake marks on either side
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    glyph(c, [=](Vec p) {
        // The screen is cut out slightly above the middle, leaving a border of 0.06 * s at the top
        // and 0.12 * s at the bottom.
        float d = cut(box(p, m, {s * 0.16f, s * 0.3f}, s * 0.05f),
                      box(p, m - Vec{0, s * 0.03f}, {s * 0.11f, s * 0.21f}));
        for (const float side : {-1.0f, 1.0f})
            for (const float k : {0.27f, 0.38f})
                d = unite(d, segment(p, m + Vec{side * s * k, -s * 0.12f}, m + Vec{side * s * k, s * 0.12f},
                                     s * 0.03f));
        return d;
    });
}

void draw_music(Canvas& c) {
    // two eighth notes joined by a beam, their heads tilted
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    const Vec left = m + Vec{-s * 0.2f, s * 0.25f}, right = m + Vec{s * 0.2f, s * 0.17f};
    const auto head = [=](Vec p, Vec at) {
        // The sample point is turned about the head's own centre, so the ellipse stays in place
        // and tilts the opposite way by 0.35 radians, about 20 degrees.
        return ellipse(rotated(p - at, 0.35f) + at, at, {s * 0.12f, s * 0.085f});
    };
    const float stem = s * 0.03f, top_left = -s * 0.28f, top_right = -s * 0.36f;
    glyph(c, [=](Vec p) {
        float d = unite(head(p, left), head(p, right));
        // Both stems stand 0.09 * s right of their head's centre, inside its half width of 0.12 *
        // s, so they join it. Each is 0.53 * s long (0.25 + 0.28 and 0.17 + 0.36), which keeps the
        // beam parallel to the line between the heads.
        const Vec left_top{left.x + s * 0.09f, m.y + top_left},
            right_top{right.x + s * 0.09f, m.y + top_right};
        d = unite(d, segment(p, {left_top.x, left.y}, left_top, stem));
        d = unite(d, segment(p, {right_top.x, right.y}, right_top, stem));
        // The beam is widened by `stem` at both ends to cover the full thickness of the stems, and
        // hangs 0.11 * s down from their tops.
        const std::vector<Vec> beam{left_top + Vec{-stem, 0}, right_top + Vec{stem, 0},
                                    right_top + Vec{stem, s * 0.11f}, left_top + Vec{-stem, s * 0.11f}};
        return unite(d, polygon(p, beam));
    });
}

void draw_sound(Canvas& c) {
    // a loudspeaker with two sound waves going out to the right
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    const Vec at = m - Vec{s * 0.16f, 0};
    const std::vector<Vec> cone{{at.x - s * 0.06f, at.y - s * 0.1f},
                                {at.x + s * 0.12f, at.y - s * 0.27f},
                                {at.x + s * 0.12f, at.y + s * 0.27f},
                                {at.x - s * 0.06f, at.y + s * 0.1f}};
    glyph(c, [=](Vec p) {
        // The box ends at -0.02 * s and the cone begins at -0.06 * s from `at`, so they merge into
        // one loudspeaker.
        float d = unite(box(p, at - Vec{s * 0.1f, 0}, {s * 0.08f, s * 0.1f}, s * 0.02f),
                        polygon(p, cone) - s * 0.015f);
        // Each wave is a ring trimmed to 0.8 radians above and below the horizontal. The trimming
        // sector starts at `at`, while the rings are centred 0.1 * s further right.
        for (const float r : {0.2f, 0.33f})
            d = unite(d, meet(ring(p, at + Vec{s * 0.1f, 0}, s * r, s * 0.035f), sector(p, at, -0.8f, 0.8f)));
        return d;
    });
}

void draw_volume(Canvas& c) {
    // a level meter: five bars rising from left to right
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    const float bottom = m.y + s * 0.3f, w = s * 0.055f;
    glyph(c, [=](Vec p) {
        // A huge distance means far outside, so the first bar replaces it in the union.
        float d = 1e9f;
        for (int i = 0; i < 5; ++i) {
            const float x = m.x + (static_cast<float>(i) - 2) * s * 0.16f;
            // Heights go from 0.12 * s to 0.6 * s. The tallest bar rises from `bottom`, 0.3 * s
            // below the middle, to 0.3 * s above it, so the meter is centred vertically.
            const float h = s * (0.12f + 0.12f * static_cast<float>(i));
            d = unite(d, box(p, {x, bottom - h / 2}, {w, h / 2}, s * 0.02f));
        }
        return d;
    });
}

void draw_button(Canvas& c) {
    // white with a little shading, so the widget's colour tints it; the corners are kept by slicing
    const Vec m = middle(c);
    // The radius and margins are fixed in pixels and do not scale with the canvas. Half of each
    // side has to stay well above 30 pixels, or no straight edge is left between the corners.
    const float w = c.width() / 2.0f, h = c.height() / 2.0f, r = 30;
    // The shadow's lower edge is at h - 1 and the face's at h - 6, so five pixels of it show
    // underneath and almost none at the sides.
    c.fill([=](Vec p) { return box(p, m + Vec{0, 3}, {w - 4, h - 4}, r); }, hex(0x000000, 0.3f), c.all(), 4);
    c.fill(
        [=](Vec p) {
            return box(p, m, {w - 4, h - 6}, r);
        },
        linear({0, 4}, {0, h * 2 - 8}, white, hex(0xd4d4d4)));
    // The absolute value of a distance is small near the outline on both sides, so taking 1 off
    // leaves a line two pixels wide. The radius shrinks with the inset of 2, which keeps the line
    // parallel to the face around the corners.
    c.fill([=](Vec p) { return std::fabs(box(p, m, {w - 6, h - 8}, r - 2)) - 1; }, hex(0xffffff, 0.8f));
}

namespace {

void switch_picture(Canvas& c, bool on) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const Vec m{w / 2, h / 2};
    // The track uses `r` both as half height and as corner radius, which makes its ends half
    // circles. The knob's radius is r - 6, so `r` must be above 6, meaning a canvas more than 15
    // pixels high.
    const float r = h * 0.4f;
    const Rgba track = on ? hex(0x43c45a) : hex(0x8e949c);
    c.fill([=](Vec p) { return box(p, m + Vec{0, 2}, {w / 2 - 6, r}, r); }, hex(0x000000, 0.3f), c.all(), 4);
    c.fill(
        [=](Vec p) {
            return box(p, m, {w / 2 - 6, r}, r);
        },
        linear({0, m.y - r}, {0, m.y + r}, scaled(track, 0.8f), lighter(track, 0.15f)));
    // The knob shares its centre with the rounded end of the track, so a border of 6 pixels shows
    // around that end. For 200 by 100, r is 40 and the knob sits at x = 154 when on and 46 when
    // off.
    const Vec knob{on ? w - 6 - r : 6 + r, m.y};
    c.fill([=](Vec p) { return circle(p, knob + Vec{0, 3}, r - 5); }, hex(0x000000, 0.35f), c.all(), 5);
    c.fill([=](Vec p) { return circle(p, knob, r - 6); },
           linear(knob - Vec{0, r}, knob + Vec{0, r}, white, hex(0xdcdcdc)));
    // a mark on the free side of the track: a bar when on, a ring when off
    const Vec mark{on ? 6 + r + 6 : w - 6 - r - 6, m.y};
    if (on)
        c.fill([=](Vec p) { return box(p, mark, {3, r * 0.45f}, 2); }, hex(0xffffff, 0.9f), c.all());
    else
        c.fill([=](Vec p) { return ring(p, mark, r * 0.35f, 3); }, hex(0xffffff, 0.8f), c.all());
}

}  // namespace

void draw_switch_off(Canvas& c) { switch_picture(c, false); }
void draw_switch_on(Canvas& c) { switch_picture(c, true); }

void draw_home_win(Canvas& c) {
    badge(c, hex(0x3fb55a), hex(0xf2c23c));
    const Vec m = middle(c);
    // The house is filled directly, without the dark edge `glyph` adds, and is small enough to
    // stay within the badge's face.
    c.fill([&](Vec p) { return house(p, m + Vec{0, c.width() * 0.03f}, c.width() * 0.5f); }, white);
}

// Same layout as the winning badge in colder colours; size and offset of the house have to change
// in both to keep the pair matching.
void draw_home_lose(Canvas& c) {
    badge(c, hex(0x5b6b82), hex(0xa9b3c2));
    const Vec m = middle(c);
    c.fill([&](Vec p) { return house(p, m + Vec{0, c.width() * 0.03f}, c.width() * 0.5f); }, white);
}

void draw_rotate_win(Canvas& c) {
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    // Back to front: rays, glow, laurel, star. The order matters, as each layer partly covers
    // those before it.
    burst(c, 16, 0.22f, s * 0.5f, hex(0xffd54a, 0.9f), 0);
    kit::glow(c, m, s * 0.36f, hex(0xfff2b0, 0.9f));
    // laurel branches curving up both sides
    for (int side : {-1, 1})
        for (int i = 0; i < 8; ++i) {
            // pi / 2 is straight down, so each branch starts 0.4 radians from the bottom and its
            // last leaf is at 0.4 + 7 * 0.27 = 2.29, leaving the top open. A `side` of 1 is the
            // left branch, since angles grow clockwise.
            const float a = pi / 2 + side * (0.4f + i * 0.27f);
            const Vec at = polar(m, s * 0.34f, a);
            const float tangent = a + side * (pi / 2 + 0.4f);
            // The terms add up to a + side * (pi / 2 - 0.1): the leaf follows the circle upwards
            // and leans 0.1 radians outward.
            kit::leaf(c, at, s * 0.13f, tangent - side * 0.5f, hex(0x4fa843));
        }
    const auto star = star_points(m, s * 0.24f, s * 0.1f, 5);
    // The three star fills share the growth of 0.012 * s; changing it in one would pull the
    // shadow, body and outline apart.
    c.fill([&](Vec p) { return polygon(p, star) - s * 0.012f; }, hex(0xb07a10, 0.5f), c.all(), 6);
    c.fill([&](Vec p) { return polygon(p, star) - s * 0.012f; },
           radial(m - Vec{s * 0.05f, s * 0.06f}, s * 0.26f, hex(0xfff6c0), hex(0xf0a820)));
    c.fill([&](Vec p) { return std::fabs(polygon(p, star) - s * 0.012f) - 1.5f; }, hex(0xc48410, 0.8f));
}

void draw_rotate_lose(Canvas& c) {
    const Vec m = middle(c);
    const float s = static_cast<float>(c.width());
    burst(c, 12, 0.18f, s * 0.5f, hex(0x9fb0c8, 0.6f), 0.13f);
    // a tile broken along a jagged crack into two halves that drift apart
    const float k = s * 0.26f;
    // Points run from top to bottom in a square from -1 to 1, scaled by `k` further down. The
    // first and last must keep y at -1 and 1 to meet the tile's edges.
    const std::vector<Vec> crack{{0.05f, -1}, {-0.12f, -0.55f}, {0.1f, -0.1f}, {-0.08f, 0.35f}, {0.06f, 1}};
    std::vector<Vec> left{{-1, -1}}, right;
    for (Vec v : crack) left.push_back(v);
    left.push_back({-1, 1});
    // The right half walks the same crack backwards, from bottom to top, then gets its two outer
    // corners. Sharing the points makes the broken edges match, and both outlines go round in the
    // same direction.
    for (auto it = crack.rbegin(); it != crack.rend(); ++it) right.push_back(*it);
    right.insert(right.begin(), Vec{1, 1});
    right.push_back({1, -1});
    struct Half {
        // Points at `left` or `right`, which must be complete before the loop and outlive it.
        const std::vector<Vec>* outline;
        Vec shift;
        float turn;
    };
    for (Half half :
         {Half{&left, {-s * 0.05f, s * 0.02f}, -0.12f}, Half{&right, {s * 0.05f, s * 0.05f}, 0.16f}}) {
        std::vector<Vec> piece;
        // The order is scale, turn about the tile's middle, then shift. Turning after the shift
        // would swing the halves along an arc instead of tilting them in place.
        for (Vec v : *half.outline) piece.push_back(m + half.shift + rotated(v * k, half.turn));
        c.fill([&](Vec p) { return polygon(p, piece) - 6; }, hex(0x000000, 0.35f), c.all(), 8);
        c.fill([&](Vec p) { return polygon(p, piece) - 6; },
               linear(m - Vec{k, k}, m + Vec{k, k}, hex(0xd9dee8), hex(0x8d97a8)));
        // Centred 2 pixels outside the points, this line covers 0.5 to 3.5 pixels and so stays
        // within the 6 pixels the body was grown by.
        c.fill([&](Vec p) { return std::fabs(polygon(p, piece) - 2) - 1.5f; }, hex(0xffffff, 0.5f));
    }
    // The seed fixes the layout of the shards. They take their numbers in a set order (x, y, size,
    // angle), so an added or moved draw changes the ones after it.
    Random rnd(71);
    for (int i = 0; i < 7; ++i) {
        const Vec at = m + Vec{rnd.range(-0.15f, 0.15f) * s, rnd.range(0.3f, 0.42f) * s};
        const float r = rnd.range(4, 9), a = rnd.range(0, pi);
        const std::vector<Vec> shard{at + rotated({r, 0}, a), at + rotated({-r * 0.6f, r * 0.8f}, a),
                                     at + rotated({-r * 0.4f, -r * 0.9f}, a)};
        // The corners lie at most `r` from `at` (0.6 and 0.8 give exactly 1), so these bounds hold
        // the whole shard at any angle.
        c.fill([&](Vec p) { return polygon(p, shard); }, hex(0xb4bccb), around(at, {r, r}));
    }
}

void draw_slider_track(Canvas& c) {
    const Vec m = middle(c);
    const float w = c.width() / 2.0f, h = c.height() / 2.0f;
    c.fill(
        [=](Vec p) {
            // A corner radius equal to the half height gives fully round ends, and the 1 pixel
            // margin keeps the edge off the canvas border.
            return box(p, m, {w - 1, h - 1}, h - 1);
        },
        linear({0, 0}, {0, h * 2}, hex(0xe6e6e6), white));
}

void draw_slider_handle(Canvas& c) {
    const Vec m = middle(c);
    const float r = c.width() * 0.4f;
    c.fill([=](Vec p) { return circle(p, m + Vec{0, 2}, r); }, hex(0x000000, 0.35f), c.all(), 5);
    c.fill([=](Vec p) { return circle(p, m, r); },
           linear(m - Vec{0, r}, m + Vec{0, r}, white, hex(0xd8d8d8)));
    c.fill([=](Vec p) { return ring(p, m, r * 0.45f, 1.5f); }, hex(0x9a9a9a, 0.8f));
}

void draw_water(Canvas& c) {
    // waves of whole periods across the picture, so it tiles without a seam as the plane scrolls
    const float n = static_cast<float>(c.width());
    struct Wave {
        // `kx` and `ky` count periods per canvas width and must be whole numbers: moving by `n`
        // then adds whole turns to the angle, so opposite edges meet. Both axes are divided by the
        // width, so the vertical seam closes on a square canvas.
        float kx, ky, phase;
    };
    const Wave waves[] = {{3, 1, 0.3f}, {-2, 3, 1.7f}, {1, -4, 4.1f}, {5, 2, 2.2f}};
    c.fill([](Vec) { return -1.0f; },
           [&](Vec p) {
               float v = 0, ripple = 0;
               for (const Wave& w : waves) {
                   const float a = 2 * pi * (w.kx * p.x + w.ky * p.y) / n + w.phase;
                   v += std::sin(a);
                   // Doubling the angle keeps the periods whole, so this finer shading tiles as
                   // well.
                   ripple += std::cos(a * 2 + 0.5f);
               }
               // bright threads where the waves cancel: the look of light through moving water
               const float caustic = std::pow(1 - std::min(std::fabs(v) / 4, 1.0f), 16.0f);
               // light greys: the level's water colour tints them
               const Rgba base = mix(hex(0xbdbdbd), hex(0xe0e0e0), 0.5f + ripple / 8);
               return mix(base, hex(0xffffff), std::clamp(caustic * 0.9f, 0.0f, 1.0f));
           });
}

void draw_tile(Canvas& c) {
    // a light bevelled square, tinted by the tile's material
    const Vec m = middle(c);
    const float h = c.width() / 2.0f;
    // The base reaches the canvas edges with no margin, and the lighter face is inset by 8 pixels,
    // which leaves the bevel. Both are sized from the width alone, so the canvas is expected to be
    // square.
    c.fill([=](Vec p) { return box(p, m, {h, h}, 6); }, hex(0xc8c8c8));
    c.fill(
        [=](Vec p) {
            return box(p, m, {h - 8, h - 8}, 4);
        },
        linear(m - Vec{h, h}, m + Vec{h, h}, white, hex(0xe4e4e4)));
}

}  // namespace pictures
