// The physics world: registration, the pair filter, and the sync of structure and poses between
// the scene and Bullet around each step.
//
// Sections, in file order:
//   helpers            pose and shape comparisons
//   world set-up       WorldImpl construction and teardown, nearCallback (the pair filter)
//   registration       addBody / removeBody / addCollider / removeCollider, parking switched-off
//                      colliders, attaching colliders to bodies
//   structure          shapes, body tuning and rebuilds, refiltering, the still-hub colliders
//                      owned outside any body, kinematic <-> dynamic
//   the step           sync (scene -> Bullet), writeBack (Bullet -> scene)
//   PhysicsWorld       the public face: physicsStep, endFrame, raycast
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/physics/world_impl.h"
#include "platform/services/log.h"

namespace zk::physics_detail {

namespace {

// Materials combine by averaging, so a bouncy wall bounces a ball that is not bouncy itself.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
    const ColliderRec* a = colliderOf(w0->getCollisionObject(), index0);
    const ColliderRec* b = colliderOf(w1->getCollisionObject(), index1);
    const float fa = a ? a->friction : w0->getCollisionObject()->getFriction();
    const float fb = b ? b->friction : w1->getCollisionObject()->getFriction();
    const float ra = a ? a->bounciness : w0->getCollisionObject()->getRestitution();
    const float rb = b ? b->bounciness : w1->getCollisionObject()->getRestitution();
    cp.m_combinedFriction = 0.5f * (fa + fb);
    cp.m_combinedRestitution = 0.5f * (ra + rb);
    return true;
}

Vec3 lossyScale(const GameObject& o) {
    const Mat4& m = o.worldMatrix();
    return Vec3(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
}

bool nearlyEqual(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
}

bool sameTransform(const btTransform& a, const btTransform& b) {
    const float eps = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    const btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::abs(std::abs(qa.dot(qb)) - 1.0f) <= eps;
}

bool sameShape(const ColliderShape& s, const ColliderRec& c) {
    const ColliderShape& d = c.desc;
    if (s.kind != d.kind) return false;
    switch (s.kind) {
        case ColliderShape::Kind::Box: return s.size == d.size;
        case ColliderShape::Kind::Sphere: return s.radius == d.radius;
        case ColliderShape::Kind::Capsule:
            return s.radius == d.radius && s.height == d.height && s.direction == d.direction;
        case ColliderShape::Kind::ConvexMesh: return s.points && *s.points == c.points;
    }
    return false;
}

constexpr int kNoCollide = 0;

// A pose with NaN or infinity would wreck the broadphase: keep the last good one.
bool finitePose(const btTransform& t, const GameObject& o) {
    const btVector3& p = t.getOrigin();
    const btQuaternion q = t.getRotation();
    if (std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()) && std::isfinite(q.x()) &&
        std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w()))
        return true;
    logLine("physics: ignored a non-finite pose of \"" + o.name + "\"");
    return false;
}

}  // namespace

WorldImpl::WorldImpl(PhysicsWorld* o) : owner(o) {
    for (uint32_t& m : masks) m = 0xffffffffu;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(this);
    dispatcher.setNearCallback(&WorldImpl::nearCallback);
    world.setGravity(bt(gravity));
    // Moved static colliders refresh their bounds themselves; active bodies are updated by Bullet.
    world.setForceUpdateAllAabbs(false);
    // Push penetrating bodies apart without adding velocity, so bounces and boosts keep their speed.
    world.getSolverInfo().m_splitImpulse = 1;
    world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    gContactAddedCallback = combineMaterials;
    awakeKinematic.reserve(256);
    awakeHeld.reserve(64);
    ownTodo.reserve(512);
    spareBodies.reserve(256);
    joints.reserve(64);
    spareJoints.reserve(64);
    // Records for the bodies that come and go during a level (pooled rings, hammers of blocks
    // shown again), with room for their colliders: the first of them allocates nothing either.
    for (int i = 0; i < 64; ++i) {
        auto rec = std::make_unique<BodyRec>();
        rec->colliders.reserve(8);
        rec->children.reserve(8);
        spareBodies.push_back(std::move(rec));
    }
}

WorldImpl::~WorldImpl() {
    // Remove every Bullet object before the records that own them go, and leave the components
    // (which may outlive the world) without a dangling record.
    for (auto& j : joints) {
        dropHinge(j.get());
        if (j->hinge)
            static_cast<HingeJoint*>(j->comp)->rec_.value = nullptr;
        else
            static_cast<SpringJoint*>(j->comp)->rec_.value = nullptr;
    }
    for (auto& c : colliders) {
        removeOwn(c.get());
        c->comp->rec_.value = nullptr;
    }
    for (auto& c : parked) c->comp->rec_.value = nullptr;
    for (auto& b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->rb.get());
        b->inWorld = false;
        b->comp->rec_.value = nullptr;
    }
    joints.clear();
    colliders.clear();
    parked.clear();
    bodies.clear();
}

bool WorldImpl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* t0 = static_cast<const ObjTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjTag*>(o1->getUserPointer());
    if (!t0 || !t1) return true;
    return pairAllowed(*t0, *t1);
}

