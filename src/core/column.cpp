#include "core/column.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "core/block.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "gadgets/end_tube.h"
#include "online/opponents.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/services/random.h"

namespace zk {

int Column::unlockedTemplates() const {
    const int n = level->number;
    return std::min(static_cast<int>(blockPrefabs.size()) - 1, n / 2);
}

void Column::setup() {
    for (auto& b : blocks)
        if (b) zk::destroy(b->object());
    blocks.clear();
    nut->Reset();
    // The first block is laid on the initial block's connector: it must stand at rest, even when
    // the last level was left mid-climb with the initial block still turned.
    initialBlock->nut->Reset();

    const int c = unlockedTemplates();
    float W = 0;
    for (int i = 0; i <= c; ++i)
        if (Block* b = blockPrefabs[i]->getComponent<Block>()) W += b->probability;

    // Never an empty column: it would never release the ball, and the level would never end.
    const int count = std::max(totalBlocks, 1);
    for (int i = 0; i < count; ++i) {
        if (period > 0 && i % period == 0 && i / period >= 2) AddBlock(*blopPrefab);
        const int idx = RndIndex(W);
        if (idx >= 0 && idx < static_cast<int>(blockPrefabs.size()))
            AddBlock(*blockPrefabs[idx]);
    }
    if (blocks.empty() || !blocks.back()) return;

    Block& last = *blocks.back();
    const Vec3 top = last.connector ? last.connector->position() : last.gameObject().position();
    endTube->gameObject().setPosition(top);
    ball->setSkin(level->getSkin());
    GameObject& rig = level->fcamera->gameObject();
    Vec3 p = rig.position();
    p.y = ballStartPosition->position().y + 2;
    rig.setPosition(p);
    ball->gameObject().setPosition(ballStartPosition->position());
    level->fcamera->upperLimit->setPosition(top - kUp * upperLimitOffset);
    initialBlock->Init();
    endTube->Init();
    startSequence(startGame());
}

int Column::RndIndex(float probabilityLength) {
    const float r = Random::global().range(0.0f, probabilityLength);
    const int c = unlockedTemplates();
    float sum = 0;
    for (int i = 0; i <= c; ++i) {
        if (Block* b = blockPrefabs[i]->getComponent<Block>()) sum += b->probability;
        if (r <= sum) return i;
    }
    return 0;
}

void Column::AddBlock(const GameObject& blockPrefab) {
    GameObject* anchor = nullptr;
    if (blocks.empty()) {
        anchor = initialBlock->connector.get();
    } else if (blocks.back()) {
        anchor = blocks.back()->connector.get();
    }
    GameObject& clone = instantiate(blockPrefab, nut->object());
    if (anchor) {
        clone.setPosition(anchor->position());
        clone.setRotation(anchor->rotation());
    }
    Block* block = clone.getComponent<Block>();
    if (!block) return;
    blocks.emplace_back(block);
    block->Init(*this);
}

Sequence Column::startGame() {
    co_await waitSeconds(startDelay);
    ball->body->setKinematic(false);
    ball->body->setVelocity(kUp * 7.0f);
    bamSound->play();
    level->gameStarted();
    if (opponents) opponents->gameStarted();
    co_await waitSeconds(0.5);
    initialBlock->nut->reference->rotateAround(kUp, 45.0f);
}

void Column::update() {
    Input& in = Engine::current().input();
    if (in.keyWentDown(Key::Q))
        rotate(-1);
    else if (in.keyWentDown(Key::W))
        rotate(1);
    checkVisibility();
}

void Column::rotate(float direction) {
    if (ball->body->isKinematic()) return;
    const int i = Random::global().range(0, static_cast<int>(whipSounds.size()));
    whipSounds[i]->play();
    nut->reference->rotateAround(kUp, direction * 45.0f);
}

bool Column::mappedEnds(Placement& p, Block& b, Vec3& foot, Vec3& top) {
    const GameObject& bo = b.gameObject();
    const GameObject* frame = bo.parent();
    if (!frame) return false;
    const GameObject* end = b.connector ? b.connector.get() : &bo;
    if (!(p.block == &b) || p.frame != frame || p.end != end) {
        p.block = &b;
        p.frame = frame;
        p.end = end;
        p.stamp = p.subtree = ~0ull;
    }
    // Nothing in the block moved since the last look: the placement holds. Otherwise it may
    // still hold (a hammer swinging in the block moves neither its foot nor its connector).
    const uint64_t subtree = bo.subtreePoseStamp();
    const uint64_t stamp = subtree == p.subtree ? p.stamp : end->poseStampBelow(frame);
    p.subtree = subtree;
    if (stamp != p.stamp) {
        // Something below the frame moved (or this is the first look): read exactly this time.
        p.stamp = stamp;
        p.mapped = end == &bo;
        for (const GameObject* o = end->parent(); o && !p.mapped; o = o->parent()) p.mapped = o == &bo;
        if (!p.mapped) return false;
        // Only from a frame of plain scale, so that mapping back loses next to nothing.
        const Mat4& m = frame->worldMatrix();
        if (!plainScale(m)) p.mapped = false;
        const Mat4 inv = glm::inverse(m);
        p.foot = Vec3(inv * Vec4(bo.position(), 1));
        p.top = Vec3(inv * Vec4(end->position(), 1));
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p.foot[k]) || !std::isfinite(p.top[k])) p.mapped = false;
        return false;
    }
    if (!p.mapped) return false;
    const Mat4& m = frame->worldMatrix();
    foot = Vec3(m * Vec4(p.foot, 1));
    top = Vec3(m * Vec4(p.top, 1));
    return true;
}

void Column::checkVisibility() {
    const FollowCamera& cam = *level->fcamera;
    const Vec3 C = cam.camara->gameObject().position();
    const float y = ball->gameObject().position().y;
    if (placementsHierarchy_ != GameObject::hierarchyStamp()) {
        for (Placement& p : *placements_) p.stamp = p.subtree = ~0ull;  // parents may have changed
        placementsHierarchy_ = GameObject::hierarchyStamp();
    }
    if (placements_->size() != blocks.size()) placements_->resize(blocks.size());
    // The mapped points differ from the exact world poses by rounding only: a block whose tests
    // are all decided by more than this margin is decided as the exact poses decide it, and any
    // other is tested on its exact poses.
    constexpr float kMargin = 0.01f;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block* b = blocks[i].get();
        if (!b) continue;
        Vec3 B, T;
        bool sure = mappedEnds((*placements_)[i], *b, B, T);
        sure = sure && std::abs(B.y - y) > kMargin && std::abs(T.y - y) > kMargin &&
               std::abs(glm::dot(B - C, cam.upperNormal)) > kMargin &&
               std::abs(glm::dot(T - C, cam.lowerNormal)) > kMargin;
        if (!sure) {
            B = b->gameObject().position();
            T = b->connector ? b->connector->position() : B;
        }
        const bool holdsBall = B.y < y && y < T.y;
        const bool inView = glm::dot(B - C, cam.upperNormal) > 0 && glm::dot(T - C, cam.lowerNormal) > 0;
        b->gameObject().setActive(holdsBall || inView);
    }
}

bool Column::challengeRun() const { return opponents && opponents->gameObject().activeSelf(); }

void Column::levelCompleted() {
    if (opponents) opponents->levelCompleted();
    initialBlock->nut->reference->rotateAround(kUp, -45.0f);
    level->levelCompleted();
}

}  // namespace zk
