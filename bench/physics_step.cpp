// Cost of one physics step on a scene shaped like a 22-block level: a held hub carrying ~150 solid
// colliders and 30 triggers, three sprung platforms, two motor-driven hinged arms and one small
// continuous-collision sphere bouncing up and down. Measured through our layer (a full engine
// frame of one step) and on a bare Bullet world holding the same shapes; compare the two
// BM_*Step figures of each pair (Ours / Bare) for the layer's overhead.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/physics/physics.h"

namespace {

using namespace zk;

constexpr int kBlocks = 22;
constexpr float kBlockHeight = 2;
constexpr int kSolidsPerBlock = 7;  // 154 solids
constexpr int kTriggerEvery = 5;    // one trigger per 5 solids gives ~30 triggers
constexpr double kDt = 0.02;

// Where the pieces of block `b` sit, in the hub's frame.
struct Piece {
    Vec3 pos;
    Vec3 size;
    bool trigger;
};

std::vector<Piece> levelPieces() {
    std::vector<Piece> out;
    int n = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const float y = b * kBlockHeight;
        for (int k = 0; k < kSolidsPerBlock; ++k) {
            const float a = float(k) / kSolidsPerBlock * 6.2831853f;
            out.push_back({Vec3(std::sin(a), y + 0.3f * k, std::cos(a)), Vec3(0.8f, 0.15f, 0.4f), false});
            if (++n % kTriggerEvery == 0)
                out.push_back({Vec3(1.3f * std::sin(a), y + 0.3f * k + 0.5f, 1.3f * std::cos(a)), Vec3(0.5f, 1.2f, 0.5f), true});
        }
    }
    return out;
}

Vec3 bedPos(int i) { return Vec3(0, 3 + 12.0f * i, 1.3f); }
Vec3 armPivot(int i) { return Vec3(0.6f, 8 + 20.0f * i, 1.3f); }

// Turns the hub a little every step, as the column does while easing into a turn.
class HubTurner : public ComponentT<HubTurner> {
public:
    bool turning = false;
    float angle = 0;
    void fixedUpdate() override {
        if (!turning) return;
        angle += 1.5f;
        gameObject().setRotation(angleAxisDegrees(std::sin(glm::radians(angle)) * 45, kUp));
    }
};

// Keeps the ball bouncing: re-launch when it comes down to the floor.
class Bouncer : public ComponentT<Bouncer> {
public:
    void fixedUpdate() override {
        auto* rb = gameObject().getComponent<Rigidbody>();
        if (gameObject().position().y < 0.5f && rb->velocity().y <= 0) rb->setVelocity(Vec3(0, 20, 0));
    }
};

struct OurLevel {
    Engine engine;
    PhysicsWorld& world = engine.addSubsystem<PhysicsWorld>();
    HubTurner* turner = nullptr;

    explicit OurLevel(bool turning) {
        Scene& s = engine.scene();
        GameObject& hub = s.create("hub");
        hub.addComponent<Rigidbody>().setKinematic(true);
        turner = &hub.addComponent<HubTurner>();
        turner->turning = turning;
        for (const Piece& p : levelPieces()) {
            GameObject& g = s.create("piece", &hub);
            g.setLocalPosition(p.pos);
            auto& c = g.addComponent<BoxCollider>();
            c.size = p.size;
            c.isTrigger = p.trigger;
        }
        for (int i = 0; i < 3; ++i) {
            GameObject& bed = s.create("bed", &hub);
            bed.setLocalPosition(bedPos(i));
            bed.addComponent<BoxCollider>().size = Vec3(0.8f, 0.1f, 0.6f);
            auto& rb = bed.addComponent<Rigidbody>();
            rb.freezeRotation = true;
            for (float x : {-0.4f, 0.4f}) {
                auto& sp = bed.addComponent<SpringJoint>();
                sp.connectedBody = hub.getComponent<Rigidbody>();
                sp.anchor = Vec3(x, 0, 0);
                sp.spring = 300;
                sp.damper = 2;
            }
        }
        for (int i = 0; i < 2; ++i) {
            GameObject& arm = s.create("arm");
            arm.setPosition(armPivot(i) + Vec3(0.5f, 0, 0));
            arm.addComponent<BoxCollider>().size = Vec3(1, 0.15f, 0.15f);
            arm.addComponent<Rigidbody>().useGravity = false;
            auto& h = arm.addComponent<HingeJoint>();
            h.anchor = Vec3(-0.5f, 0, 0);
            h.axis = Vec3(0, 0, 1);
            h.useMotor = true;
            h.motor.targetVelocity = 120;
            h.motor.force = 20;
        }
        GameObject& floor = s.create("floor");
        floor.setPosition(Vec3(0, -0.1f, 1.3f));
        floor.addComponent<BoxCollider>().size = Vec3(2, 0.2f, 2);
        GameObject& ball = s.create("ball");
        ball.setPosition(Vec3(0, 0.3f, 1.3f));
        ball.addComponent<SphereCollider>().radius = 0.2f;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.continuousCollision = true;
        rb.freezePositionX = rb.freezePositionZ = true;
        ball.addComponent<Bouncer>();
        for (int i = 0; i < 10; ++i) engine.frame(kDt);
    }
};

