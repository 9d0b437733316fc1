#include "ui/edge_marker.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/juice.h"
#include "core/level.h"
#include "gadgets/sign.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace zk {

void EdgeMarker::collect() {
    const Column& column = *level->column;
    const Ref<Block> first = column.blocks.empty() ? Ref<Block>() : column.blocks.front();
    const Ref<Block> last = column.blocks.empty() ? Ref<Block>() : column.blocks.back();
    if (first == *builtFirst_ && last == *builtLast_ && column.blocks.size() == builtCount_) return;
    *builtFirst_ = first;
    *builtLast_ = last;
    builtCount_ = column.blocks.size();
    signs_->clear();
    for (const auto& b : column.blocks) {
        if (!b) continue;
        scratch_.clear();
        b->gameObject().getComponentsInChildren<Sign>(scratch_, true);
        for (Sign* s : scratch_) signs_->emplace_back(s);
    }
}

float EdgeMarker::offFront(const Sign& s) const {
    const Camera& cam = *level->fcamera->camara;
    const Vec3 axis = level->column->gameObject().position();
    Vec3 d = s.arrow->position() - axis, c = cam.gameObject().position() - axis;
    d.y = c.y = 0;
    if (glm::dot(d, d) < 1e-6f || glm::dot(c, c) < 1e-6f) return 0;
    return std::acos(std::clamp(glm::dot(glm::normalize(c), glm::normalize(d)), -1.f, 1.f)) * 57.29578f;
}

Sign* EdgeMarker::lowest(bool inSight) {
    collect();
    const float yb = level->column->ball->gameObject().position().y;
    Sign* best = nullptr;
    float bestY = 0;
    for (const auto& ref : *signs_) {
        Sign* s = ref.get();
        if (!s || !s->arrow || !s->bcollider) continue;
        // Armed: its arrow shows and its trigger listens. Only upward signs carry the climb.
        if (!s->arrow->activeSelf() || !s->bcollider->enabled()) continue;
        // Height first: it leaves out nearly every sign of the column, before the dearer tests.
        const float y = s->arrow->position().y;
        if (y <= yb + 0.3f || y > yb + reach) continue;
        if (best && y >= bestY) continue;
        if (s->gameObject().up().y < 0.5f) continue;
        if ((offFront(*s) < hiddenAngle) != inSight) continue;
        best = s;
        bestY = y;
    }
    return best;
}

bool EdgeMarker::servedInSight(float yHidden) {
    // A sign in sight that the ball meets first, or at about the hidden one's height, serves as
    // well: no need to turn. The one boosting the ball right now counts.
    const float yb = level->column->ball->gameObject().position().y;
    for (const auto& ref : *signs_) {
        const Sign* s = ref.get();
        if (!s || !s->arrow || !s->bcollider || !s->arrow->activeSelf() || !s->bcollider->enabled()) continue;
        const float y = s->arrow->position().y;
        if (y <= yb - 0.5f || y > yHidden + lead) continue;
        if (s->gameObject().up().y >= 0.5f && offFront(*s) < hiddenAngle) return true;
    }
    return false;
}

Sign* EdgeMarker::nextSign() {
    Sign* seen = lowest(true);
    Sign* hidden = lowest(false);
    if (!seen) return hidden;
    if (!hidden) return seen;
    return hidden->arrow->position().y < seen->arrow->position().y ? hidden : seen;
}

void EdgeMarker::lateUpdate() {
    clock_ += Time::unscaledDeltaTime();
    const Ball& ball = *level->column->ball;
    Sign* hidden = ball.body->isKinematic() ? nullptr : lowest(false);
    if (hidden && servedInSight(hidden->arrow->position().y)) hidden = nullptr;
    if (!hidden) {
        show(0, 0);
        return;
    }
    const Camera& cam = *level->fcamera->camara;
    Vec3 d = hidden->arrow->position() - level->column->gameObject().position();
    d.y = 0;
    const float h = std::clamp(cam.worldToViewportPoint(hidden->arrow->position()).y, bottom, top);
    show(glm::dot(d, cam.gameObject().right()) >= 0 ? 1 : -1, h);
}

void EdgeMarker::show(int side, float height) {
    side_ = side;
    const bool calm = level->juice && level->juice->reduceMotion;
    const float pulse = calm ? 1.0f : 1.0f + 0.12f * std::sin(clock_ * 7.0f);
    for (int k : {-1, 1}) {
        GameObject* g = (k < 0 ? left : right).get();
        if (!g) continue;
        const bool on = side == k;
        if (g->activeSelf() != on) g->setActive(on);
        if (!on) continue;
        if (auto* rt = g->getComponent<RectTransform>()) {
            if (rt->anchorMin.y != height || rt->anchorMax.y != height) {
                rt->anchorMin.y = height;
                rt->anchorMax.y = height;
            }
        }
        const Vec3 sc(pulse, pulse, 1);
        if (g->localScale() != sc) g->setLocalScale(sc);
    }
}

void EdgeMarker::onDisable() {
    side_ = 0;
    if (left) left->setActive(false);
    if (right) right->setActive(false);
}

}  // namespace zk
