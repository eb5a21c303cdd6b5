#pragma once
// Vectors and rotations shared by the whole engine (glm underneath). y is up, z forward, x right.
// Euler angles are in degrees and compose as rotation about z, then x, then y.
#define GLM_FORCE_XYZW_ONLY
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// Where a text sits inside its rectangle (interface widgets and the immediate-mode interface alike).
enum class TextAnchor {
    upper_left,
    upper_center,
    upper_right,
    middle_left,
    middle_center,
    middle_right,
    lower_left,
    lower_center,
    lower_right,
};

inline Quat quat_identity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees (about z first, then x, then y).
Quat quat_from_euler(const Vec3& degrees);
// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 euler_from_quat(const Quat& q);
// Rounds away float noise so that angles read back as the whole degrees that were set
// (359.99998 -> 0). Within 1e-4 degrees of a whole number, the whole number is returned.
float tidy_degrees(float degrees);

}  // namespace platform