void BM_OursStep(benchmark::State& state) {
    OurLevel level(state.range(0) != 0);
    for (auto _ : state) level.engine.frame(kDt);
    state.counters["colliders"] = double(level.world.colliderCount());
    state.counters["pairs"] = double(level.world.touchingPairCount());
}
BENCHMARK(BM_OursStep)->Arg(0)->Arg(1)->ArgName("turning");

// The same shapes straight on Bullet: one object per piece, kinematic and moved by hand when the
// hub turns; triggers without contact response; springs as 6-dof spring constraints.
struct BareLevel {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    std::vector<std::pair<btRigidBody*, Vec3>> pieces;  // kinematic pieces and their hub-local place
    btRigidBody* hub = nullptr;
    btRigidBody* ball = nullptr;
    bool turning;
    float angle = 0;

    // The hub's pieces never meet each other (group 2 left out of their mask), as in our layer.
    btRigidBody* add(btCollisionShape* shape, float mass, const btTransform& t, int flags, bool piece = false) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
        rb->setWorldTransform(t);
        rb->setCollisionFlags(rb->getCollisionFlags() | flags);
        rb->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(rb.get(), piece ? 2 : 1, piece ? ~2 : -1);
        bodies.push_back(std::move(rb));
        return bodies.back().get();
    }
    btCollisionShape* box(Vec3 size) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        return shapes.back().get();
    }

    explicit BareLevel(bool turn) : turning(turn) {
        world.setGravity(btVector3(0, -9.81f, 0));
        shapes.push_back(std::make_unique<btEmptyShape>());
        hub = add(shapes.back().get(), 0, btTransform::getIdentity(), btCollisionObject::CF_KINEMATIC_OBJECT);
        for (const Piece& p : levelPieces()) {
            int flags = btCollisionObject::CF_KINEMATIC_OBJECT;
            if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            btRigidBody* rb = add(box(p.size), 0, btTransform(btQuaternion::getIdentity(), btVector3(p.pos.x, p.pos.y, p.pos.z)), flags, true);
            pieces.emplace_back(rb, p.pos);
        }
        for (int i = 0; i < 3; ++i) {
            const Vec3 bp = bedPos(i);
            btRigidBody* bed = add(box(Vec3(0.8f, 0.1f, 0.6f)), 1, btTransform(btQuaternion::getIdentity(), btVector3(bp.x, bp.y, bp.z)), 0);
            bed->setAngularFactor(0);
            auto sp = std::make_unique<btGeneric6DofSpring2Constraint>(*bed, *hub, btTransform::getIdentity(),
                                                                       btTransform(btQuaternion::getIdentity(), btVector3(bp.x, bp.y, bp.z)));
            sp->setLinearLowerLimit(btVector3(1, 1, 1));
            sp->setLinearUpperLimit(btVector3(-1, -1, -1));
            for (int a = 0; a < 3; ++a) {
                sp->enableSpring(a, true);
                sp->setStiffness(a, 600);
                sp->setDamping(a, 4);
            }
            world.addConstraint(sp.get(), true);
            constraints.push_back(std::move(sp));
        }
        for (int i = 0; i < 2; ++i) {
            const Vec3 pv = armPivot(i);
            btRigidBody* arm = add(box(Vec3(1, 0.15f, 0.15f)), 1, btTransform(btQuaternion::getIdentity(), btVector3(pv.x + 0.5f, pv.y, pv.z)), 0);
            arm->setGravity(btVector3(0, 0, 0));
            auto h = std::make_unique<btHingeConstraint>(*arm, btVector3(-0.5f, 0, 0), btVector3(0, 0, 1));
            h->enableAngularMotor(true, glm::radians(120.0f), 20 * float(kDt));
            world.addConstraint(h.get(), true);
            constraints.push_back(std::move(h));
        }
        add(box(Vec3(2, 0.2f, 2)), 0, btTransform(btQuaternion::getIdentity(), btVector3(0, -0.1f, 1.3f)), 0);
        shapes.push_back(std::make_unique<btSphereShape>(0.2f));
        ball = add(shapes.back().get(), 1, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.3f, 1.3f)), 0);
        ball->setCcdMotionThreshold(0.2f);
        ball->setCcdSweptSphereRadius(0.16f);
        ball->setLinearFactor(btVector3(0, 1, 0));
        for (int i = 0; i < 10; ++i) step();
    }

    void step() {
        if (turning) {
            angle += 1.5f;
            const btQuaternion q(btVector3(0, 1, 0), glm::radians(std::sin(glm::radians(angle)) * 45));
            hub->setWorldTransform(btTransform(q));
            for (auto& [rb, local] : pieces)
                rb->setWorldTransform(btTransform(q) * btTransform(btQuaternion::getIdentity(), btVector3(local.x, local.y, local.z)));
        }
        if (ball->getWorldTransform().getOrigin().y() < 0.5f && ball->getLinearVelocity().y() <= 0)
            ball->setLinearVelocity(btVector3(0, 20, 0));
        world.stepSimulation(btScalar(kDt), 0);
        // Reading the touching pairs is part of any trigger layer's step.
        int touching = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        benchmark::DoNotOptimize(touching);
    }
};

void BM_BareStep(benchmark::State& state) {
    BareLevel level(state.range(0) != 0);
    for (auto _ : state) level.step();
    state.counters["objects"] = double(level.world.getNumCollisionObjects());
}
BENCHMARK(BM_BareStep)->Arg(0)->Arg(1)->ArgName("turning");

}  // namespace

BENCHMARK_MAIN();
