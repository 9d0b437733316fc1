#include "gadgets/teleport.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "platform/loop/time.h"
#include "platform/scene/scene.h"

namespace zk {

// ---- Teleport ---------------------------------------------------------------------------------

void Teleport::awake() {
    if (turbine_ || !turbinePrefab) return;
    // A root of its own at the template's pose: the flight leaves the block behind.
    GameObject& t = instantiate(*turbinePrefab, nullptr);
    Turbine* turbine = t.getComponent<Turbine>();
    if (!turbine) return;
    turbine_.reset(turbine);
    if (turbine->explosionPrefab) {
        GameObject& e = instantiate(*turbine->explosionPrefab, nullptr);
        turbine->setExplosion(e.getComponent<TurbineExplosion>());
        // Joined once to the world here, so the first blast costs nothing later.
        e.setActive(true);
        e.setActive(false);
    }
    t.setActive(true);
    t.setActive(false);
}

void Teleport::onDestroy() {
    Turbine* t = turbine_.get();
    if (!t) return;
    // A flight cut short by a new level still gives the camera its follow back.
    t->Stop();
    t->setExplosion(nullptr);
    zk::destroy(&t->gameObject());
}

void Teleport::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball) return;
    Turbine* t = turbine_.get();
    if (!t || t->isFlying()) return;
    ball->zeroeW();
    GameObject& obj = t->gameObject();
    obj.setLocalPosition(turbinePrefab->localPosition());
    obj.setLocalRotation(turbinePrefab->localRotation());
    obj.setActive(true);
    t->teleport.reset(this);
    t->catchBall(*ball);
    _collider->setEnabled(false);
    model->setActive(false);
}

void Teleport::OnBallReleased() {
    // Also reached while the pad's block is being torn down.
    if (_collider) _collider->setEnabled(true);
    if (model) model->setActive(true);
}

Turbine* Teleport::flying() const {
    Turbine* t = turbine_.get();
    return t && t->isFlying() ? t : nullptr;
}

// ---- Turbine ----------------------------------------------------------------------------------

void Turbine::setExplosion(TurbineExplosion* e) {
    if (explosion_ && explosion_.get() != e) zk::destroy(&explosion_->gameObject());
    explosion_.reset(e);
}

void Turbine::catchBall(Ball& b) {
    fireSystem->play();
    sound->play();
    ball.reset(&b);
    flying_ = true;
    launchedAt_ = Time::time();
    b.body->setVelocity(-kUp);
    release_ = startSequence(release());
    speedItUp = true;
    b.Invisible();
    camera_.reset(b.column && b.column->level ? b.column->level->fcamera.get() : nullptr);
    if (camera_) {
        cameraK = camera_->K;
        camera_->K = sCameraK;
    }
}

Sequence Turbine::release() {
    co_await waitSeconds(delayB);
    release_ = 0;
    if (teleport && !teleport->consumed && ball && ball->column && ball->column->level) {
        teleport->consumed = true;
        ball->column->level->perfect("TO THE MOON", 25);
    }
    Stop();
}

void Turbine::update() {
    if (!ball) return;
    gameObject().setPosition(ball->gameObject().position());
    body->setVelocity(ball->body->velocity());
    // The ball goes back to its own layer whenever it stops rising; the flight keeps it off.
    ball->Invisible();
}

void Turbine::fixedUpdate() {
    if (speedItUp && ball) ball->body->addForce(kUp * K);
    if (ball && ball->body->isKinematic()) Stop();
}

void Turbine::onCollisionEnter(const Collision&) {
    if (!flying_) return;
    if (explosion_) explosion_->show(gameObject().position());
    Stop();
}

void Turbine::Stop() {
    if (!flying_) return;
    flying_ = false;
    if (release_) stopSequence(release_);
    release_ = 0;
    if (camera_) camera_->K = cameraK;
    camera_.reset();
    speedItUp = false;
    ball.reset();
    fireSystem->stop();
    gameObject().setLocalPosition(Vec3(0));
    sound->stop();
    if (teleport) teleport->OnBallReleased();
    // Back to its pad, which keeps it for the next flight.
    gameObject().setActive(false);
}

// ---- TurbineExplosion ---------------------------------------------------------------------------

void TurbineExplosion::show(Vec3 at) {
    GameObject& self = gameObject();
    self.setPosition(at);
    self.setActive(true);
    // A blast still on starts again from here.
    shownAt_ = Time::time();
    particles->play();
    sound->play();
}

void TurbineExplosion::update() {
    if (Time::time() - shownAt_ >= lifetime) gameObject().setActive(false);
}

}  // namespace zk
