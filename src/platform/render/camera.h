#pragma once
// Camera: looks along its object's forward (+z of its local frame), up is its local +y and its
// local +x is the right of the screen. Screen coordinates are pixels with y counted from the
// bottom edge, like the pointer. The mapping works without any GPU (headless runs use it): the
// screen is the camera's target texture, or else the game's view of the window (the Input screen
// without its bottom strip, see Input::viewInsetBottom).
#include <cstdint>
#include <memory>

#include "platform/render/overlay.h"
#include "platform/render/render_texture.h"
#include "platform/scene/component.h"

namespace zk {

// The rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);

class Camera : public ComponentT<Camera> {
public:
    Camera() = default;
    Camera(const Camera& o);
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 200;
    uint32_t cullingMask = ~0u;  // bit n draws render layer n
    Color backgroundColor{0, 0, 0, 1};
    bool clearColor = true;  // false: keep the colour of cameras drawn before, clear depth only
    int depth = 0;           // draw order among cameras with the same target, ascending
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    // Moves the picture only, in the camera's own frame (a shake or a kick): viewMatrix() draws
    // from the offset pose, while the screen mapping below and anything reading the object's
    // pose keep to the camera's true place.
    Vec3 viewOffset{0};

    // Pixels of the view, y from the bottom; z = distance in front of the camera along its view
    // direction (negative behind it).
    Vec3 worldToScreenPoint(Vec3 world) const;
    // Inverse: (x, y) in pixels and z the depth along the view direction.
    Vec3 screenToWorldPoint(Vec3 screenAndDepth) const;
    // Viewport coordinates: (0,0) bottom-left, (1,1) top-right, z as above.
    Vec3 worldToViewportPoint(Vec3 world) const;

    int pixelWidth() const;
    int pixelHeight() const;
    // Window pixels below the view's bottom edge (0 for a target texture).
    int pixelOffsetY() const;
    float aspect() const;
    // Right-handed GL matrices; the view is mirrored on z so that local +z looks into the screen.
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    // Does this camera draw objects on `layer`?
    bool seesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

    // The screen camera drawn first among the enabled ones of the current engine's scene (lowest
    // depth: the one that paints the world), or null.
    static Camera* main();

    void onEnable() override;
    void onDisable() override;

private:
    RuntimeOnly<size_t> slot_{};
    friend struct RenderRegistry;
};

}  // namespace zk
