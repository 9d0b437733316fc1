#pragma once
// Internals of the physics world: the records that tie components to Bullet objects. Only the
// physics sources include this.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics.h"

namespace zk::physics_detail {

inline btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 zk3(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat zkq(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform btPose(const Vec3& p, const Quat& q) { return btTransform(bt(q), bt(p)); }

struct BodyRec;
struct ColliderRec;

// Attached as user pointer to every collision object we add: what the pair filter and the event
// collection need to know without touching components.
struct ObjTag {
    uint32_t bodyId = 0;       // 0: no body (static collider)
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;      // the compound of a dynamic body
    ColliderRec* collider = nullptr;  // set for a collider's own object
    BodyRec* body = nullptr;          // set for a body's object
    uint32_t movedStep = 0;   // the step in which the object was last placed or (re)added
};

struct WorldImpl;

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms (4.4 MB,
// taken at start-up whatever the scene). A level has a few dozen pairs in the world; what goes
// beyond the pools comes from the block pool.
inline btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

// Counts per body pair, sorted by key. A joint coming into the world (a block shown again) adds
// its pair and one leaving takes it out: with room kept for them, neither allocates.
class PairCounts {
public:
    PairCounts() { v_.reserve(64); }
    bool empty() const { return v_.empty(); }
    bool contains(uint64_t key) const {
        auto it = lower(key);
        return it != v_.end() && it->first == key;
    }
    // The count of `key`, added at 0 when absent.
    int& at(uint64_t key) {
        auto it = lower(key);
        if (it == v_.end() || it->first != key) it = v_.insert(it, {key, 0});
        return it->second;
    }
    // Lowers the count of `key`; true when it reached 0 and the pair went.
    bool release(uint64_t key) {
        auto it = lower(key);
        if (it == v_.end() || it->first != key) return false;
        if (--it->second > 0) return false;
        v_.erase(it);
        return true;
    }

private:
    using Vec = std::vector<std::pair<uint64_t, int>>;
    Vec::const_iterator lower(uint64_t key) const {
        return std::lower_bound(v_.begin(), v_.end(), key, [](const auto& p, uint64_t k) { return p.first < k; });
    }
    Vec::iterator lower(uint64_t key) {
        return std::lower_bound(v_.begin(), v_.end(), key, [](const auto& p, uint64_t k) { return p.first < k; });
    }
    Vec v_;
};

// Puts Bullet's allocations on the block pool (once per process). Runs before main and again,
// harmlessly, when a world is made.
void installBulletMemory();
// Tops up the block pool's small sizes that Bullet's per-step scratch arrays take.
void keepBulletScratch();

struct ColliderRec {
    // What every step reads comes first, together (the rest only when something changed).
    Collider* comp = nullptr;
    GameObject* obj = nullptr;        // the collider's object
    // The component is exactly a BoxCollider or a SphereCollider, whose shape fields are
    // compared directly (any other kind is asked for its shape).
    enum class Plain : uint8_t { No, Box, Sphere } plain = Plain::No;
    uint32_t seenPose = 0;
    uint32_t poseNow = 0;              // the object's pose version as read at the start of this sync
    bool trigger = false;
    bool shapeDirty = true;
    bool inCompound = false;
    bool ownInWorld = false;
    bool ownDirty = true;              // own object needs (re)adding with new flags or filter
    bool ownKinematic = false;
    int layer = 0;
    Vec3 center{0};
    float friction = 0.6f, bounciness = 0;
    ColliderShape desc;               // what the shape was built from
    BodyRec* body = nullptr;          // the body it belongs to, or nullptr

    WorldImpl* world = nullptr;
    uint32_t id = 0;                  // a new one each time it joins the world
    // Out of the world (object inactive or collider disabled) but kept built, so switching block
    // objects back on costs no allocation. Lives in WorldImpl::parked meanwhile.
    bool parked = false;
    GameObject* parentSeen = nullptr;  // the object's parent when the body was last looked up

    // The shape as built, and what else it was built from.
    std::unique_ptr<btCollisionShape> shape;
    std::vector<Vec3> points;
    Vec3 scale{1};
    float volume = 0;

    // Either a child of its body's compound (inCompound), or its own object.
    int childIndex = -1;
    btTransform childTransform;       // relative to the body's centre-of-mass frame
    std::unique_ptr<btRigidBody> own;
    bool ownAwake = false;             // kinematic own object listed in WorldImpl::awakeKinematic
    ObjTag tag;
};

struct BodyRec {
    WorldImpl* world = nullptr;
    uint32_t id = 0;
    Rigidbody* comp = nullptr;
    GameObject* obj = nullptr;   // the body's object
    uint64_t chainStamp = 0;     // the newest pose stamp on its chain, read at the start of a sync
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::vector<ColliderRec*> colliders;  // attached, in attachment order
    std::vector<ColliderRec*> children;   // compound children in child-index order
    ObjTag tag;
    bool inWorld = false;
    bool dynamicInBullet = false;   // the Bullet body is currently built as a dynamic body
    bool structureDirty = true;
    bool refilter = false;
    bool heldAwake = false;  // kinematic and listed in WorldImpl::awakeHeld
    uint32_t seenPose = 0;
    int layer = 0;
    Vec3 comLocal{0};      // centre of mass in the object's local (scaled) frame
    Vec3 comOffset{0};     // comLocal scaled: from the object origin, in the object's rotation frame
    // Tuning as applied.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = true, freezeRotation = false, fx = false, fy = false, fz = false, ccd = false;
    double dampingDt = 0;
    Vec3 preVelocity{0};
    // Pose before the step of a continuous body, for the trigger sweep.
    btTransform ccdFrom = btTransform::getIdentity();
    bool ccdFromSet = false;
    // Continuous forces asked for while the Bullet body was not yet dynamic.
    Vec3 pendingForce{0}, pendingTorque{0};
};

struct JointRec {
    WorldImpl* world = nullptr;
    uint32_t id = 0;
    Component* comp = nullptr;
    bool hinge = false;
    BodyRec* bodyA = nullptr;
    BodyRec* bodyB = nullptr;
    Rigidbody* connectedSeen = nullptr;
    bool configured = false;
    bool autoSeen = false;
    Vec3 anchorSeen{0};
    // Hinge only.
    std::unique_ptr<btHingeConstraint> constraint;
    bool constraintInWorld = false;
    Vec3 axisSeen{0}, connectedAnchorSeen{0};
    Vec3 comASeen{0}, comBSeen{0};   // the frames are kept relative to the bodies' centres of mass
    bool enableCollisionSeen = false;
    bool haveRef = false;
    Quat refRel = identityQuat();   // rotation of A relative to B when first configured
    uint64_t ignoreKey = 0;         // body pair whose collisions this joint switches off
    // Limits and motor as last handed to `appliedTo` (the constraint then built).
    const btHingeConstraint* appliedTo = nullptr;
    float loSet = 0, hiSet = 0, rateSet = 0, impulseSet = 0;
    bool motorOnSet = false;
    // The body of the joint's own object as last looked up, good while WorldImpl::bodiesGen holds.
    BodyRec* ownBody = nullptr;
    uint32_t ownGen = 0;
};

// One touching pair found after a step. lo/hi are collider ids, lo < hi.
struct PairHit {
    uint64_t key = 0;
    uint32_t lo = 0, hi = 0;
    bool trigger = false;
    float depth = 0;
    Vec3 point{0};
    Vec3 normalToLo{0};  // pushes lo away from hi
    // The records of lo and hi, good while no collider has left the world since the hit was
    // found (WorldImpl::collidersLeft).
    ColliderRec* recLo = nullptr;
    ColliderRec* recHi = nullptr;
};

struct Event {
    enum class Type { Enter, Stay, Exit } type;
    PairHit hit;
};

inline uint64_t pairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(a) << 32) | b;
}

// The dispatcher knows its world, so the near callback can tell which objects moved this step.
struct Dispatcher : btCollisionDispatcher {
    Dispatcher(btCollisionConfiguration* c, WorldImpl* w) : btCollisionDispatcher(c), owner(w) {}
    WorldImpl* owner;
};

// The solver with room for a level's islands made up front: its scratch arrays only grow, and
// one growing in the middle of a level (a new largest island) was an allocation in a frame.
struct Solver : btSequentialImpulseConstraintSolver {
    Solver() {
        m_tmpSolverBodyPool.reserve(128);
        m_tmpSolverContactConstraintPool.reserve(256);
        m_tmpSolverNonContactConstraintPool.reserve(64);
        m_tmpSolverContactFrictionConstraintPool.reserve(512);
        m_tmpSolverContactRollingFrictionConstraintPool.reserve(64);
        m_orderTmpConstraintPool.reserve(256);
        m_orderNonContactConstraintPool.reserve(64);
        m_orderFrictionConstraintPool.reserve(512);
        m_tmpConstraintSizesPool.reserve(64);
    }
};

struct WorldImpl : btOverlapFilterCallback {
    explicit WorldImpl(PhysicsWorld* owner);
    ~WorldImpl() override;

    PhysicsWorld* owner;
    btDefaultCollisionConfiguration config{collisionPools()};
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    Solver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    Vec3 gravity{0, -9.81f, 0};
    uint32_t masks[kLayerCount];
    bool filterDirty = false;   // the layer matrix changed: re-add everything
    bool attachDirty = true;    // a body joined or left: colliders look up their body again
    double dt = 0.02;
    uint32_t stepNo = 1;        // counts syncs: what ObjTag::movedStep compares with

    uint32_t nextId = 1;
    uint32_t bodiesGen = 1;     // bumped whenever a body joins or leaves
    int bodiesJoined = 0;       // bodies that joined since the last step
    uint64_t hierarchySeen = 0; // GameObject::hierarchyStamp() when attachments were last refreshed
    std::vector<std::unique_ptr<BodyRec>> bodies;
    // Records of bodies that left the world, reused by the next to join: pooled objects with
    // bodies (a fan's rings) come and go every few steps without allocating.
    std::vector<std::unique_ptr<BodyRec>> spareBodies;
    std::vector<std::unique_ptr<ColliderRec>> colliders;  // in the world, ascending id
    std::vector<std::unique_ptr<ColliderRec>> parked;     // out of the world, kept built
    std::vector<std::unique_ptr<JointRec>> joints;
    std::vector<std::unique_ptr<JointRec>> spareJoints;  // records of joints that left, reused
    // Shapes a body's compound (or the body itself) may still point at until that body is rebuilt
    // in the next sync; freed at the end of it.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    PairCounts ignoredPairs;  // body pairs that never collide (joints)

    std::vector<PairHit> touching;   // sorted by key: the pairs touching after the last step
    std::vector<Event> events;
    // Storage handed back and forth with touching and events, so a step allocates nothing.
    std::vector<PairHit> pairScratch;
    std::vector<Event> eventScratch;
    std::vector<std::pair<ColliderRec*, btVector3>> sweepHits;  // reused by the trigger sweep

    // Kinematic colliders that did not move sleep in Bullet, which then neither recomputes
    // their velocity and bounds nor tests them against other still objects; they are listed here
    // so the check for ones that stopped does not walk every collider.
    std::vector<ColliderRec*> awakeKinematic;
    // The same for kinematic bodies (the hub's, the initial block's): awake in a step that moves
    // them, asleep from the first that does not.
    std::vector<BodyRec*> awakeHeld;
    // Colliders whose own object the sync has to add, re-add or move, found while checking them.
    std::vector<ColliderRec*> ownTodo;
    bool bodiesRebuilt = false;
    // Counts colliders leaving the world (removed or parked): while it holds, the records named
    // by touching pairs are still theirs.
    uint32_t collidersLeft = 0;  // in this sync, so every collider is looked at again

    // Neither dynamic nor placed this step: its contacts with other still objects stand as they are.
    bool still(const ObjTag* t) const { return t && !t->dynamic && t->movedStep != stepNo; }
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
    void wakeOwn(ColliderRec* c);
    void wakeHeld(BodyRec* b);
    void unlistHeld(BodyRec* b);
    void sleepStillOwn();

    // ---- btOverlapFilterCallback ----
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    bool pairAllowed(const ObjTag& a, const ObjTag& b) const;

    // ---- registration ----
    void addBody(Rigidbody* rb);
    void removeBody(BodyRec* b);
    void addCollider(Collider* c);
    void removeCollider(ColliderRec* c);
    void parkCollider(ColliderRec* c);
    void unparkCollider(ColliderRec* c);
    ColliderRec* liveCollider(uint32_t id) const;  // the record in the world with this id, or null
    void retireShape(ColliderRec* c);
    void addJoint(Component* j, bool hinge);
    void removeJoint(JointRec* j);
    void forgetPairsOf(uint32_t colliderId);

    // ---- structure and sync (world.cpp) ----
    void sync(double dt);
    void refreshAttachments();
    BodyRec* findBodyFor(const Collider* c) const;
    void attach(ColliderRec* c, BodyRec* b);
    void detach(ColliderRec* c);
    void checkCollider(ColliderRec* c);
    bool buildShape(ColliderRec* c);
    void applyTuning(BodyRec* b);
    void rebuildBody(BodyRec* b);
    void syncBodyIn(BodyRec* b);
    void syncOwnIn(ColliderRec* c);
    void updateOwn(ColliderRec* c);
    void removeOwn(ColliderRec* c);
    void writeBack();
    btTransform bodyPoseFromObject(const BodyRec* b) const;
    btTransform colliderPose(const ColliderRec* c) const;
    void setKinematic(Rigidbody* r, bool k);

    // ---- joints (joints.cpp) ----
    // Configuration (connected anchors) always; constraints only when `build` (before a step).
    void configureJoints(bool build);
    void configureJoint(JointRec* j, bool build);
    BodyRec* ownBodyOf(const Component* joint) const;
    float hingeAngle(const JointRec* j) const;
    float hingeRate(const JointRec* j) const;
    void buildHinge(JointRec* j);
    void dropHinge(JointRec* j);
    void applyHingeSettings(JointRec* j);
    void setHingeLimit(JointRec* j, float lo, float hi);
    void setIgnore(JointRec* j, uint64_t key);
    void applySprings();
    void releaseJointsOf(BodyRec* b);
    void refilterPair(uint64_t key);
    void refilterNow(BodyRec* b);

    // ---- events (events.cpp) ----
    void collectPairs(std::vector<PairHit>& out);
    void sweepTriggers(std::vector<PairHit>& out);
    void buildEvents();
    void dispatchEvents();
    Vec3 velocityOf(const ColliderRec* c) const;

    uint32_t groupOf(int layer) const { return 1u << (layer & 31); }
    int maskOf(int layer) const { return int(masks[layer & 31]); }
};

// The collider a contact point names: the object's own collider, or the child of a body's
// compound at `index` (its only child when Bullet gives no index).
inline ColliderRec* colliderOf(const btCollisionObject* o, int index) {
    auto* t = static_cast<const ObjTag*>(o->getUserPointer());
    if (!t) return nullptr;
    if (t->collider) return t->collider;
    if (t->body) {
        const auto& ch = t->body->children;
        if (index >= 0 && size_t(index) < ch.size()) return ch[size_t(index)];
        if (ch.size() == 1) return ch[0];
    }
    return nullptr;
}

}  // namespace zk::physics_detail
