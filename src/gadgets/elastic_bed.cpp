#include "gadgets/elastic_bed.h"

#include <algorithm>

#include "core/ball.h"
#include "platform/services/random.h"

namespace zk {

void ElasticBed::start() { initialRotation = gameObject().localRotation(); }

void ElasticBed::fixedUpdate() {
    // Up and down on its springs, never tilted.
    GameObject& g = body->gameObject();
    if (g.localRotation() != initialRotation) g.setLocalRotation(initialRotation);
}

void ElasticBed::onCollisionStay(const Collision& c) {
    if (body->velocity().y <= 0) return;  // pressed down, or at rest: it throws only springing back
    Ball* ball = c.gameObject ? c.gameObject->getComponent<Ball>() : nullptr;
    if (!ball) return;
    if (ball->gameObject().position().y <= body->gameObject().position().y) return;
    ball->body->setVelocity(kUp * speed);
}

void ElasticBed::onCollisionExit(const Collision& c) {
    Ball* ball = c.gameObject ? c.gameObject->getComponent<Ball>() : nullptr;
    if (!ball || ball->body->velocity().y <= 0) return;
    if (!sounds.empty()) {
        const int i = Random::global().range(0, static_cast<int>(sounds.size()));
        sounds[static_cast<size_t>(i)]->play();
    }
    ball->randomizeW();
}

void BedCoil::lateUpdate() {
    GameObject& self = gameObject();
    GameObject* p = self.parent();
    if (!bed || !p) return;
    // Heights in the parent's frame: the coil stands on its base and reaches the bed.
    const float foot = self.localPosition().y;
    const float reach = p->inverseTransformPoint(bed->position()).y - top;
    const float s = std::max(reach - foot, 0.05f * length) / length;
    const Vec3 scale = self.localScale();
    if (scale.y != s) self.setLocalScale(Vec3(scale.x, s, scale.z));
}

}  // namespace zk
