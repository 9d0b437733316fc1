/*
 * Stacks jelly pads into a block and throws a ball that enters one straight up. Init adds more
 * pieces as the column grows and paints them from the level's zone. A throw switches the pad's
 * collider off, and fixedUpdate watches the remembered ball to switch it on again.
 */
#include "gadgets/blop.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "core/column.h"
#include "core/level.h"
#include "core/perfect.h"
#include "core/vibrations.h"
#include "core/zone.h"
#include "gadgets/sign.h"
#include "platform/scene/scene.h"
#include "platform/services/random.h"

namespace zk {

// Integer division: with period 5, 12 blocks give 2 pieces, fewer than 5 give none, and 25 or more
// give 5.
int BlopBlock::piecesFor(int n, int period) { return std::min(n / std::max(period, 1), 5); }

void BlopBlock::Init(Column& col) {
    Block::Init(col);
    Random& rnd = Random::global();
    // Two draws kept for the sake of the generator's sequence; their values are not used.
    (void)rnd.range(-2, 2);
    (void)rnd.range(minrnd, maxrnd + 1);

    const int n = static_cast<int>(col.blocks.size());
    const int k = piecesFor(n, col.period);
    Zone* zone = col.level->getZone();
    for (int i = 0; i < k; ++i) {
        GameObject& piece = instantiate(*quilletPrefab, &gameObject());
        piece.setLocalPosition(kUp * (height * static_cast<float>(i)));
        if (Quillet* q = piece.getComponent<Quillet>(); q && zone && !zone->octagons.empty()) {
            const size_t m = zone->octagons.size();
            for (size_t j = 0; j < q->octagons.size(); ++j)
                q->octagons[j]->setMaterial(zone->octagons[(j + static_cast<size_t>(n)) % m]);
        }
    }
    // The connector tops the stack: with 3 pieces at 0, 2 and 4 it sits at 6.
    if (connector) connector->setLocalPosition(kUp * (height * static_cast<float>(k)));
}

float Blop::throwSpeed(float vy) const {
    const float u = std::max(vy, initialSpeed);
    // A rise of h needs v² = 2gh, so H adds its own term: u 7, factor 1, H 0.5 and gravity -9.81
    // give sqrt(49 + 9.81), about 7.67. A falling ball has a negative vy and so counts as
    // initialSpeed.
    return std::sqrt((u * factor) * (u * factor) - 2.0f * H * gravityY());
}

float Blop::pitchFor(float vy) const {
    const float u = std::max(vy, initialSpeed);
    return u * pitchFactor / initialSpeed;
}

void Blop::onTriggerEnter(Collider& other) {
    Ball* b = other.gameObject().getComponent<Ball>();
    if (!b) return;
    ball.reset(b);
    const float vy = b->body->velocity().y;
    const float s = throwSpeed(vy);
    sound->pitch = pitchFor(vy);
    sound->play();
    Vibrations::peek();
    b->body->setVelocity(kUp * s);
    animator->setBool("fadeout", true);
    // Stays off until the ball is minDown below the pad, so one pass gives one throw.
    boxCollider->setEnabled(false);
    b->Invisible();
    if (consumible && !consumible->consumed) {
        if (reward) reward->setActive(false);
        b->column->level->reward(1);
        consumible->consumed = true;
    }
}

void Blop::fixedUpdate() {
    if (!ball) return;
    if (ball->gameObject().position().y < gameObject().position().y - minDown) {
        animator->setBool("fadeout", false);
        boxCollider->setEnabled(true);
    }
}

void Blop::onDisable() {
    // A pad disabled before the ball fell would otherwise come back unable to catch it.
    boxCollider->setEnabled(true);
}

}  // namespace zk
