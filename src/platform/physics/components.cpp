// The component side of physics: fields and commands that forward to the world's records.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/loop/engine.h"
#include "platform/physics/world_impl.h"
#include "platform/services/log.h"

namespace zk {

using namespace physics_detail;

namespace {
// A floor under the mass keeps the divisions in addForce finite: mass 0, a negative mass or NaN
// all count as 1e-4, so an impulse of 1 on a massless body changes its speed by 10000 rather than
// infinity.
float effectiveMass(float m) { return m > 1e-4f ? m : 1e-4f; }

// Non-finite values would poison the solver for every body they touch: refuse them.
bool finite(const Vec3& v, const char* what) {
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return true;
    logLine(std::string("physics: ignored a non-finite ") + what);
    return false;
}

// Null means that the caller skips registration and the component's record stays null. The static
// flag limits the log to one line per run, however many components are enabled without a world.
PhysicsWorld* worldForRegistration() {
    PhysicsWorld* w = PhysicsWorld::current();
    if (!w) {
        static bool warned = false;
        if (!warned) {
            warned = true;
            logLine("physics: no PhysicsWorld in the engine; bodies and colliders stay inert");
        }
    }
    return w;
}
}  // namespace

PhysicsWorld* PhysicsWorld::current() {
    // Asked first so that Engine::current() is not called while no engine is current.
    if (!Engine::hasCurrent()) return nullptr;
    return Engine::current().subsystem<PhysicsWorld>();
}

// ---- Rigidbody --------------------------------------------------------------------------------

Rigidbody::Rigidbody(const Rigidbody&) = default;

Rigidbody::~Rigidbody() {
    // The record points back at this component, so it has to go before the component does.
    if (BodyRec* b = *rec_) b->world->removeBody(b);
}

void Rigidbody::onEnable() {
    // A record means the body is already registered; a second one would leave the first without an
    // owner.
    if (*rec_) return;
    if (PhysicsWorld* w = worldForRegistration()) w->impl_->addBody(this);
}

void Rigidbody::onDisable() {
    if (BodyRec* b = *rec_) b->world->removeBody(b);
}

void Rigidbody::setKinematic(bool kinematic) {
    if (BodyRec* b = *rec_) {
        b->world->setKinematic(this, kinematic);
    } else {
        // Going from dynamic to kinematic clears the held velocities, so velocity() reads zero
        // afterwards. Passing true to a body that is already kinematic keeps what was set on it.
        if (kinematic && !kinematic_) heldVelocity_ = heldAngularVelocity_ = Vec3(0);
        kinematic_ = kinematic;
    }
}

Vec3 Rigidbody::velocity() const {
    BodyRec* b = *rec_;
    // Bullet owns the velocity only while the body is dynamic there. Otherwise, with no record, a
    // kinematic body or one not yet dynamic, the held value answers. setVelocity tests the same
    // condition, so a value written is read back from the same place.
    if (kinematic_ || !b || !b->dynamicInBullet) return heldVelocity_;
    return zk3(b->rb->getLinearVelocity());
}

void Rigidbody::setVelocity(const Vec3& v) {
    if (!finite(v, "velocity")) return;
    BodyRec* b = *rec_;
    if (kinematic_ || !b || !b->dynamicInBullet) {
        heldVelocity_ = v;
        return;
    }
    b->rb->setLinearVelocity(bt(v));
    // Bullet does not move a sleeping body, so a new velocity would have no effect until something
    // else woke it.
    b->rb->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    BodyRec* b = *rec_;
    if (kinematic_ || !b || !b->dynamicInBullet) return heldAngularVelocity_;
    return zk3(b->rb->getAngularVelocity());
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (!finite(w, "angular velocity")) return;
    BodyRec* b = *rec_;
    if (kinematic_ || !b || !b->dynamicInBullet) {
        heldAngularVelocity_ = w;
        return;
    }
    b->rb->setAngularVelocity(bt(w));
    b->rb->activate(true);
}

// Force and Acceleration add up in Bullet until the next step, while Impulse and VelocityChange
// alter the velocity at once. With mass 2 and f = 6, Acceleration applies a force of 12, Impulse
// adds 3 to the velocity and VelocityChange adds 6. Kinematic bodies ignore all four.
void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    if (kinematic_ || !finite(f, "force")) return;
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            const Vec3 force = mode == ForceMode::Force ? f : f * effectiveMass(mass);
            BodyRec* b = *rec_;
            // With no record there is nowhere to keep a force, so it is dropped; the two velocity
            // modes still work then, through the held velocity.
            if (!b) return;
            if (b->dynamicInBullet) {
                b->rb->applyCentralForce(bt(force));
                b->rb->activate(true);
            } else {
                // A registered body that Bullet does not treat as dynamic yet collects its forces
                // in the record.
                b->pendingForce += force;
            }
            return;
        }
        case ForceMode::Impulse: setVelocity(velocity() + f / effectiveMass(mass)); return;
        case ForceMode::VelocityChange: setVelocity(velocity() + f); return;
    }
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    if (kinematic_ || !finite(t, "torque")) return;
    BodyRec* b = *rec_;
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            if (!b) return;
            Vec3 torque = t;
            if (mode == ForceMode::Acceleration && b->dynamicInBullet) {
                // Scale by the inertia about the torque's direction.
                const btVector3 inv = b->rb->getInvInertiaDiagLocal();
                const float i = inv.length2() > 0 ? 1.0f / std::max({inv.x(), inv.y(), inv.z()}) : 1.0f;
                torque = t * i;
            }
            if (b->dynamicInBullet) {
                b->rb->applyTorque(bt(torque));
                b->rb->activate(true);
            } else {
                b->pendingTorque += torque;
            }
            return;
        }
        case ForceMode::Impulse:
            if (b && b->dynamicInBullet) {
                b->rb->applyTorqueImpulse(bt(t));
                b->rb->activate(true);
            }
            return;
        // Goes through the getter and setter, so it also works on the held value of a body that is
        // not in the world.
        case ForceMode::VelocityChange: setAngularVelocity(angularVelocity() + t); return;
    }
}

