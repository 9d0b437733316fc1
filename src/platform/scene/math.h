#pragma once
// Vector types and the few rotation helpers the game needs. y is up; angles given in degrees.
#define GLM_FORCE_XYZW_ONLY
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace zk {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat identityQuat() { return Quat(1, 0, 0, 0); }

// Euler angles in degrees, applied about z, then x, then y (the usual game-engine order).
inline Quat eulerDegrees(Vec3 e) {
    Vec3 r = glm::radians(e);
    Quat qx = glm::angleAxis(r.x, kRight);
    Quat qy = glm::angleAxis(r.y, kUp);
    Quat qz = glm::angleAxis(r.z, kForward);
    return qy * qx * qz;
}

inline Quat angleAxisDegrees(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

// Heading (rotation about world y) of a rotation, in degrees, from its forward direction.
inline float headingDegrees(const Quat& q) {
    Vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}

// Every axis of the matrix scaled by a plain factor (a tenth to ten): points mapped into its
// frame and back lose next to nothing, so a place taken in that frame can be kept.
inline bool plainScale(const Mat4& m) {
    for (int k = 0; k < 3; ++k) {
        const float len = glm::length(Vec3(m[k]));
        if (!(len > 0.1f && len < 10.f)) return false;
    }
    return true;
}

// An angle in degrees brought into (-180, 180].
inline float wrapDegrees(float d) {
    d = std::remainder(d, 360.0f);
    return d <= -180.0f ? d + 360.0f : d;
}

}  // namespace zk
