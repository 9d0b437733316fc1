/*
 * Reacts to the ball touching a sign, a stopper or a wall by setting its velocity directly. A sign
 * that fires on a visible ball switches its arrow and trigger off, and stays spent until restore
 * runs: on enabling, when the ball has dropped far enough below, or through the block's Poper.
 */
#include "gadgets/sign.h"

#include <cmath>

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/juice.h"
#include "core/level.h"
#include "core/perfect.h"
#include "gadgets/poper.h"
#include "platform/scene/layers.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace zk {

float gravityY() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? w->gravity().y : -9.81f;
}

void Sign::awake() { invisibleLayer = Layers::fromName("Invisible"); }

void Sign::restore() {
    // Also reached from onEnable while a sign is added to a live object, before it is wired.
    if (arrow) arrow->setActive(true);
    if (bcollider) bcollider->setEnabled(true);
}

void Sign::update() {
    // Shown and on: nothing to re-arm, so the poses are not read (most signs above the ball).
    if (arrow && arrow->activeSelf() && bcollider && bcollider->enabled()) return;
    if (!block || !block->column) return;
    const float yb = block->column->ball->gameObject().position().y;
    const float ys = gameObject().position().y;
    // A sign at height 10 with minDown 1 re-arms once the ball is below 9.
    if (yb < ys - minDown) restore();
}

void Sign::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball) return;
    const float ys = gameObject().position().y;
    const float yb = ball->gameObject().position().y;
    const float h = ys + height - yb;
    // A ball already above the target height leaves the sign unspent, and the square root below
    // never gets a negative value.
    if (h < 0) return;

    // A ball on the invisible layer is still boosted but does not use the sign up. The armed test
    // must precede switching the collider off, or nothing would be counted.
    if (ball->gameObject().layer() != invisibleLayer) {
        if (armed()) countSpent();
        arrow->setActive(false);
        bcollider->setEnabled(false);
    }
    sound->pitch = Random::global().range(minPitch, maxPitch);
    sound->play();
    particles->play();

    // Launch speed that just reaches h against gravity: h = 2 at -9.81 gives about 6.26.
    const float v = std::sqrt(-2.0f * gravityY() * h);
    const Vec3 U = gameObject().up();
    const Vec3 b = v * U;
    const Vec3 c = ball->body->velocity();
    // Replaces the velocity rather than adding to it, and lets a faster ball already moving the
    // sign's way keep its speed.
    if (glm::dot(c, U) <= 0 || v > glm::length(c)) ball->body->setVelocity(b);
    if (consumible) consumible->consume();
    if (perfecter && isLast) perfecter->consumeLast();
    if (U.y < 0 && repoper && block)
        if (Poper* p = block->gameObject().getComponent<Poper>()) p->restore();
}

void Sign::countSpent() {
    Level* level = block && block->column ? block->column->level.get() : nullptr;
    if (level) ++level->spent;
}

void Stoper::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball) return;
    ball->body->setVelocity(Vec3(0));
    sound->pitch = Random::global().range(minpitch, maxpitch);
    sound->play();
    particles->play();
    if (ball->column && ball->column->level && ball->column->level->juice) ball->column->level->juice->kick();
}

void WallDown::onCollisionEnter(const Collision& c) {
    if (!c.gameObject) return;
    Ball* ball = c.gameObject->getComponent<Ball>();
    if (!ball) return;
    logLine("PASOOOOOOOOOOOOOOOOO");
    // Scales every component, so direction is kept for a positive K.
    ball->body->setVelocity(K * ball->body->velocity());
}

}  // namespace zk