void WorldImpl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    const WorldImpl& w = *static_cast<Dispatcher&>(d).owner;
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto* t0 = static_cast<const ObjTag*>(o0->getUserPointer());
    auto* t1 = static_cast<const ObjTag*>(o1->getUserPointer());
    // Neither side moved since the pair was last tested (a still column against the floor, or
    // its triggers against the end tube): the contacts found then still hold, and the events
    // read them as they are. Two non-dynamic objects exchange no impulses, so nothing else does.
    if (pair.m_algorithm && w.still(t0) && w.still(t1)) return;
    if (o0->isActive() || o1->isActive()) {
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    // Bullet leaves two sleeping objects alone. Our kinematic colliders sleep only to be left out
    // of Bullet's per-step work while they keep still; they meet others as if awake (the
    // collision algorithms look at the activation too, so it is lent for the test).
    auto sleepsStill = [](const ObjTag* t) { return t && t->collider && t->collider->ownKinematic; };
    btCollisionObject* sleeper = sleepsStill(t0) ? o0 : sleepsStill(t1) ? o1 : nullptr;
    if (!sleeper) return;
    sleeper->forceActivationState(DISABLE_DEACTIVATION);
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
    sleeper->forceActivationState(ISLAND_SLEEPING);
}

bool WorldImpl::pairAllowed(const ObjTag& a, const ObjTag& b) const {
    if (a.bodyId != 0 && a.bodyId == b.bodyId) return false;
    if (a.trigger || b.trigger) {
        if (a.bodyId == 0 && b.bodyId == 0) return false;
    } else if (!a.dynamic && !b.dynamic) {
        return false;
    }
    if (a.bodyId != 0 && b.bodyId != 0 && !ignoredPairs.empty() &&
        ignoredPairs.contains(pairKey(a.bodyId, b.bodyId)))
        return false;
    return true;
}

// ---- registration -------------------------------------------------------------------------------

void WorldImpl::addBody(Rigidbody* r) {
    std::unique_ptr<BodyRec> rec;
    if (spareBodies.empty()) {
        rec = std::make_unique<BodyRec>();
        // Room for when it comes back as a spare.
        rec->colliders.reserve(8);
        rec->children.reserve(8);
    } else {
        // A fresh record in a spare one's place, keeping the room of its lists and its empty shape.
        rec = std::move(spareBodies.back());
        spareBodies.pop_back();
        std::vector<ColliderRec*> colliders = std::move(rec->colliders), children = std::move(rec->children);
        std::unique_ptr<btEmptyShape> empty = std::move(rec->empty);
        *rec = BodyRec();
        colliders.clear();
        children.clear();
        colliders.reserve(8);
        children.reserve(8);
        rec->colliders = std::move(colliders);
        rec->children = std::move(children);
        rec->empty = std::move(empty);
    }
    BodyRec* b = rec.get();
    b->world = this;
    b->id = nextId++;
    b->comp = r;
    b->obj = &r->gameObject();
    if (!b->empty) b->empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->empty.get());
    b->rb = std::make_unique<btRigidBody>(info);
    b->tag.body = b;
    b->tag.bodyId = b->id;
    b->rb->setUserPointer(&b->tag);
    b->rb->setWorldTransform(bodyPoseFromObject(b));
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    r->rec_.value = b;
    bodies.push_back(std::move(rec));
    attachDirty = true;
    ++bodiesGen;
    ++bodiesJoined;
}

void WorldImpl::removeBody(BodyRec* b) {
    releaseJointsOf(b);
    Rigidbody* r = b->comp;
    if (b->dynamicInBullet && !r->kinematic_) {
        r->heldVelocity_ = zk3(b->rb->getLinearVelocity());
        r->heldAngularVelocity_ = zk3(b->rb->getAngularVelocity());
    }
    // Its colliders stay registered; they look for another body (or turn static) before the next
    // step. Their shapes stay too: the body that pointed at them goes now.
    while (!b->colliders.empty()) detach(b->colliders.back());
    unlistHeld(b);
    if (b->inWorld) world.removeRigidBody(b->rb.get());
    b->inWorld = false;
    r->rec_.value = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](auto& p) { return p.get() == b; });
    if (it != bodies.end()) {
        spareBodies.push_back(std::move(*it));
        bodies.erase(it);
    }
    attachDirty = true;
    ++bodiesGen;
}

void WorldImpl::addCollider(Collider* comp) {
    auto rec = std::make_unique<ColliderRec>();
    ColliderRec* c = rec.get();
    c->world = this;
    c->id = nextId++;
    c->comp = comp;
    c->obj = &comp->gameObject();
    c->plain = typeid(*comp) == typeid(BoxCollider)      ? ColliderRec::Plain::Box
               : typeid(*comp) == typeid(SphereCollider) ? ColliderRec::Plain::Sphere
                                                         : ColliderRec::Plain::No;
    c->tag.collider = c;
    c->layer = comp->gameObject().layer();
    c->parentSeen = comp->gameObject().parent();
    comp->rec_.value = c;
    colliders.push_back(std::move(rec));
    attach(c, findBodyFor(comp));
}

