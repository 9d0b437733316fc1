#pragma once
// Rigid bodies, colliders, triggers and joints, simulated by Bullet.
//
// The world is a Subsystem: `engine.addSubsystem<PhysicsWorld>()`. Components register with the
// current engine's world in onEnable and leave it in onDisable / onDestroy; without a world they
// keep their fields and do nothing.
//
// One physics step (Subsystem::physicsStep, 0.02 s of scaled time, one Bullet step):
//   1. structure: colliders find their body (their own object or the nearest parent with an
//      enabled Rigidbody), shapes and layers that changed are rebuilt, joints are configured;
//   2. transforms in: objects whose GameObject pose changed since the world last wrote it
//      (poseVersion) are moved in Bullet; a kinematic body and the colliders of a kinematic body
//      follow their transform and push what they meet; a dynamic body that game code moved is
//      teleported and keeps its velocity;
//   3. spring forces, then the Bullet step;
//   4. transforms out: every dynamic body writes its world pose to its GameObject;
//   5. events: touching pairs are diffed against the previous step and the callbacks run, as data
//      collected first, on the components of both sides.
//
// Shapes: the solid colliders of a dynamic body form its shape (a single collider centred on the
// body is used as it is; several form a compound, which Bullet only sees touching something once
// it overlaps, so it may sink up to one step of motion; swept collision needs the single form).
// Every other collider (static, of a kinematic body, or a trigger) is its own collision object
// following its own transform, so switching block objects on and off never rebuilds anything large.
// A collider looks up its body again when any body joins or leaves the world or when its own
// object is reparented (reparenting an ancestor is not noticed). Add the PhysicsWorld to the
// engine before creating physics objects: components that found no world stay inert.
//
// Pairs that never meet: colliders of one body; two colliders without a dynamic body between them
// unless one is a trigger; a trigger and anything when neither side has a Rigidbody; bodies joined
// by a joint with enableCollision false; layers switched apart in the layer matrix (triggers too).
//
// Events: a trigger pair touches when Bullet reports a contact point at distance <= 0, a solid pair
// within 0.01 (so resting contact does not flicker). Enter is reported in
// the first step a pair touches, stay in every following step, exit in the first step it no longer
// does. A collider that leaves the world (its object deactivated or destroyed, the collider disabled)
// reports nothing further: no exit is sent for the pairs it was in. Enabling a collider that
// already overlaps something reports an enter at the next step. Callbacks go to every enabled
// component of the collider's GameObject and, when the collider belongs to a body on another
// object, of the body's GameObject too. Inside a callback, velocities read the result of the step
// (after the solver's response). A callback may disable, deactivate or destroy anything: events for
// a receiver that has left the world are dropped.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/scene/component.h"
#include "platform/scene/layers.h"
#include "platform/scene/math.h"

namespace zk {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
struct ColliderRec;
struct JointRec;
struct WorldImpl;
}  // namespace physics_detail

// ---- Rigidbody ------------------------------------------------------------------------------
// On the object that owns the body. Tuning fields may be changed at any time; they are applied
// before the next step.
class Rigidbody : public ComponentT<Rigidbody> {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass = 1;             // kg; values <= 0 are treated as a tiny mass
    float drag = 0;             // 1/s: linear speed is divided by (1 + drag * step) each step
    float angularDrag = 0.05f;  // 1/s: same for the turn rate
    bool useGravity = true;
    bool freezeRotation = false;  // no turning from contacts, joints or torques
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;  // world axes
    bool continuousCollision = false;  // swept collision for small fast bodies (the ball)

