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
    spans_->clear();
    for (const auto& b : column.blocks) {
        if (!b) continue;
        scratch_.clear();
        b->gameObject().getComponentsInChildren<Sign>(scratch_, true);
        BlockSpan span;
        span.begin = signs_->size();
        for (Sign* s : scratch_) {
            SignEntry e;
            e.sign = s;
            e.block = b;
            signs_->push_back(e);
        }
        span.end = signs_->size();
        if (span.end > span.begin) spans_->push_back(span);
    }
    hierarchySeen_ = ~0ull;
}

void EdgeMarker::checkHierarchy() {
    if (hierarchySeen_ == GameObject::hierarchyStamp()) return;
    // Parents may have changed: ask again.
    for (SignEntry& x : *signs_) x.stamp = ~0ull;
    for (BlockSpan& x : *spans_) x.subtree = ~0ull;
    hierarchySeen_ = GameObject::hierarchyStamp();
}

bool EdgeMarker::retake(SignEntry& e, const GameObject& bo, const GameObject& arrow) {
    const uint64_t stamp = arrow.poseStampBelow(&bo);
    if (stamp == e.stamp) return false;
    e.stamp = stamp;
    e.inside = false;
    for (const GameObject* o = arrow.parent(); o; o = o->parent())
        if (o == &bo) e.inside = true;
    if (!e.inside) return true;
    // Taken only from a block of plain scale, so that mapping it back loses next to nothing.
    if (!plainScale(bo.worldMatrix())) e.inside = false;
    if (!e.inside) return true;
    e.inBlock = bo.inverseTransformPoint(arrow.position());
    if (!std::isfinite(e.inBlock.x) || !std::isfinite(e.inBlock.y) || !std::isfinite(e.inBlock.z)) e.inside = false;
    return true;
}

bool EdgeMarker::spanOut(BlockSpan& span, float lo, float hi) {
    Block* b = (*signs_)[span.begin].block.get();
    if (!b) return false;
    const GameObject& bo = b->gameObject();
    checkHierarchy();
    if (bo.subtreePoseStamp() != span.subtree) {
        // Something in the block moved: every sign's place again (armed or not: a sign re-arms
        // without moving), then the box round them.
        span.subtree = bo.subtreePoseStamp();
        span.boxed = true;
        span.lo = Vec3(INFINITY);
        span.hi = Vec3(-INFINITY);
        for (size_t i = span.begin; i < span.end && span.boxed; ++i) {
            SignEntry& e = (*signs_)[i];
            const Sign* s = e.sign.get();
            if (!s) continue;  // gone for good: never counted again
            const GameObject* arrow = s->arrow.get();
            if (!arrow) {
                span.boxed = false;
                break;
            }
            retake(e, bo, *arrow);
            span.boxed = e.inside;
            span.lo = glm::min(span.lo, e.inBlock);
            span.hi = glm::max(span.hi, e.inBlock);
        }
        return false;  // this time, sign by sign
    }
    if (!span.boxed) return false;
    // The box's height range through the block's matrix, with twice the signs' own margin: a
    // sign it rules out lies below lo or above hi by its exact reading too.
    constexpr float kMargin = 0.02f;
    const Mat4& m = bo.worldMatrix();
    const Vec3 row(m[0][1], m[1][1], m[2][1]);
    const Vec3 mid = 0.5f * (span.lo + span.hi), half = 0.5f * (span.hi - span.lo);
    const float y = glm::dot(row, mid) + m[3][1];
    const float reachOf = glm::dot(glm::abs(row), half);
    return y + reachOf < lo - kMargin || y - reachOf > hi + kMargin;
}

bool EdgeMarker::mayBeWithin(SignEntry& e, float lo, float hi) {
    Block* b = e.block.get();
    GameObject* arrow = e.sign->arrow.get();
    if (!b || !arrow) return true;
    const GameObject& bo = b->gameObject();
    checkHierarchy();
    if (retake(e, bo, *arrow)) return true;
    if (!e.inside) return true;
    // The height through the block's matrix differs from the arrow's own by rounding only: a
    // margin far above that keeps every sign near the bounds for the exact test.
    constexpr float kMargin = 0.01f;
    if (rowOf_ != &bo) {
        const Mat4& m = bo.worldMatrix();
        heightRow_ = Vec4(m[0][1], m[1][1], m[2][1], m[3][1]);
        rowOf_ = &bo;
    }
    const float y = glm::dot(heightRow_, Vec4(e.inBlock, 1));
    return y > lo - kMargin && y <= hi + kMargin;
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
    rowOf_ = nullptr;  // blocks may have moved since the last call
    Sign* best = nullptr;
    float bestY = 0;
    for (BlockSpan& span : *spans_) {
        // Most blocks lie wholly above or below the reach: their signs are not looked at.
        if (spanOut(span, yb + 0.3f, yb + reach)) continue;
        for (size_t i = span.begin; i < span.end; ++i) {
            SignEntry& e = (*signs_)[i];
            Sign* s = e.sign.get();
            if (!s || !s->arrow || !s->bcollider) continue;
            // Armed: its arrow shows and its trigger listens. Only upward signs carry the climb.
            if (!s->arrow->activeSelf() || !s->bcollider->enabled()) continue;
            // Height first: it leaves out nearly every sign of the block, before the dearer tests.
            if (!mayBeWithin(e, yb + 0.3f, yb + reach)) continue;
            const float y = s->arrow->position().y;
            if (y <= yb + 0.3f || y > yb + reach) continue;
            if (best && y >= bestY) continue;
            if (s->gameObject().up().y < 0.5f) continue;
            if ((offFront(*s) < hiddenAngle) != inSight) continue;
            best = s;
            bestY = y;
        }
    }
    return best;
}

bool EdgeMarker::servedInSight(float yHidden) {
    // A sign in sight that the ball meets first, or at about the hidden one's height, serves as
    // well: no need to turn. The one boosting the ball right now counts.
    const float yb = level->column->ball->gameObject().position().y;
    const float lo = yb - 0.5f, hi = yHidden + lead;
    rowOf_ = nullptr;
    for (BlockSpan& span : *spans_) {
        if (spanOut(span, lo, hi)) continue;
        for (size_t i = span.begin; i < span.end; ++i) {
            SignEntry& e = (*signs_)[i];
            const Sign* s = e.sign.get();
            if (!s || !s->arrow || !s->bcollider || !s->arrow->activeSelf() || !s->bcollider->enabled()) continue;
            if (!mayBeWithin(e, lo, hi)) continue;
            const float y = s->arrow->position().y;
            if (y <= lo || y > hi) continue;
            if (s->gameObject().up().y >= 0.5f && offFront(*s) < hiddenAngle) return true;
        }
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