namespace {
// Moves the record owning `c` from one list to the back of another, keeping the order of the rest.
void moveRec(std::vector<std::unique_ptr<ColliderRec>>& from, std::vector<std::unique_ptr<ColliderRec>>& to,
             ColliderRec* c) {
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == c; });
    if (it == from.end()) return;
    to.push_back(std::move(*it));
    from.erase(it);
}
}  // namespace

void WorldImpl::removeCollider(ColliderRec* c) {
    ++collidersLeft;
    auto& list = c->parked ? parked : colliders;
    if (!c->parked) {
        detach(c);
        removeOwn(c);
        forgetPairsOf(c->id);
    }
    retireShape(c);
    c->comp->rec_.value = nullptr;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

// Leaving the world keeps the record, its shape and its own Bullet object; only the links into the
// world go (its body's compound, the Bullet world, the touching pairs, which report no exit).
void WorldImpl::parkCollider(ColliderRec* c) {
    if (c->parked) return;
    ++collidersLeft;
    detach(c);
    removeOwn(c);
    forgetPairsOf(c->id);
    c->parked = true;
    moveRec(colliders, parked, c);
}

// Back in the world: a fresh id, so events still queued for the pairs of its previous stay are
// dropped, and the list of colliders stays in id order. Shape and filter are checked again at the
// next sync, like any field edit.
void WorldImpl::unparkCollider(ColliderRec* c) {
    if (!c->parked) return;
    c->parked = false;
    c->id = nextId++;
    c->parentSeen = c->comp->gameObject().parent();
    moveRec(parked, colliders, c);
    attach(c, findBodyFor(c->comp));
}

ColliderRec* WorldImpl::liveCollider(uint32_t id) const {
    auto it = std::lower_bound(colliders.begin(), colliders.end(), id,
                               [](const std::unique_ptr<ColliderRec>& p, uint32_t v) { return p->id < v; });
    return it != colliders.end() && (*it)->id == id ? it->get() : nullptr;
}

void WorldImpl::retireShape(ColliderRec* c) {
    if (c->shape) retiredShapes.push_back(std::move(c->shape));
}

void WorldImpl::forgetPairsOf(uint32_t id) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [&](const PairHit& h) { return h.lo == id || h.hi == id; }),
                   touching.end());
}

BodyRec* WorldImpl::findBodyFor(const Collider* c) const {
    for (GameObject* o = c->object(); o; o = o->parent()) {
        for (auto& comp : o->components()) {
            if (auto* r = cachedCast<Rigidbody>(comp.get())) {
                BodyRec* b = r->rec_.value;
                if (b && b->world == this) return b;
            }
        }
    }
    return nullptr;
}

namespace {
// Whether the body's Bullet object is built from its colliders. A held body's colliders are each
// their own object: one coming or going must not rebuild (and re-add) all the others.
bool builtFromColliders(const BodyRec* b) { return b->dynamicInBullet || !b->comp->isKinematic(); }
}  // namespace

void WorldImpl::attach(ColliderRec* c, BodyRec* b) {
    c->body = b;
    c->ownDirty = true;
    if (b) {
        b->colliders.push_back(c);
        if (builtFromColliders(b)) b->structureDirty = true;
    }
}

void WorldImpl::detach(ColliderRec* c) {
    BodyRec* b = c->body;
    if (!b) return;
    b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), c), b->colliders.end());
    if (c->inCompound) {
        // The compound keeps pointing at the shape until the body is rebuilt before the next step;
        // the collider keeps it, and retires rather than frees it if it goes before that.
        if (c->childIndex >= 0 && size_t(c->childIndex) < b->children.size())
            b->children[size_t(c->childIndex)] = nullptr;
        c->inCompound = false;
        c->childIndex = -1;
        b->structureDirty = true;
    }
    if (builtFromColliders(b)) b->structureDirty = true;
    c->body = nullptr;
    c->ownDirty = true;
}

// ---- structure ----------------------------------------------------------------------------------

void WorldImpl::refreshAttachments() {
    // No body came or went and no object changed parent: every collider keeps its body.
    if (!attachDirty && hierarchySeen == GameObject::hierarchyStamp()) return;
    hierarchySeen = GameObject::hierarchyStamp();
    for (auto& up : colliders) {
        ColliderRec* c = up.get();
        GameObject* parent = c->comp->gameObject().parent();
        if (!attachDirty && parent == c->parentSeen) continue;
        c->parentSeen = parent;
        BodyRec* b = findBodyFor(c->comp);
        if (b != c->body) {
            detach(c);
            attach(c, b);
        }
    }
    attachDirty = false;
}