    // A kinematic body is held: it moves only through its transform, is untouched by gravity,
    // contacts and joints, and pushes dynamic bodies it meets. Switchable at run time.
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);

    // World-space linear velocity (units/s). Making a body kinematic stops it: its velocity
    // reads zero until set. A velocity set while kinematic is kept, not simulated, and becomes
    // the body's velocity when it is made dynamic again.
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    // World-space angular velocity in radians per second, kept the same way while kinematic.
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);

    enum class ForceMode {
        Force,           // newtons, applied over the next step: dv = f / mass * step
        Acceleration,    // units/s², applied over the next step, mass ignored
        Impulse,         // at once: dv = f / mass
        VelocityChange,  // at once: dv = f
    };
    // Ignored while kinematic. Continuous modes act in the next Bullet step (from fixedUpdate: this
    // step; from a physics callback: the following one).
    void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // Centre of mass in the object's local frame. Until set it is the volume-weighted centre of
    // the body's solid colliders (the origin when it has none).
    void setCenterOfMass(const Vec3& local);
    void resetCenterOfMass();
    Vec3 centerOfMass() const;
    Vec3 worldCenterOfMass() const;

    // Bodies never fall asleep in this world; wakeUp only refreshes contact caching after game
    // code has moved things around the body.
    void wakeUp();

    // True while the body is part of a world.
    bool inWorld() const { return *rec_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    bool kinematic_ = false;
    bool comSet_ = false;
    Vec3 com_{0};
    Vec3 heldVelocity_{0};         // the velocity while kinematic or out of the world
    Vec3 heldAngularVelocity_{0};
    RuntimeOnly<physics_detail::BodyRec*> rec_;
};

// ---- Colliders ------------------------------------------------------------------------------
// What a collider asks the world to build; compared every step so field edits take effect.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, ConvexMesh };
    Kind kind = Kind::Box;
    Vec3 size{0};                             // box: full size
    float radius = 0;                         // sphere, capsule
    float height = 0;                         // capsule: total height, caps included
    int direction = 1;                        // capsule: 0 x, 1 y, 2 z
    const std::vector<Vec3>* points = nullptr;  // convex mesh
};

// A collider leaves the world when its object is deactivated or it is disabled, and keeps what it
// built meanwhile: enabling it again puts it back without rebuilding, unless its shape changed.
class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o);
    ~Collider() override;

    bool isTrigger = false;  // reports overlaps, never pushes or is pushed
    Vec3 center{0};          // in the object's local frame (scaled with it)
    float friction = 0.6f;   // combined with the other side's by averaging
    float bounciness = 0;    // 0 no bounce .. 1 elastic; combined by averaging

    // The body this collider belongs to: the enabled Rigidbody on its own object or on the nearest
    // parent that has one; nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    bool inWorld() const;

    virtual ColliderShape shape() const = 0;

    void onEnable() override;
    void onDisable() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    RuntimeOnly<physics_detail::ColliderRec*> rec_;
};

class BoxCollider : public ComponentT<BoxCollider, Collider> {
public:
    Vec3 size{1};
    ColliderShape shape() const override;
};

class SphereCollider : public ComponentT<SphereCollider, Collider> {
public:
    float radius = 0.5f;
    ColliderShape shape() const override;
};

class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
public:
    float radius = 0.5f;
    float height = 2;   // total, caps included; below 2 * radius it is a sphere
    int direction = 1;  // axis of the capsule: 0 x, 1 y, 2 z
    ColliderShape shape() const override;
};

// The convex hull of the given points (local frame). Fewer than four points: no shape (logged).
class MeshCollider : public ComponentT<MeshCollider, Collider> {
public:
    std::vector<Vec3> points;
    ColliderShape shape() const override;
};

// What a collision callback receives: "the other" side, seen from the receiver.
struct Collision {
    Rigidbody* rigidbody = nullptr;  // the other body; nullptr for a static collider
    Collider* collider = nullptr;    // the other collider
    GameObject* gameObject = nullptr;  // the other body's object, or the collider's when static
    Vec3 relativeVelocity{0};  // the other side's velocity minus the receiver's, before the step
    Vec3 point{0};             // a contact point in world space (the deepest one)
    Vec3 normal{0};            // unit, pointing from the other side towards the receiver
};

