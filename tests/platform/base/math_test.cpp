#include "platform/base/math.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Euler, RoundTripsIntoTheZeroTo360Range) {
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{0, -90, 0}, {0, 270, 0}},
        {{30, 45, 60}, {30, 45, 60}},     {{-30, 10, -20}, {330, 10, 340}},
        {{0, 360, 0}, {0, 0, 0}},         {{10, 720 + 15, 5}, {10, 15, 5}},
        {{80, 200, 300}, {80, 200, 300}}, {{280, 100, 190}, {280, 100, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
        expect_near(euler_from_quat(quat_from_euler(c.in)), c.out);
    }
}

TEST(Euler, ComposesZThenXThenY) {
    // z by 90 takes x-axis to y-axis; then x by 90 takes y to z; then y by 90 takes z to x
    const Quat q = quat_from_euler({90, 90, 90});
    expect_near(q * Vec3(1, 0, 0), Vec3(1, 0, 0));
    // y alone: forward (z) turns to the right (x) for +90
    expect_near(quat_from_euler({0, 90, 0}) * Vec3(0, 0, 1), Vec3(1, 0, 0));
    // -90 about y: +z travel becomes -x; +x becomes +z
    expect_near(quat_from_euler({0, -90, 0}) * Vec3(1, 0, 0), Vec3(0, 0, 1));
}

TEST(Euler, GimbalLockStillGivesTheSameRotation) {
    const Quat q = quat_from_euler({90, 30, 40});
    const Quat back = quat_from_euler(euler_from_quat(q));
    const Vec3 v(0.3f, -0.5f, 0.8f);
    expect_near(q * v, back * v);
}

}  // namespace
}  // namespace platform