void WorldImpl::checkCollider(ColliderRec* c) {
    Collider* comp = c->comp;
    GameObject& obj = *c->obj;
    // A collider on its body's object or right under it (the pieces of a hub) reads the body's
    // chain as read once for all of them; the version is the same number either way.
    const BodyRec* b = c->body;
    if (b && (&obj == b->obj || obj.parent() == b->obj))
        c->poseNow = static_cast<uint32_t>(std::max(obj.poseStampBelow(b->obj), b->chainStamp));
    else
        c->poseNow = obj.poseVersion();
    if (c->poseNow != c->seenPose) {
        const Vec3 s = lossyScale(obj);
        const bool finiteScale = std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z);
        if (finiteScale && !nearlyEqual(s, c->scale)) {
            c->scale = s;
            c->shapeDirty = true;
        }
    }
    bool same;
    switch (c->plain) {
        case ColliderRec::Plain::Box:
            same = c->desc.kind == ColliderShape::Kind::Box && static_cast<const BoxCollider*>(comp)->size == c->desc.size;
            break;
        case ColliderRec::Plain::Sphere:
            same = c->desc.kind == ColliderShape::Kind::Sphere &&
                   static_cast<const SphereCollider*>(comp)->radius == c->desc.radius;
            break;
        default: same = sameShape(comp->shape(), *c); break;
    }
    if (!same) {
        const ColliderShape desc = comp->shape();
        c->desc = desc;
        c->desc.points = nullptr;
        if (desc.points) c->points = *desc.points; else c->points.clear();
        c->shapeDirty = true;
    }
    if (comp->isTrigger != c->trigger) {
        c->trigger = comp->isTrigger;
        c->ownDirty = true;
        if (c->body && builtFromColliders(c->body)) c->body->structureDirty = true;
    }
    if (comp->center != c->center) {
        c->center = comp->center;
        c->seenPose = 0;  // forces a pose update
        if (c->inCompound) c->body->structureDirty = true;
    }
    c->friction = comp->friction;
    c->bounciness = comp->bounciness;
    if (obj.layer() != c->layer) {
        c->layer = obj.layer();
        c->ownDirty = true;
    }
    if (c->shapeDirty) {
        if (c->inCompound) {
            c->body->structureDirty = true;
        } else {
            removeOwn(c);
            c->ownDirty = true;
        }
        buildShape(c);
        c->shapeDirty = false;
    }
}

bool WorldImpl::buildShape(ColliderRec* c) {
    retireShape(c);
    c->volume = 0;
    const Vec3 s = glm::abs(c->scale);
    const ColliderShape& d = c->desc;
    switch (d.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 half = glm::max(glm::abs(d.size) * s * 0.5f, Vec3(1e-3f));
            auto box = std::make_unique<btBoxShape>(bt(half));
            const float minHalf = std::min({half.x, half.y, half.z});
            box->setMargin(std::min(0.04f, 0.25f * minHalf));
            c->volume = 8 * half.x * half.y * half.z;
            c->shape = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            const float r = std::max(std::abs(d.radius) * std::max({s.x, s.y, s.z}), 1e-3f);
            c->shape = std::make_unique<btSphereShape>(r);
            c->volume = 4.18879f * r * r * r;
            break;
        }
        case ColliderShape::Kind::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            float radial = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) radial = std::max(radial, s[i]);
            const float r = std::max(std::abs(d.radius) * radial, 1e-3f);
            const float h = std::abs(d.height) * s[axis];
            const float cyl = std::max(0.0f, h - 2 * r);
            if (axis == 0)
                c->shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (axis == 2)
                c->shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                c->shape = std::make_unique<btCapsuleShape>(r, cyl);
            c->volume = 3.14159265f * r * r * cyl + 4.18879f * r * r * r;
            break;
        }
        case ColliderShape::Kind::ConvexMesh: {
            if (c->points.size() < 4) {
                logLine("physics: a MeshCollider needs at least 4 points; it takes no part");
                return false;
            }
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& p : c->points) hull->addPoint(bt(p * c->scale), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.01f);
            btVector3 mn, mx;
            hull->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 e = mx - mn;
            c->volume = std::max(e.x() * e.y() * e.z(), 1e-9f);
            c->shape = std::move(hull);
            break;
        }
    }
    return c->shape != nullptr;
}

btTransform WorldImpl::bodyPoseFromObject(const BodyRec* b) const {
    const GameObject& o = b->comp->gameObject();
    return btPose(o.transformPoint(b->comLocal), o.rotation());
}

btTransform WorldImpl::colliderPose(const ColliderRec* c) const {
    const GameObject& o = c->comp->gameObject();
    return btPose(o.transformPoint(c->center), o.rotation());
}

