// Hinge joints (Bullet constraints with motor and limits) and spring joints (forces applied
// before each step).
#include <algorithm>
#include <cmath>

#include "platform/physics/world_impl.h"
#include "platform/services/log.h"

namespace zk::physics_detail {

namespace {

// Our angles and motor velocities turn the body about its axis by the right-hand rule, which is
// also Bullet's hinge convention for frames built as in buildHinge; kept in one place.
constexpr float kHingeSign = 1.0f;

Vec3 pointVelocity(const BodyRec* b, const Vec3& p) {
    // A missing body, or one outside the world, counts as standing still, which is what a spring
    // tied to a fixed world point needs.
    if (!b || !b->inWorld) return Vec3(0);
    const btRigidBody* rb = b->rb.get();
    // Bullet wants the offset from the centre of mass in world axes, and adds the spin's share
    // (angular velocity cross offset) to the linear velocity.
    return zk3(rb->getVelocityInLocalPoint(bt(p) - rb->getCenterOfMassPosition()));
}

}  // namespace

// Looks only at the joint's own object and not at its parents, unlike Collider::attachedRigidbody.
// A Rigidbody without a record in this world is passed over.
BodyRec* WorldImpl::ownBodyOf(const Component* j) const {
    for (auto& comp : j->gameObject().components()) {
        if (auto* r = cachedCast<Rigidbody>(comp.get())) {
            BodyRec* b = r->rec_.value;
            if (b && b->world == this) return b;
        }
    }
    return nullptr;
}

// Only registers the joint: bodies, ignored pair and constraint are filled in later by
// configureJoint. A spare record is reset before reuse so that no cached value of its former joint
// can pass for current. The hinge flag must match the component's real type, since the static
// casts rely on it.
void WorldImpl::addJoint(Component* comp, bool hinge) {
    std::unique_ptr<JointRec> rec;
    if (spareJoints.empty()) {
        rec = std::make_unique<JointRec>();
    } else {
        rec = std::move(spareJoints.back());
        spareJoints.pop_back();
        *rec = JointRec();
    }
    JointRec* j = rec.get();
    j->world = this;
    j->id = nextId++;
    j->comp = comp;
    j->hinge = hinge;
    if (hinge)
        static_cast<HingeJoint*>(comp)->rec_.value = j;
    else
        static_cast<SpringJoint*>(comp)->rec_.value = j;
    joints.push_back(std::move(rec));
}

void WorldImpl::removeJoint(JointRec* j) {
    // The constraint and the ignored pair are given up while the record still knows them; after
    // that the component forgets the record, which moves to the spares.
    dropHinge(j);
    setIgnore(j, 0);
    if (j->hinge)
        static_cast<HingeJoint*>(j->comp)->rec_.value = nullptr;
    else
        static_cast<SpringJoint*>(j->comp)->rec_.value = nullptr;
    auto it = std::find_if(joints.begin(), joints.end(), [&](auto& p) { return p.get() == j; });
    if (it != joints.end()) {
        spareJoints.push_back(std::move(*it));
        joints.erase(it);
    }
}

// Unties each joint that touches the body but leaves its record in the list, so a later
// configureJoint can tie it again once the bodies are back.
void WorldImpl::releaseJointsOf(BodyRec* b) {
    for (auto& j : joints) {
        if (j->bodyA != b && j->bodyB != b) continue;
        dropHinge(j.get());
        // The leaving body takes its pairs with it; only the bookkeeping goes.
        if (j->ignoreKey) {
            // Released directly rather than through setIgnore, which could refilter a body that is
            // on its way out.
            ignoredPairs.release(j->ignoreKey);
            j->ignoreKey = 0;
        }
        j->bodyA = j->bodyB = nullptr;
    }
}

void WorldImpl::dropHinge(JointRec* j) {
    // The world holds a plain pointer to the constraint, so it must be removed there before
    // reset() destroys it. Springs and unbuilt hinges have none and pass straight through.
    if (j->constraint && j->constraintInWorld) world.removeConstraint(j->constraint.get());
    j->constraintInWorld = false;
    j->constraint.reset();
    j->appliedTo = nullptr;  // a new constraint may come at the same address
}

void WorldImpl::refilterPair(uint64_t key) {
    // The key holds one body id in each half: 3 in the upper 32 bits and 7 in the lower give lo =
    // 3 and hi = 7.
    const uint32_t lo = uint32_t(key >> 32), hi = uint32_t(key & 0xffffffffu);
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    for (auto& p : bodies) {
        if (p->id == lo) a = p.get();
        if (p->id == hi) b = p.get();
    }
    // If either body has gone there is no pair left to filter.
    if (!a || !b) return;
    // Re-adding one side makes the broadphase ask the filter again for all its pairs.
    refilterNow(a->colliders.size() <= b->colliders.size() ? a : b);
}

// Moves the joint's single claim from its old pair to the new one, with key 0 meaning no claim.
// Claims are counted because two joints can tie the same two bodies: the pair is refiltered for
// the first claim and when release reports it free, not for those between. The early return stops
// a joint from counting twice.
void WorldImpl::setIgnore(JointRec* j, uint64_t key) {
    if (j->ignoreKey == key) return;
    if (j->ignoreKey) {
        const uint64_t old = j->ignoreKey;
        if (ignoredPairs.release(old)) refilterPair(old);
    }
    j->ignoreKey = key;
    if (key && ++ignoredPairs.at(key) == 1) refilterPair(key);
}

void WorldImpl::configureJoints(bool build) {
    for (auto& j : joints) configureJoint(j.get(), build);
}

// Brings one joint up to date with its component and may be called again at any time: find the
// bodies, place the connected anchor, claim the ignored pair, then build or adjust the hinge. With
// build false it stops before touching the constraint.
void WorldImpl::configureJoint(JointRec* j, bool build) {
    Component* comp = j->comp;
    HingeJoint* h = j->hinge ? static_cast<HingeJoint*>(comp) : nullptr;
    SpringJoint* s = j->hinge ? nullptr : static_cast<SpringJoint*>(comp);
    Rigidbody* connected = h ? h->connectedBody.get() : s->connectedBody.get();
    Vec3& anchor = h ? h->anchor : s->anchor;
    Vec3& connectedAnchor = h ? h->connectedAnchor : s->connectedAnchor;
    const bool autoConfigure = h ? h->autoConfigureConnectedAnchor : s->autoConfigureConnectedAnchor;
    const bool enableCollision = h ? h->enableCollision : s->enableCollision;

    // The search through the object's components is repeated only when the generation of the
    // bodies has moved on since the last one.
    if (j->ownGen != bodiesGen) {
        j->ownBody = ownBodyOf(comp);
        j->ownGen = bodiesGen;
    }
    BodyRec* a = j->ownBody;
    BodyRec* b = nullptr;
    if (connected) {
        b = connected->rec_.value;
        if (b && b->world != this) b = nullptr;
    }
    // Also true for a joint connected to its own body. A partner that was named but is not
    // registered must not be taken for no partner, which would tie the body to the world instead.
    if (!a || (connected && !b) || a == b) {
        // Nothing to tie yet: the body or its partner is not in the world.
        dropHinge(j);
        setIgnore(j, 0);
        j->bodyA = a;
        j->bodyB = nullptr;
        return;
    }

    const bool connectedChanged = connected != j->connectedSeen;
    const bool anchorChanged = anchor != j->anchorSeen;
    const bool switchedOn = autoConfigure && !j->autoSeen;
    if (autoConfigure && (!j->configured || connectedChanged || anchorChanged || switchedOn)) {
        // The anchor goes to world space and then into the partner's space, or stays a world point
        // without a partner. With an unrotated, unscaled partner at (1, 0, 0), a world anchor of
        // (1, 2, 3) becomes (0, 2, 3).
        const Vec3 w = comp->gameObject().transformPoint(anchor);
        connectedAnchor = connected ? connected->gameObject().inverseTransformPoint(w) : w;
    }
    // A new partner makes buildHinge take the current pose as angle zero again.
    if (connectedChanged) j->haveRef = false;
    j->configured = true;
    j->connectedSeen = connected;
    j->anchorSeen = anchor;
    j->autoSeen = autoConfigure;
    setIgnore(j, (b && !enableCollision) ? pairKey(a->id, b->id) : 0);

    // A spring has no Bullet constraint; applySprings reads these two bodies before each step.
    if (!h) {
        j->bodyA = a;
        j->bodyB = b;
        return;
    }
    if (!build) return;
    if (a->structureDirty || (b && b->structureDirty)) return;  // built after the bodies
    // Bullet keeps the hinge frames relative to each body's centre of mass, so a shifted centre
    // calls for a new constraint just as a new body or axis does. Motor and limit changes need
    // none and go through applyHingeSettings.
    const bool rebuild = !j->constraint || a != j->bodyA || b != j->bodyB || h->axis != j->axisSeen ||
                         connectedAnchor != j->connectedAnchorSeen || anchorChanged ||
                         a->comLocal != j->comASeen || (b && b->comLocal != j->comBSeen);
    j->bodyA = a;
    j->bodyB = b;
    if (rebuild) buildHinge(j);
    applyHingeSettings(j);
}

void WorldImpl::buildHinge(JointRec* j) {
    dropHinge(j);
    auto* h = static_cast<HingeJoint*>(j->comp);
    BodyRec* a = j->bodyA;
    BodyRec* b = j->bodyB;
    GameObject& obj = h->gameObject();

    const btTransform TA = a->rb->getWorldTransform();
    const btTransform TB = b ? b->rb->getWorldTransform() : btTransform::getIdentity();
    Vec3 axisLocal = h->axis;
    if (glm::length(axisLocal) < 1e-6f) {
        logLine("physics: a HingeJoint with a zero axis turns about x");
        axisLocal = Vec3(1, 0, 0);
    }
    const Vec3 axisW = glm::normalize(obj.rotation() * glm::normalize(axisLocal));
    const Vec3 pivotW = obj.transformPoint(h->anchor);
    const Vec3 connW = b ? h->connectedBody->gameObject().transformPoint(h->connectedAnchor) : h->connectedAnchor;

    // The transpose of a rotation is its inverse, so this takes the world axis into body A's
    // frame.
    const btVector3 ax = (TA.getBasis().transpose() * bt(axisW)).normalized();
    btVector3 px, py;
    btPlaneSpace1(ax, px, py);
    // The constructor takes rows, so px, py and ax end up as columns. The axis must be the third,
    // because Bullet's hinge turns about its frame's z.
    const btMatrix3x3 basisA(px.x(), py.x(), ax.x(), px.y(), py.y(), ax.y(), px.z(), py.z(), ax.z());
    const btTransform frameA(basisA, TA.inverse() * bt(pivotW));

    const Quat qa = zkq(TA.getRotation());
    const Quat qb = b ? zkq(TB.getRotation()) : identityQuat();
    // The relative pose from the first build stays the zero angle through later rebuilds. If a
    // hinge has turned 30 degrees when its centre of mass shifts, the new constraint still reads
    // 30 and its limits stay where they were.
    if (!j->haveRef) {
        j->refRel = glm::inverse(qb) * qa;
        j->haveRef = true;
    }
    const btMatrix3x3 basisB = btMatrix3x3(bt(j->refRel)) * basisA;
    const btTransform frameB(basisB, TB.inverse() * bt(connW));

    // Without a partner, Bullet's fixed body stands in; TB is the identity then, so frameB is in
    // world coordinates.
    btRigidBody& rbB = b ? *b->rb : btTypedConstraint::getFixedBody();
    j->constraint = std::make_unique<btHingeConstraint>(*a->rb, rbB, frameA, frameB, false);
    // Collisions between the joined bodies are decided by our pair filter.
    world.addConstraint(j->constraint.get(), false);
    j->constraintInWorld = true;
    j->axisSeen = h->axis;
    j->connectedAnchorSeen = h->connectedAnchor;
    j->comASeen = a->comLocal;
    j->comBSeen = b ? b->comLocal : Vec3(0);
}

void WorldImpl::setHingeLimit(JointRec* j, float lo, float hi) {
    // The stored limits count only if they were given to this very constraint. appliedTo is left
    // alone here, since applyHingeSettings still has to compare it for the motor.
    if (j->appliedTo == j->constraint.get() && lo == j->loSet && hi == j->hiSet) return;
    j->constraint->setLimit(lo, hi);
    j->loSet = lo;
    j->hiSet = hi;
}

void WorldImpl::applyHingeSettings(JointRec* j) {
    if (!j->constraint) return;
    auto* h = static_cast<HingeJoint*>(j->comp);
    btHingeConstraint* c = j->constraint.get();
    if (h->useLimits) {
        float lo = glm::radians(h->limits.min), hi = glm::radians(h->limits.max);
        if (kHingeSign < 0) {
            const float t = lo;
            lo = -hi;
            hi = -t;
        }
        setHingeLimit(j, lo, hi);
    } else {
        // Bullet reads a lower limit above the upper one as no limit.
        setHingeLimit(j, 1, -1);  // lower above upper: free
    }
    const float rate = kHingeSign * glm::radians(h->motor.targetVelocity);
    // Bullet's motor is capped by impulse per step, so the force is multiplied by the step: 10 at
    // a dt of 0.02 allows 0.2. A negative force counts as zero.
    const float impulse = std::max(0.0f, h->motor.force) * float(dt);
    // Bullet's setters only store what they are given: the same values are not handed over again.
    if (j->appliedTo != c || h->useMotor != j->motorOnSet || rate != j->rateSet || impulse != j->impulseSet) {
        c->enableAngularMotor(h->useMotor, rate, impulse);
        j->motorOnSet = h->useMotor;
        j->rateSet = rate;
        j->impulseSet = impulse;
    }
    // Set last, after limits and motor have both been compared with it.
    j->appliedTo = c;
    if (h->useMotor) {
        // A held body is not woken: it sleeps while still, with the velocity of its last move.
        for (BodyRec* b : {j->bodyA, j->bodyB})
            if (b && !b->rb->isStaticOrKinematicObject()) b->rb->activate(true);
    }
}

float WorldImpl::hingeAngle(const JointRec* j) const {
    if (!j->constraint) return 0;
    return glm::degrees(kHingeSign * j->constraint->getHingeAngle());
}

float WorldImpl::hingeRate(const JointRec* j) const {
    if (!j->constraint || !j->bodyA) return 0;
    const btHingeConstraint* c = j->constraint.get();
    // Column 2 of frame A is the hinge axis in body A's space, turned here into world space so
    // that it can be dotted with the angular velocities.
    const btVector3 axisW = j->bodyA->rb->getWorldTransform().getBasis() * c->getAFrame().getBasis().getColumn(2);
    btVector3 w = j->bodyA->rb->getAngularVelocity();
    if (j->bodyB) w -= j->bodyB->rb->getAngularVelocity();
    return glm::degrees(float(w.dot(axisW)));
}

void WorldImpl::applySprings() {
    for (auto& jp : joints) {
        JointRec* j = jp.get();
        if (j->hinge || !j->bodyA) continue;
        auto* s = static_cast<SpringJoint*>(j->comp);
        BodyRec* a = j->bodyA;
        BodyRec* b = j->bodyB;
        Rigidbody* connected = s->connectedBody.get();
        // The partner is named but not in the world, so connectedAnchor cannot be read as a world
        // point and the spring waits.
        if (connected && !b) continue;
        const bool aDyn = a->dynamicInBullet && a->inWorld;
        const bool bDyn = b && b->dynamicInBullet && b->inWorld;
        if (!aDyn && !bDyn) continue;

        const Vec3 pa = s->gameObject().transformPoint(s->anchor);
        const Vec3 pb = connected ? connected->gameObject().transformPoint(s->connectedAnchor) : s->connectedAnchor;
        const Vec3 d = pb - pa;
        const float len = glm::length(d);
        float excess = 0;
        if (len > s->maxDistance)
            excess = len - s->maxDistance;
        else if (len < s->minDistance)
            excess = len - s->minDistance;
        // Between the two distances the spring is slack and does not damp either. Anchors that
        // coincide give no direction to push along.
        if (excess == 0 || len < 1e-6f) continue;
        const Vec3 dir = d / len;
        // Positive while the anchors move apart, so the damper then pulls them together.
        const float rate = glm::dot(pointVelocity(b, pb) - pointVelocity(a, pa), dir);
        // The force on A points towards B when stretched: anchors 3 apart with maxDistance 2 and
        // spring 10 give an excess of 1 and a pull of 10 before damping. Below minDistance the
        // excess is negative and pushes them apart. B gets the opposite force.
        const Vec3 f = (s->spring * excess + s->damper * rate) * dir;
        if (aDyn) {
            // Applied at the anchor rather than the centre, so an off-centre spring also turns the
            // body.
            a->rb->applyForce(bt(f), bt(pa) - a->rb->getCenterOfMassPosition());
            a->rb->activate(true);
        }
        if (bDyn) {
            b->rb->applyForce(bt(-f), bt(pb) - b->rb->getCenterOfMassPosition());
            b->rb->activate(true);
        }
    }
}

}  // namespace zk::physics_detail
