/*
 * Holds the ball to its vertical rail and turns the column's nuts. Each physics step the ball
 * cancels sideways drift, stretches its model by vertical speed and spins its mesh, while a nut
 * turns towards the heading of its reference object. Body, model, mesh and reference must be wired
 * before the first step.
 */
#include "core/ball.h"

#include <algorithm>

#include "platform/loop/time.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/services/random.h"

namespace zk {

// A negative defaultLayer means not looked up yet. Callers run this first, so they also work
// before start().
void Ball::lookUpLayers() {
    if (defaultLayer >= 0) return;
    defaultLayer = Layers::fromName("Ball");
    invisibleLayer = Layers::fromName("Invisible");
}

void Ball::start() { lookUpLayers(); }

void Ball::fixedUpdate() {
    lookUpLayers();
    GameObject& self = gameObject();
    // Only the rail's vertical axis is free. Writing an unchanged pose would look like a
    // teleport to the physics layer, so write only when something drifted.
    const Vec3 lp = self.localPosition();
    if (lp.x != 0 || lp.z != 0) self.setLocalPosition(Vec3(0, lp.y, 0));
    const Quat lr = self.localRotation();
    if (lr != identityQuat()) self.setLocalRotation(identityQuat());

    const float v = body->velocity().y;
    const float c = std::clamp(v, minSpeed, maxSpeed);
    // Linear: a speed halfway between the limits gives a scale halfway between minscale and
    // maxScale. The two speeds must differ, or this divides by zero.
    const float s = minscale + (c - minSpeed) / (maxSpeed - minSpeed) * (maxScale - minscale);
    model->setLocalScale(Vec3(1 / s, s, 1 / s));

    // Ends the effect of Invisible() once the ball stops rising.
    if (v <= 0 && defaultLayer >= 0) self.setLayer(defaultLayer);
    if (w != Vec3(0)) mesh->rotateLocal(w);
}

// A null prefab just removes the current skin.
void Ball::setSkin(const GameObject* skinPrefab) {
    lookUpLayers();
    if (skin) zk::destroy(skin.get());
    skin.reset();
    if (!skinPrefab) return;
    GameObject& clone = instantiate(*skinPrefab, mesh.get());
    clone.setLocalPosition(Vec3(0));
    if (!clone.activeSelf()) clone.setActive(true);
    skin.reset(&clone);
    Extensions::setLayer(&clone, defaultLayer, true);
}

void Ball::Invisible() {
    lookUpLayers();
    gameObject().setLayer(invisibleLayer);
}

void Ball::randomizeW() {
    Random& r = Random::global();
    w.x = r.range(-3.0f, 3.0f);
    w.y = r.range(-3.0f, 3.0f);
    w.z = r.range(-3.0f, 3.0f);
}

void Nut::start() {
    body->setCenterOfMass(Vec3(0));
}

void Nut::Reset() {
    gameObject().setLocalRotation(identityQuat());
    reference->setLocalRotation(identityQuat());
}

void Nut::fixedUpdate() {
    GameObject& self = gameObject();
    const Vec3 target = reference->forward();
    // The length is the sine of the angle between the headings: 30 degrees off gives 0.5, so the
    // next step turns at half of W, in radians per second.
    const Vec3 e = glm::cross(self.forward(), target);
    const float dt = Time::deltaTime();
    self.rotateLocal(angularVelocity * dt * 57.29578f);
    // Keep only the heading: the hub never tilts.
    const float heading = headingDegrees(self.rotation());
    self.setRotation(angleAxisDegrees(heading, kUp));
    if (self.localPosition() != Vec3(0)) self.setLocalPosition(Vec3(0));
    angularVelocity = W * e;
}

}  // namespace zk