void WorldImpl::applyTuning(BodyRec* b) {
    Rigidbody* r = b->comp;
    if (r->mass != b->mass) {
        b->mass = r->mass;
        b->structureDirty = true;
    }
    if (r->continuousCollision != b->ccd) {
        b->ccd = r->continuousCollision;
        b->structureDirty = true;
    }
    btRigidBody* rb = b->rb.get();
    if (r->drag != b->drag || r->angularDrag != b->angularDrag || dt != b->dampingDt) {
        b->drag = r->drag;
        b->angularDrag = r->angularDrag;
        b->dampingDt = dt;
        // Bullet scales by (1 - d)^dt per step; we want 1 / (1 + drag * dt).
        auto damping = [&](float drag) {
            if (drag <= 0 || dt <= 0) return 0.0;
            return std::clamp(1.0 - std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt), 0.0, 1.0);
        };
        rb->setDamping(btScalar(damping(b->drag)), btScalar(damping(b->angularDrag)));
    }
    if (r->useGravity != b->useGravity) {
        b->useGravity = r->useGravity;
        if (b->useGravity) {
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(bt(gravity));
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
    }
    if (r->freezeRotation != b->freezeRotation || r->freezePositionX != b->fx ||
        r->freezePositionY != b->fy || r->freezePositionZ != b->fz) {
        b->freezeRotation = r->freezeRotation;
        b->fx = r->freezePositionX;
        b->fy = r->freezePositionY;
        b->fz = r->freezePositionZ;
        rb->setAngularFactor(b->freezeRotation ? 0.0f : 1.0f);
        rb->setLinearFactor(btVector3(b->fx ? 0 : 1, b->fy ? 0 : 1, b->fz ? 0 : 1));
        if (b->freezeRotation && b->dynamicInBullet) rb->setAngularVelocity(btVector3(0, 0, 0));
    }
}

void WorldImpl::rebuildBody(BodyRec* b) {
    bodiesRebuilt = true;
    Rigidbody* r = b->comp;
    btRigidBody* rb = b->rb.get();
    if (b->inWorld) world.removeRigidBody(rb);
    b->inWorld = false;
    const bool wasDynamic = b->dynamicInBullet;
    const bool dyn = !r->kinematic_;

    rb->setCollisionShape(b->empty.get());
    b->compound.reset();
    b->children.clear();
    for (ColliderRec* c : b->colliders) {
        c->inCompound = false;
        c->childIndex = -1;
        c->ownDirty = true;
        if (dyn && c->shape && !c->trigger) {
            removeOwn(c);
            c->inCompound = true;
            c->ownDirty = false;
            c->childIndex = int(b->children.size());
            b->children.push_back(c);
        }
    }

    GameObject& obj = r->gameObject();
    if (r->comSet_) {
        b->comLocal = r->com_;
    } else if (!b->children.empty()) {
        const Mat4 inv = glm::inverse(obj.worldMatrix());
        Vec3 sum(0);
        float vol = 0;
        for (ColliderRec* c : b->children) {
            const Vec3 w = c->comp->gameObject().transformPoint(c->center);
            sum += Vec3(inv * Vec4(w, 1)) * c->volume;
            vol += c->volume;
        }
        b->comLocal = vol > 0 ? sum / vol : Vec3(0);
    } else {
        b->comLocal = Vec3(0);
    }
    const Quat rot = obj.rotation();
    b->comOffset = glm::inverse(rot) * (obj.transformPoint(b->comLocal) - obj.position());
    btTransform T = bodyPoseFromObject(b);
    if (!finitePose(T, obj)) T = btTransform::getIdentity();

    b->layer = obj.layer();
    int group = kNoCollide, mask = kNoCollide;
    btVector3 inertia(0, 0, 0);
    const float mass = std::max(r->mass, 1e-4f);
    if (dyn && !b->children.empty()) {
        const btTransform Tinv = T.inverse();
        for (ColliderRec* c : b->children) {
            c->childTransform = Tinv * colliderPose(c);
            c->seenPose = c->comp->gameObject().poseVersion();
        }
        ColliderRec* only = b->children.size() == 1 ? b->children[0] : nullptr;
        if (only && sameTransform(only->childTransform, btTransform::getIdentity())) {
            // One collider centred on the body: use its shape as it is. Bullet's swept collision
            // only handles convex shapes, and compounds meet things a little late.
            rb->setCollisionShape(only->shape.get());
        } else {
            b->compound = std::make_unique<btCompoundShape>(true, int(b->children.size()));
            for (ColliderRec* c : b->children) b->compound->addChildShape(c->childTransform, c->shape.get());
            rb->setCollisionShape(b->compound.get());
        }
        rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
        group = int(groupOf(b->layer));
        mask = maskOf(b->layer);
    } else if (dyn) {
        inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    }
    b->tag.dynamic = dyn && !b->children.empty();
    b->tag.layer = b->layer;

    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                             btCollisionObject::CF_STATIC_OBJECT);
    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (dyn) {
        rb->setCollisionFlags(flags);
        rb->setMassProps(mass, inertia);
        rb->updateInertiaTensor();
        if (!wasDynamic) {
            rb->setLinearVelocity(bt(r->heldVelocity_));
            rb->setAngularVelocity(bt(r->heldAngularVelocity_));
        }
        if (b->pendingForce != Vec3(0)) rb->applyCentralForce(bt(b->pendingForce));
        if (b->pendingTorque != Vec3(0)) rb->applyTorque(bt(b->pendingTorque));
        if (b->ccd && !b->children.empty()) {
            btVector3 mn, mx;
            rb->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 e = (mx - mn) * 0.5f;
            const float rad = std::max(1e-3f, std::min({e.x(), e.y(), e.z()}));
            rb->setCcdMotionThreshold(rad);
            rb->setCcdSweptSphereRadius(0.8f * rad);
        } else {
            rb->setCcdMotionThreshold(0);
            rb->setCcdSweptSphereRadius(0);
        }
    } else {
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->updateInertiaTensor();
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        rb->setCcdMotionThreshold(0);
    }
    b->pendingForce = b->pendingTorque = Vec3(0);
    rb->forceActivationState(DISABLE_DEACTIVATION);
    rb->setWorldTransform(T);
    rb->setInterpolationWorldTransform(T);
    rb->setInterpolationLinearVelocity(rb->getLinearVelocity());
    rb->setInterpolationAngularVelocity(rb->getAngularVelocity());
    world.addRigidBody(rb, group, mask);
    // addRigidBody hands every body the world's gravity unless told otherwise.
    if (!b->useGravity) rb->setGravity(btVector3(0, 0, 0));
    b->inWorld = true;
    b->dynamicInBullet = dyn;
    b->structureDirty = false;
    b->refilter = false;
    b->seenPose = obj.poseVersion();
    b->tag.movedStep = stepNo;
    if (dyn)
        unlistHeld(b);
    else
        wakeHeld(b);
}