// ---- Joints ---------------------------------------------------------------------------------
// A joint sits on an object with a Rigidbody and ties it to `connectedBody` (empty: the world).
// `anchor` is in the body object's local frame; `connectedAnchor` in the connected body's local
// frame, or in world space without one. With autoConfigureConnectedAnchor on, the connected anchor
// is computed from the current poses (and written to the field) whenever the joint is configured:
// when it joins the world and when connectedBody, anchor or the switch itself change. These
// changes are picked up at the end of every frame and before every step, so a joint cloned and
// placed during a frame takes its anchor from where it was placed, and switching the flag off
// afterwards freezes that anchor. A joint whose connected body is not in the world does nothing.

class HingeJoint : public ComponentT<HingeJoint> {
public:
    HingeJoint() = default;
    HingeJoint(const HingeJoint& o);
    ~HingeJoint() override;

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0};
    Vec3 axis{1, 0, 0};  // in the body object's local frame
    Vec3 connectedAnchor{0};
    bool autoConfigureConnectedAnchor = true;
    bool enableCollision = false;  // let the two joined bodies collide

    // Positive velocities and angles turn the body about its axis by the right-hand rule.
    bool useMotor = false;
    struct Motor {
        float targetVelocity = 0;  // degrees per second
        float force = 0;           // largest torque the motor uses (N·m)
    } motor;
    bool useLimits = false;
    struct Limits {
        float min = 0;  // degrees from the pose the joint was first configured in
        float max = 0;
    } limits;

    // Applies field changes now (they are also applied before every step).
    void refresh();
    // Current angle (degrees) from the pose the joint was first configured in, and its rate.
    float angle() const;
    float velocity() const;

    void onEnable() override;
    void onDisable() override;
    void visitRefs(RefVisitor& v) override { v("connectedBody", connectedBody); }

private:
    friend struct physics_detail::WorldImpl;
    RuntimeOnly<physics_detail::JointRec*> rec_;
};

// A spring between the two anchors: when their distance leaves [minDistance, maxDistance] it
// pulls (or pushes) them back with `spring` N per unit of excess, damped by `damper` N per unit/s
// of the rate at which the distance changes. Rotation stays free. Integrated explicitly: keep
// sqrt(spring / mass) * 0.02 well below 2.
class SpringJoint : public ComponentT<SpringJoint> {
public:
    SpringJoint() = default;
    SpringJoint(const SpringJoint& o);
    ~SpringJoint() override;

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0};
    Vec3 connectedAnchor{0};
    bool autoConfigureConnectedAnchor = true;
    bool enableCollision = false;
    float spring = 10;
    float damper = 0.2f;
    float minDistance = 0;
    float maxDistance = 0;

    void onEnable() override;
    void onDisable() override;
    void visitRefs(RefVisitor& v) override { v("connectedBody", connectedBody); }

private:
    friend struct physics_detail::WorldImpl;
    RuntimeOnly<physics_detail::JointRec*> rec_;
};

// ---- Queries ---------------------------------------------------------------------------------
struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
};

// ---- The world ------------------------------------------------------------------------------
class PhysicsWorld : public Subsystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current engine's world, or nullptr.
    static PhysicsWorld* current();

    Vec3 gravity() const;          // default (0, -9.81, 0)
    void setGravity(Vec3 g);

    // Layer matrix: which layers meet (all by default). Symmetric; triggers obey it too.
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;

    // The closest collider hit by the ray (direction need not be unit), on layers in `layerMask`;
    // triggers only when `hitTriggers`. Uses the poses of the last step.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask = 0xffffffffu, bool hitTriggers = false) const;

    // Counts for tests and benchmarks.
    size_t bodyCount() const;
    size_t colliderCount() const;
    size_t touchingPairCount() const;

    void physicsStep(double dt) override;
    void endFrame() override;

private:
    friend class Rigidbody;
    friend class Collider;
    friend class HingeJoint;
    friend class SpringJoint;
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace zk
