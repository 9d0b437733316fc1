/*
 * Eases the rig's height toward the ball each physics step and works out, once, the view-plane
 * normals that the column's visibility test reads. Moving the rig leaves those normals valid,
 * since they depend only on the camera's direction and field of view.
 */
#include "core/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "core/column.h"
#include "core/level.h"
#include "ui/level_gui.h"
#include "platform/ui/ui.h"

namespace zk {

void FollowCamera::computeViewPlanes() {
    if (planesComputed_) return;
    planesComputed_ = true;
    const float h = camara->fieldOfView * 3.14159265f / 180.0f * 0.5f;
    const float s = std::sin(h), c = std::cos(h);
    const GameObject& cam = camara->gameObject();
    const Vec3 F = cam.forward();
    const Vec3 U = cam.up();
    // Each normal is perpendicular to its edge of the view and points inward, so a positive dot
    // product means inside that edge.
    upperNormal = s * F - c * U;
    lowerNormal = s * F + c * U;
}

void FollowCamera::fixedUpdate() {
    GameObject& rig = gameObject();
    Vec3 p = rig.position();
    const float y = p.y;
    const float b = ball->gameObject().position().y;
    const float top = upperLimit->position().y;
    const float bottom = lowerLimit->position().y;
    const float target = std::min(b, top);
    // With y 0, ball 10, top 4 and K 0.1, the target is 4 and the rig moves to 0.4.
    const float next = std::max(bottom, std::min(y + (target - y) * K, top));
    if (next != y) {
        p.y = next;
        rig.setPosition(p);
    }
}

void FollowCamera::repositionRewards() {
    LevelGUI* gui = ball->column->level->levelGUI.get();
    const Vec3 camPos = camara->gameObject().position();
    const float d = glm::length(rewardPosition->position() - camPos);
    Vec2 screen(0);
    if (auto* rt = gui->arrowsGUI->gameObject().getComponent<RectTransform>())
        screen = rt->screenCenter();
    else
        screen = Vec2(gui->arrowsGUI->gameObject().position());
    rewardPosition->setPosition(camara->screenToWorldPoint(Vec3(screen, d)));
}

}  // namespace zk
