/*
 * Checks the outlines that fill_polygon returns for partly filled images. They lie in a unit
 * square with y pointing up, so the area of the outline equals the amount filled. Each case
 * compares that area and then tests one point that must be filled and one that must not, since the
 * area alone cannot tell the side or direction of the fill.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/imgui/widget_painter.h"

namespace {

using platform::Image;
using platform::Vec2;
using M = Image::FillMethod;

// Shoelace formula: the cross products of neighbouring corners sum to twice the area. The modulo
// joins the last corner to the first, the absolute value makes the winding irrelevant, and an
// empty outline gives 0.
float area(const std::vector<Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 &u = p[i], &v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::abs(a) / 2;
}

// Inside a fan around its first point: inside one of its triangles.
bool covers(const std::vector<Vec2>& p, Vec2 q) {
    // The sign tells on which side of the line a-b the point c lies.
    auto cross = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    // Written as i + 1 < size so that an empty outline does not wrap the unsigned size; fewer than
    // three corners cover nothing.
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const float d1 = cross(p[0], p[i], q), d2 = cross(p[i], p[i + 1], q), d3 = cross(p[i + 1], p[0], q);
        // Equal signs on all three sides mean inside, for either winding. Zero is accepted too, so
        // a point on an edge counts as covered.
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
}

TEST(FillPolygon, ShowsTheAmountFromTheOriginInTheDirectionAsked) {
    struct Case {
        M method;
        int origin;
        bool clockwise;
        float amount;
        float area;
        Vec2 in, out;
    };
    // Horizontal from origin 1 starts at the right: an amount of 0.25 fills x from 0.75 to 1, so
    // 0.9 is in and 0.5 is out. The full fill leaves no point of the square uncovered, which is
    // why its outside point is (2, 2).
    const Case cases[] = {
        {M::horizontal, 0, true, 0.5f, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {M::horizontal, 1, true, 0.25f, 0.25f, {0.9f, 0.5f}, {0.5f, 0.5f}},
        {M::vertical, 0, true, 0.5f, 0.5f, {0.5f, 0.25f}, {0.5f, 0.75f}},
        {M::vertical, 1, true, 0.5f, 0.5f, {0.5f, 0.75f}, {0.5f, 0.25f}},
        // from the bottom, clockwise: the lower-left quarter first
        {M::radial_360, 0, true, 0.25f, 0.25f, {0.25f, 0.2f}, {0.75f, 0.2f}},
        {M::radial_360, 0, false, 0.25f, 0.25f, {0.75f, 0.2f}, {0.25f, 0.2f}},
        {M::radial_360, 2, true, 0.5f, 0.5f, {0.8f, 0.5f}, {0.2f, 0.5f}},  // from the top: the right half
        {M::radial_360, 0, true, 0.75f, 0.75f, {0.8f, 0.8f}, {0.8f, 0.2f}},
        {M::radial_360, 0, true, 1, 1, {0.9f, 0.1f}, {2, 2}},
        // the bottom edge's centre, clockwise: from the left, over the top
        {M::radial_180, 0, true, 0.5f, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
        {M::radial_180, 0, false, 0.5f, 0.5f, {0.8f, 0.5f}, {0.2f, 0.5f}},
        // the lower-left corner, clockwise: from the top edge towards the right
        {M::radial_90, 0, true, 0.5f, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},
        // the upper-right corner, counter-clockwise: starting along the top edge, sweeping down
        {M::radial_90, 2, false, 0.5f, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},
        {M::radial_90, 2, true, 0.5f, 0.5f, {0.8f, 0.2f}, {0.2f, 0.8f}},
    };
    for (const auto& c : cases) {
        const auto p = platform::fill_polygon(c.method, c.origin, c.clockwise, c.amount);
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin
                                        << (c.clockwise ? " cw " : " ccw ") << c.amount);
        EXPECT_NEAR(area(p), c.area, 1e-4f);
        EXPECT_TRUE(covers(p, c.in));
        EXPECT_FALSE(covers(p, c.out));
        // A corner outside the unit square would draw beyond the image's rectangle.
        for (Vec2 q : p) {
            EXPECT_GE(q.x, 0);
            EXPECT_LE(q.x, 1);
            EXPECT_GE(q.y, 0);
            EXPECT_LE(q.y, 1);
        }
    }
}

TEST(FillPolygon, NothingShowsAtZeroAndAmountsAreClamped) {
    // No amount gives no corners at all, not a flat outline.
    EXPECT_TRUE(platform::fill_polygon(M::radial_360, 0, true, 0).empty());
    EXPECT_TRUE(platform::fill_polygon(M::horizontal, 0, true, -1).empty());
    // An amount of 7 counts as 1, the whole square.
    EXPECT_NEAR(area(platform::fill_polygon(M::radial_180, 3, true, 7)), 1, 1e-4f);
}

}  // namespace
