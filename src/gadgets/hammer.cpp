#include "gadgets/hammer.h"

#include "core/ball.h"
#include "core/vibrations.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/scene/scene.h"
#include "platform/services/random.h"

namespace zk {
namespace {
// The arm hangs down from its hinge at rest: a quarter turn about its own x axis.
Quat restPose() { return eulerDegrees(Vec3(90, 0, 0)); }
}  // namespace

void Hammer::awake() { restPosition_ = gameObject().localPosition(); }

void Hammer::start() {
    ball.reset(Engine::current().scene().findObjectOfType<Ball>());
    // The anchor stays where the scene put it, however the column turns afterwards.
    hinge->autoConfigureConnectedAnchor = false;
    // Registered with the world by now: switched off it is only parked, and a swing takes it back
    // without making anything.
    _collider->setEnabled(false);
}

void Hammer::update() {
    if (!ball) return;
    if (glm::length(ball->gameObject().position() - gameObject().position()) <= distance) Hit();
}

void Hammer::Hit() {
    const float now = Time::time();
    if (now - startHit < coldDown) return;
    startHit = now;
    hinge->useMotor = true;
    _collider->setEnabled(true);
    startSequence(release());
}

Sequence Hammer::release() {
    co_await waitSeconds(kSwing);
    _collider->setEnabled(false);
    hinge->useMotor = false;
}

void Hammer::onCollisionEnter(const Collision& c) {
    if (!c.gameObject) return;
    Ball* b = c.gameObject->getComponent<Ball>();
    if (!b) return;
    if (Time::time() - startHit > timeAction) return;
    sound->pitch = Random::global().range(0.8f, 1.2f);
    sound->play();
    particles->play();
    Vibrations::peek();
    _collider->setEnabled(false);
    const Vec3 boost = kUp * speed;
    const Vec3 v = b->body->velocity();
    if (glm::dot(v, kUp) <= 0 || speed > glm::length(v)) b->body->setVelocity(boost);
    b->randomizeW();
}

void Hammer::onDisable() {
    // Culling switches blocks off and on all the time: the hammer comes back hanging still.
    _collider->setEnabled(false);
    hinge->useMotor = false;
    GameObject& self = gameObject();
    self.setLocalRotation(restPose());
    self.setLocalPosition(restPosition_);
    if (Rigidbody* body = self.getComponent<Rigidbody>()) {
        body->setVelocity(Vec3(0));
        body->setAngularVelocity(Vec3(0));
    }
}

}  // namespace zk