void WorldImpl::refilterNow(BodyRec* b) {
    auto readd = [&](btRigidBody* rb) {
        btBroadphaseProxy* p = rb->getBroadphaseHandle();
        if (!p) return;
        const int g = p->m_collisionFilterGroup, m = p->m_collisionFilterMask;
        world.removeRigidBody(rb);
        world.addRigidBody(rb, g, m);
    };
    if (b->inWorld && b->tag.dynamic) {
        readd(b->rb.get());
        if (!b->useGravity) b->rb->setGravity(btVector3(0, 0, 0));
    }
    for (ColliderRec* c : b->colliders)
        if (c->ownInWorld) readd(c->own.get());
}

void WorldImpl::syncBodyIn(BodyRec* b) {
    GameObject& obj = b->comp->gameObject();
    const uint32_t v = obj.poseVersion();
    if (v == b->seenPose) return;
    b->seenPose = v;
    btRigidBody* rb = b->rb.get();
    const btTransform T = bodyPoseFromObject(b);
    if (!finitePose(T, obj)) return;
    rb->setWorldTransform(T);
    b->tag.movedStep = stepNo;
    if (!b->dynamicInBullet) wakeHeld(b);
    if (b->dynamicInBullet) {
        // Moved by game code: a teleport that keeps the velocity.
        rb->setInterpolationWorldTransform(T);
        rb->activate(true);
        if (!b->compound && b->children.size() == 1 && b->children[0]) {
            // The single collider moved on the body: rebuild with the new arrangement.
            ColliderRec* c = b->children[0];
            const uint32_t cv = c->comp->gameObject().poseVersion();
            if (cv != c->seenPose) {
                c->seenPose = cv;
                if (!sameTransform(T.inverse() * colliderPose(c), c->childTransform)) rebuildBody(b);
            }
        } else if (b->compound) {
            bool changed = false;
            const btTransform Tinv = T.inverse();
            for (ColliderRec* c : b->children) {
                if (!c) continue;
                const uint32_t cv = c->comp->gameObject().poseVersion();
                if (cv == c->seenPose) continue;
                c->seenPose = cv;
                const btTransform ct = Tinv * colliderPose(c);
                if (!sameTransform(ct, c->childTransform)) {
                    c->childTransform = ct;
                    b->compound->updateChildTransform(c->childIndex, ct, false);
                    changed = true;
                }
            }
            if (changed) b->compound->recalculateLocalAabb();
        }
    }
    // A kinematic body keeps its previous interpolation pose: Bullet derives its velocity from the move.
}

void WorldImpl::removeOwn(ColliderRec* c) {
    if (c->own && c->ownInWorld) world.removeRigidBody(c->own.get());
    c->ownInWorld = false;
    if (c->ownAwake) {
        c->ownAwake = false;
        awakeKinematic.erase(std::find(awakeKinematic.begin(), awakeKinematic.end(), c));
    }
}

// A kinematic collider placed this step takes part in Bullet's step like any kinematic object:
// its velocity comes from the move, its bounds follow it.
void WorldImpl::wakeOwn(ColliderRec* c) {
    c->tag.movedStep = stepNo;
    if (c->ownAwake) return;
    c->own->forceActivationState(DISABLE_DEACTIVATION);
    c->ownAwake = true;
    awakeKinematic.push_back(c);
}

// Kinematic colliders not placed this step go to sleep. Bullet would still work out their
// velocity from the last two poses (zero, give or take rounding) and their unchanged bounds
// each step; the velocity is worked out once here, the same way, and then kept.
void WorldImpl::sleepStillOwn() {
    // The same for the colliders' own objects and for held bodies: keep the ones placed this
    // step, put the rest to sleep and take them off the list.
    auto sleepUnmoved = [&](auto& awake, auto bodyOf, auto awakeFlag) {
        size_t keep = 0;
        for (auto* r : awake) {
            if (r->tag.movedStep == stepNo) {
                awake[keep++] = r;
                continue;
            }
            btRigidBody* rb = bodyOf(r);
            rb->saveKinematicState(btScalar(dt));
            rb->forceActivationState(ISLAND_SLEEPING);
            r->*awakeFlag = false;
        }
        awake.resize(keep);
    };
    sleepUnmoved(awakeKinematic, [](ColliderRec* c) { return c->own.get(); }, &ColliderRec::ownAwake);
    sleepUnmoved(awakeHeld, [](BodyRec* b) { return b->rb.get(); }, &BodyRec::heldAwake);
}