void Rigidbody::setCenterOfMass(const Vec3& local) {
    if (!finite(local, "centre of mass")) return;
    comSet_ = true;
    com_ = local;
    // Only marks the body: the new centre is not applied to Bullet here, and configureJoint puts
    // off building hinges on a body with this mark.
    if (BodyRec* b = *rec_) b->structureDirty = true;
}

void Rigidbody::resetCenterOfMass() {
    comSet_ = false;
    if (BodyRec* b = *rec_) b->structureDirty = true;
}

Vec3 Rigidbody::centerOfMass() const {
    // An explicit centre wins, even before registration; next comes the one held by the record,
    // and a body with neither reports its origin.
    if (comSet_) return com_;
    if (BodyRec* b = *rec_) return b->comLocal;
    return Vec3(0);
}

Vec3 Rigidbody::worldCenterOfMass() const { return gameObject().transformPoint(centerOfMass()); }

void Rigidbody::wakeUp() {
    if (BodyRec* b = *rec_) b->rb->activate(true);
}

// ---- Colliders --------------------------------------------------------------------------------

Collider::Collider(const Collider& o)
    : Component(o),
      isTrigger(o.isTrigger),
      center(o.center),
      friction(o.friction),
      bounciness(o.bounciness) {}

Collider::~Collider() {
    if (ColliderRec* c = *rec_) c->world->removeCollider(c);
}

bool Collider::inWorld() const {
    const ColliderRec* c = *rec_;
    // A disabled collider keeps its record parked, so having a record is not enough to be in the
    // world.
    return c && !c->parked;
}

// There are three ways in: a live record needs nothing, a record parked in the current world is
// taken back as it is, and a missing record or one from another world leads to a new registration.
void Collider::onEnable() {
    if (ColliderRec* c = *rec_) {
        if (!c->parked) return;
        PhysicsWorld* w = PhysicsWorld::current();
        if (w && w->impl_.get() == c->world) {
            c->world->unparkCollider(c);
            return;
        }
        c->world->removeCollider(c);  // kept for another world: start afresh
    }
    if (PhysicsWorld* w = worldForRegistration()) w->impl_->addCollider(this);
}

