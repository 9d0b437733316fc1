/*
 * Maps points between world space, viewport and pixels for a camera, and builds the matrices a
 * renderer draws with. Everything starts from a scale-free pose of the camera's object and from
 * the pixel size of the target texture or screen view. The matrices also apply viewOffset and clip
 * limits, which the point mapping leaves out. Enabling a camera puts it in the RenderRegistry list
 * that main() searches.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/engine.h"
#include "platform/render/registry.h"

namespace zk {

Quat lookRotation(Vec3 forward, Vec3 up) {
    // A near-zero direction cannot be normalized, so it yields no rotation instead of NaNs.
    if (glm::dot(forward, forward) < 1e-12f) return identityQuat();
    Vec3 z = glm::normalize(forward);
    Vec3 x = glm::cross(up, z);
    // With `up` parallel to the view the cross product vanishes. Looking straight up, |z.y| is 1,
    // so kRight replaces kUp as the helper axis.
    if (glm::dot(x, x) < 1e-12f) x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kRight, z);
    x = glm::normalize(x);
    Vec3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);
    return glm::normalize(glm::quat_cast(m));
}

// A new field must be added to this list, or copies get its default. slot_ is left out, so a copy
// does not take over the source's slot; the target texture is shared.
Camera::Camera(const Camera& o)
    : ComponentT<Camera>(o), fieldOfView(o.fieldOfView), nearClip(o.nearClip), farClip(o.farClip),
      cullingMask(o.cullingMask), backgroundColor(o.backgroundColor), clearColor(o.clearColor),
      depth(o.depth), targetTexture(o.targetTexture), orthographic(o.orthographic),
      orthographicSize(o.orthographicSize), viewOffset(o.viewOffset) {}

Camera::~Camera() { RenderRegistry::remove(RenderRegistry::cameras(), this); }

void Camera::onEnable() { RenderRegistry::add(RenderRegistry::cameras(), this); }
void Camera::onDisable() { RenderRegistry::remove(RenderRegistry::cameras(), this); }

int Camera::pixelWidth() const {
    if (targetTexture) return targetTexture->width();
    // At least 1, so that aspect() does not divide by zero for an empty screen; without an engine
    // the view is 1 x 1.
    return Engine::hasCurrent() ? std::max(1, Engine::current().input().screenWidth()) : 1;
}

int Camera::pixelHeight() const {
    if (targetTexture) return targetTexture->height();
    return Engine::hasCurrent() ? std::max(1, Engine::current().input().viewHeight()) : 1;
}

int Camera::pixelOffsetY() const {
    if (targetTexture || !Engine::hasCurrent()) return 0;
    return Engine::current().input().viewInsetBottom();
}

float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

namespace {
// The camera's pose without scale: a scaled camera object must not stretch the view.
Mat4 poseOf(const Camera& c) {
    if (!c.object()) return Mat4(1);
    const GameObject& o = c.gameObject();
    return glm::translate(Mat4(1), o.position()) * glm::mat4_cast(glm::normalize(o.rotation()));
}
constexpr float kMinDepth = 1e-6f;
}  // namespace

Mat4 Camera::viewMatrix() const {
    Mat4 pose = poseOf(*this);
    if (viewOffset != Vec3(0)) pose = pose * glm::translate(Mat4(1), viewOffset);
    // The inverse pose puts a point 5 units ahead at z = 5; the flip makes it -5, as GL expects.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 Camera::projectionMatrix() const {
    float a = aspect();
    float n = std::max(nearClip, 1e-4f);
    // Keeps far beyond near, since equal planes would divide by zero in the projection.
    float f = std::max(farClip, n * 1.001f);
    if (orthographic) {
        float s = orthographicSize;
        return glm::ortho(-s * a, s * a, -s, s, n, f);
    }
    float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return glm::perspective(glm::radians(fov), a, n, f);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 local = Vec3(glm::inverse(poseOf(*this)) * Vec4(world, 1));
    float z = local.z;
    Vec2 ndc;
    if (orthographic) {
        ndc = Vec2(local.x / (orthographicSize * aspect()), local.y / orthographicSize);
    } else {
        float t = std::tan(glm::radians(fieldOfView) / 2);
        // Keeps the divisor away from zero but preserves its sign; the returned z stays unclamped.
        // With a 90 degree field of view and aspect 1, local (2, 0, 4) gives ndc x = 2 / 4 = 0.5,
        // so viewport x = 0.75. Behind the camera d is negative and mirrors x and y, so check z
        // first.
        float d = std::abs(z) < kMinDepth ? (z < 0 ? -kMinDepth : kMinDepth) : z;
        ndc = Vec2(local.x / (d * t * aspect()), local.y / (d * t));
    }
    return Vec3(ndc * 0.5f + 0.5f, z);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec3 v = worldToViewportPoint(world);
    return Vec3(v.x * pixelWidth(), v.y * pixelHeight() + pixelOffsetY(), v.z);
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Vec2 ndc(2 * s.x / pixelWidth() - 1, 2 * (s.y - pixelOffsetY()) / pixelHeight() - 1);
    float z = s.z;
    Vec3 local;
    if (orthographic) {
        local = Vec3(ndc.x * orthographicSize * aspect(), ndc.y * orthographicSize, z);
    } else {
        float t = std::tan(glm::radians(fieldOfView) / 2);
        // Undoes the perspective divide: ndc x 0.5 at depth 4, with t and aspect 1, returns to
        // local x 2. At depth 0 every pixel maps to the camera's position.
        local = Vec3(ndc.x * z * t * aspect(), ndc.y * z * t, z);
    }
    return Vec3(poseOf(*this) * Vec4(local, 1));
}

Camera* Camera::main() {
    if (!Engine::hasCurrent()) return nullptr;
    const Scene* scene = &Engine::current().scene();
    Camera* best = nullptr;
    for (Camera* c : RenderRegistry::cameras()) {
        if (c->targetTexture || !c->isActiveAndEnabled() || c->gameObject().scene() != scene) continue;
        // The strict comparison leaves equal depths to the camera met first in the registry.
        if (!best || c->depth < best->depth) best = c;
    }
    return best;
}

}  // namespace zk