// A kinematic body moved (or built) this step: Bullet works out its velocity from the move.
void WorldImpl::wakeHeld(BodyRec* b) {
    if (b->heldAwake) return;
    b->rb->forceActivationState(DISABLE_DEACTIVATION);
    b->heldAwake = true;
    awakeHeld.push_back(b);
}

void WorldImpl::unlistHeld(BodyRec* b) {
    if (!b->heldAwake) return;
    b->heldAwake = false;
    awakeHeld.erase(std::find(awakeHeld.begin(), awakeHeld.end(), b));
}

void WorldImpl::updateOwn(ColliderRec* c) {
    c->ownDirty = false;
    removeOwn(c);
    if (c->inCompound || !c->shape) return;
    if (!c->own) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c->shape.get());
        c->own = std::make_unique<btRigidBody>(info);
        c->own->setUserPointer(&c->tag);
    }
    btRigidBody* o = c->own.get();
    o->setCollisionShape(c->shape.get());
    const bool kinematic = c->body != nullptr;
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    flags |= kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    o->setFriction(c->friction);
    o->setRestitution(c->bounciness);
    c->tag.bodyId = c->body ? c->body->id : 0;
    c->tag.trigger = c->trigger;
    c->tag.dynamic = false;
    c->tag.layer = c->layer;
    c->ownKinematic = kinematic;
    btTransform T = colliderPose(c);
    if (!finitePose(T, c->comp->gameObject())) T = btTransform::getIdentity();
    o->setWorldTransform(T);
    o->setInterpolationWorldTransform(T);
    o->setLinearVelocity(btVector3(0, 0, 0));
    o->setAngularVelocity(btVector3(0, 0, 0));
    o->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    o->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    // A reused object starts as a new one would (the world puts a static one to sleep on adding).
    o->forceActivationState(ACTIVE_TAG);
    o->setDeactivationTime(0);
    world.addRigidBody(o, int(groupOf(c->layer)), maskOf(c->layer));
    c->ownInWorld = true;
    c->tag.movedStep = stepNo;
    if (kinematic) wakeOwn(c);
    c->seenPose = c->comp->gameObject().poseVersion();
}

void WorldImpl::syncOwnIn(ColliderRec* c) {
    if (!c->ownInWorld) return;
    // Read by checkCollider in this sync; nothing since has moved an object.
    const uint32_t v = c->poseNow;
    if (v == c->seenPose) return;
    c->seenPose = v;
    btRigidBody* o = c->own.get();
    const btTransform T = colliderPose(c);
    if (!finitePose(T, c->comp->gameObject())) return;
    o->setWorldTransform(T);
    c->tag.movedStep = stepNo;
    if (c->ownKinematic) {
        wakeOwn(c);
    } else {
        o->setInterpolationWorldTransform(T);
        world.updateSingleAabb(o);
    }
}

void WorldImpl::setKinematic(Rigidbody* r, bool k) {
    if (r->kinematic_ == k) return;
    BodyRec* b = r->rec_.value;
    if (k) {
        // A held body stands still: nothing of the motion it was caught in is kept.
        r->heldVelocity_ = r->heldAngularVelocity_ = Vec3(0);
    } else if (b && b->dynamicInBullet) {
        b->rb->setLinearVelocity(bt(r->heldVelocity_));
        b->rb->setAngularVelocity(bt(r->heldAngularVelocity_));
    }
    r->kinematic_ = k;
    if (b) b->structureDirty = true;
}

// ---- the step -----------------------------------------------------------------------------------