void Collider::onDisable() {
    // Parking keeps the record for the next onEnable; only the destructor or a change of world
    // removes it.
    if (ColliderRec* c = *rec_) c->world->parkCollider(c);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (ColliderRec* c = *rec_) {
        // The record's body is the quick answer. A collider with no record, or whose record has no
        // body, goes on to the search below, which climbs from its own object and takes the
        // nearest active and enabled Rigidbody.
        if (c->body) return c->body->comp;
    }
    for (GameObject* o = object(); o; o = o->parent()) {
        for (auto& comp : o->components()) {
            if (auto* r = cachedCast<Rigidbody>(comp.get())) {
                if (r->isActiveAndEnabled()) return r;
            }
        }
    }
    return nullptr;
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.size = size;
    return s;
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.radius = radius;
    return s;
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::ConvexMesh;
    // Points at the component's own vector rather than a copy, so the shape must not be used after
    // the collider is gone.
    s.points = &points;
    return s;
}

// ---- Joints -----------------------------------------------------------------------------------

HingeJoint::HingeJoint(const HingeJoint&) = default;

HingeJoint::~HingeJoint() {
    if (JointRec* j = *rec_) j->world->removeJoint(j);
}

void HingeJoint::onEnable() {
    if (*rec_) return;
    if (PhysicsWorld* w = worldForRegistration()) w->impl_->addJoint(this, true);
}

void HingeJoint::onDisable() {
    if (JointRec* j = *rec_) j->world->removeJoint(j);
}

void HingeJoint::refresh() {
    // Passing true lets a hinge be rebuilt and its motor and limits applied now instead of at the
    // next configuration pass.
    if (JointRec* j = *rec_) j->world->configureJoint(j, true);
}

float HingeJoint::angle() const {
    JointRec* j = *rec_;
    return j ? j->world->hingeAngle(j) : 0.0f;
}

float HingeJoint::velocity() const {
    JointRec* j = *rec_;
    return j ? j->world->hingeRate(j) : 0.0f;
}

SpringJoint::SpringJoint(const SpringJoint&) = default;

SpringJoint::~SpringJoint() {
    if (JointRec* j = *rec_) j->world->removeJoint(j);
}

void SpringJoint::onEnable() {
    if (*rec_) return;
    if (PhysicsWorld* w = worldForRegistration()) w->impl_->addJoint(this, false);
}

void SpringJoint::onDisable() {
    if (JointRec* j = *rec_) j->world->removeJoint(j);
}

// ---- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_((installBulletMemory(), std::make_unique<WorldImpl>(this))) {}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(Vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(bt(g));
    // Bullet's world setter also writes the new gravity into its bodies, so those that opted out
    // are set back to zero afterwards; the loop has to follow that call.
    for (auto& b : impl_->bodies)
        if (!b->useGravity) b->rb->setGravity(btVector3(0, 0, 0));
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        logLine("physics: setLayerCollision ignores layers out of range");
        return;
    }
    // The masks are kept symmetric: for layers 3 and 5, bit 5 of masks[3] and bit 3 of masks[5]
    // change together. When a equals b both references name the same word and the same bit is
    // written twice.
    uint32_t& ma = impl_->masks[a];
    uint32_t& mb = impl_->masks[b];
    const uint32_t oldA = ma, oldB = mb;
    if (collide) {
        ma |= 1u << b;
        mb |= 1u << a;
    } else {
        ma &= ~(1u << b);
        mb &= ~(1u << a);
    }
    // Setting a pair to the state it already has leaves the filter clean and costs no refiltering.
    if (ma != oldA || mb != oldB) impl_->filterDirty = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    // One side is enough to read because setLayerCollision writes both.
    return (impl_->masks[a] >> b) & 1u;
}

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::touchingPairCount() const { return impl_->touching.size(); }

}  // namespace zk
