/*
 * Pushes a ball inside the trigger upward and shows the draught with recycled rings. Entering
 * fills the gap below the ball with rings; staying applies the force and emits another once the
 * newest is ringDistance away. A ring chases its ball, fades close to it, then moves itself from
 * the fan's rings back to the pool.
 */
#include "gadgets/fan.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "platform/scene/scene.h"

namespace zk {

void Fan::awake() {
    if (built_) return;
    built_ = true;
    // The pool is filled here, once: play never clones a ring (an empty pool skips a ring instead).
    pool.reserve(static_cast<size_t>(std::max(poolSize, 0)));
    rings.reserve(pool.capacity());
    for (int i = 0; i < poolSize; ++i) {
        GameObject& g = instantiate(*ringPrefab, &gameObject());
        Ring* r = g.getComponent<Ring>();
        if (!r) continue;
        g.setActive(false);
        pool.emplace_back(r);
    }
}

// With K 2 and speed 10, a ball rising at 4 gets 12 and one falling at 5 gets 30; at speed or
// above it gets 0, never a downward push.
float Fan::forceFor(float vy) const { return K * std::max(speed - vy, 0.0f); }

Ring* Fan::Emmit(Ball& ball) {
    if (!sound->isPlaying()) sound->play();
    if (pool.empty()) return nullptr;
    Ring* r = pool.front().get();
    pool.erase(pool.begin());
    r->Init(*this, ball);
    rings.emplace_back(r);
    return r;
}

void Fan::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball) return;
    ball->randomizeW();
    sound->play();
    const Vec3 at = gameObject().position();
    const float h = ball->gameObject().position().y - at.y;
    if (h <= 0) return;
    // A ball 1.1 above the fan with ringDistance 0.2 gets 5 rings, at heights 0 to 0.8.
    const int n = static_cast<int>(std::floor(h / ringDistance));
    for (int i = 0; i < n; ++i) {
        Ring* r = Emmit(*ball);
        if (r) r->gameObject().setPosition(at + kUp * (ringDistance * static_cast<float>(i)));
    }
}

void Fan::onTriggerStay(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball) return;
    const Vec3 at = gameObject().position();
    const float dist = glm::length(ball->gameObject().position() - at);
    const float vy = ball->body->velocity().y;
    // A ball falling beyond minUP drops freely; a nearer one, or one not falling, gets the force.
    if (!(dist < minUP || vy >= 0)) return;
    ball->body->addForce(kUp * forceFor(vy), Rigidbody::ForceMode::Force);
    if (!rings.empty() && glm::length(rings.back()->gameObject().position() - at) < ringDistance) return;
    Emmit(*ball);
}

void Ring::awake() {
    // Its own material, made now so a fade never copies one during play.
    _renrerer->material();
}

void Ring::Init(Fan& owner, Ball& target) {
    fan.reset(&owner);
    ball.reset(&target);
    gameObject().setActive(true);
    gameObject().setLocalPosition(Vec3(0));
    gameObject().setLocalRotation(Quat(1, 0, 0, 0));
    Material& m = _renrerer->material();
    m.color.w = initialAlpha;
}

void Ring::fixedUpdate() {
    gameObject().setLocalRotation(Quat(1, 0, 0, 0));
    if (!ball || !fan) return;
    const float h = ball->gameObject().position().y - gameObject().position().y;
    const float vy = ball->body->velocity().y;
    if (h > 0.5f) {
        body->setVelocity(kUp * std::max(vy + speed, 0.0f));
    } else if (h > 0.01f) {
        // With the defaults, h * K is 5 at h = 0.5, equal to speed, so the ring starts slowing
        // without a jump.
        body->setVelocity(kUp * std::max(vy + h * K, 0.0f));
        Material& m = _renrerer->material();
        m.color.w = std::min(h, m.color.w);
    } else {
        gameObject().setActive(false);
        Fan& f = *fan;
        f.pool.emplace_back(this);
        // Rings don't finish in emission order: onTriggerEnter emits the highest one last, yet it
        // starts nearest the ball.
        auto it = std::find_if(f.rings.begin(), f.rings.end(), [this](const Ref<Ring>& r) { return r.get() == this; });
        if (it != f.rings.end()) f.rings.erase(it);
    }
}

}  // namespace zk