void WorldImpl::sync(double stepDt) {
    dt = stepDt;
    ++stepNo;
    if (filterDirty) {
        filterDirty = false;
        for (auto& b : bodies) b->structureDirty = true;
        for (auto& c : colliders) c->ownDirty = true;
    }
    refreshAttachments();
    for (auto& b : bodies) b->chainStamp = b->obj->poseStampBelow(nullptr);
    // The records, components and objects of a level's colliders lie all over the heap: ask for
    // the next ones while checking this one.
    const size_t n = colliders.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 4 < n) __builtin_prefetch(colliders[i + 4].get());
        if (i + 2 < n) {
            const ColliderRec* next = colliders[i + 2].get();
            // The component's fields and the object's pose stamp and parent lie a line or two in.
            const char* comp = reinterpret_cast<const char*>(next->comp);
            const char* obj = reinterpret_cast<const char*>(next->obj);
            __builtin_prefetch(comp + 64);
            __builtin_prefetch(obj);
            __builtin_prefetch(obj + 64);
            __builtin_prefetch(obj + 128);
        }
        ColliderRec* c = colliders[i].get();
        checkCollider(c);
        // What the pass below will have to do for it, unless a body is rebuilt meanwhile.
        if (c->ownDirty || (c->ownInWorld && c->poseNow != c->seenPose)) ownTodo.push_back(c);
    }
    bodiesRebuilt = false;
    for (auto& b : bodies) {
        applyTuning(b.get());
        const int layer = b->comp->gameObject().layer();
        if (layer != b->layer && !b->structureDirty) {
            // A body's solid colliders meet others by the layer of the body's object.
            b->layer = layer;
            b->tag.layer = layer;
            if (b->inWorld && b->tag.dynamic) {
                world.removeRigidBody(b->rb.get());
                world.addRigidBody(b->rb.get(), int(groupOf(layer)), maskOf(layer));
                if (!b->useGravity) b->rb->setGravity(btVector3(0, 0, 0));
            }
        }
        if (b->structureDirty)
            rebuildBody(b.get());
        else
            syncBodyIn(b.get());
    }
    // A still collider needs nothing here: only the ones listed above are visited, in the same
    // order, unless a rebuilt body put its colliders back on their own.
    auto ownPass = [&](ColliderRec* c) {
        if (c->ownDirty)
            updateOwn(c);
        else
            syncOwnIn(c);
    };
    if (bodiesRebuilt) {
        for (auto& c : colliders) ownPass(c.get());
    } else {
        for (ColliderRec* c : ownTodo) ownPass(c);
    }
    ownTodo.clear();
    sleepStillOwn();
    configureJoints(true);
    applySprings();
    for (auto& b : bodies) {
        b->preVelocity = b->dynamicInBullet ? zk3(b->rb->getLinearVelocity()) : Vec3(0);
        b->ccdFromSet = b->dynamicInBullet && b->ccd;
        if (b->ccdFromSet) b->ccdFrom = b->rb->getWorldTransform();
    }
    // Every body that could still point at a retired shape has been rebuilt above.
    retiredShapes.clear();
}

void WorldImpl::writeBack() {
    for (auto& up : bodies) {
        BodyRec* b = up.get();
        if (!b->inWorld || !b->dynamicInBullet) continue;
        const btTransform& T = b->rb->getWorldTransform();
        const Quat q = zkq(T.getRotation());
        GameObject& obj = b->comp->gameObject();
        obj.setPosition(zk3(T.getOrigin()) - q * b->comOffset);
        obj.setRotation(q);
        b->seenPose = obj.poseVersion();
        for (ColliderRec* c : b->children)
            if (c) c->seenPose = c->comp->gameObject().poseVersion();
    }
}

}  // namespace zk::physics_detail

namespace zk {

void PhysicsWorld::physicsStep(double dt) {
    if (dt <= 0) return;
    physics_detail::WorldImpl& w = *impl_;
    // Many bodies joining at once (a level's build) may have taken the pool's spare blocks: the
    // pool is topped up then. One joining in the middle of a level (a fan's ring) takes from what
    // is left, without a malloc.
    const bool joined = w.bodiesJoined >= 4;
    w.bodiesJoined = 0;
    w.sync(dt);
    if (joined) physics_detail::keepBulletScratch();
    w.world.stepSimulation(btScalar(dt), 0);
    w.writeBack();
    w.buildEvents();
    w.dispatchEvents();
}

void PhysicsWorld::endFrame() { impl_->configureJoints(false); }

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t layers, bool triggers)
        : ClosestRayResultCallback(from, to), layerMask(layers), hitTriggers(triggers) {}
    uint32_t layerMask;
    bool hitTriggers;
    int childIndex = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* t = static_cast<const physics_detail::ObjTag*>(o->getUserPointer());
        if (!t) return false;
        if (t->body && !t->dynamic) return false;
        if (t->trigger && !hitTriggers) return false;
        return (layerMask >> (t->layer & 31)) & 1u;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};
}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           RaycastHit& hit, uint32_t layerMask, bool hitTriggers) const {
    const float len = glm::length(direction);
    if (len <= 0 || !(maxDistance > 0)) return false;
    const Vec3 dir = direction / len;
    const btVector3 from = physics_detail::bt(origin), to = physics_detail::bt(origin + dir * maxDistance);
    RayCallback cb(from, to, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    auto* t = static_cast<const physics_detail::ObjTag*>(cb.m_collisionObject->getUserPointer());
    physics_detail::ColliderRec* c = t->collider;
    if (!c && t->body) {
        const auto& ch = t->body->children;
        if (cb.childIndex >= 0 && size_t(cb.childIndex) < ch.size())
            c = ch[size_t(cb.childIndex)];
        else if (ch.size() == 1)
            c = ch[0];
    }
    if (!c) return false;
    hit.collider = c->comp;
    hit.rigidbody = c->body ? c->body->comp : nullptr;
    hit.point = physics_detail::zk3(cb.m_hitPointWorld);
    hit.normal = glm::normalize(physics_detail::zk3(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

}  // namespace zk
