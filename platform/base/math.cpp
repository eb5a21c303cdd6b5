#include "platform/base/math.h"

#include <algorithm>
#include <cmath>

namespace platform {

Quat quat_from_euler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    // applied right to left: z, then x, then y
    return qy * qx * qz;
}

float tidy_degrees(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    const float whole = std::round(a);
    if (std::fabs(a - whole) < 1e-4f) a = whole;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 euler_from_quat(const Quat& qin) {
    // R = Ry * Rx * Rz; glm indexes m[column][row]. R(1,2) = -sin(x), R(0,2) = sin(y)cos(x),
    // R(2,2) = cos(y)cos(x), R(1,0) = cos(x)sin(z), R(1,1) = cos(x)cos(z).
    const Quat q = glm::normalize(qin);
    const glm::mat3 m = glm::mat3_cast(q);
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x, y, z;
    if (std::fabs(sx) < 0.99999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // gimbal lock: x is ±90° and only y ∓ z is known; put it all in y
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(sx * m[1][0], m[0][0]);
        z = 0;
    }
    return {tidy_degrees(glm::degrees(x)), tidy_degrees(glm::degrees(y)), tidy_degrees(glm::degrees(z))};
}

}  // namespace platform
