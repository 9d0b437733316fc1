// Cost of one physics step through our layer (a full engine frame of one step) against a bare
// Bullet world holding the same shapes, set up the way the layer sets up its own (see
// docs/performance.md for the two configurations side by side). Two scenes:
//   Column   a dense 22-block column: a held hub carrying ~150 solid colliders and 30
//            triggers, three sprung platforms, two motor-driven hinged arms and one small
//            continuous-collision sphere bouncing up and down (many colliders, few contacts)
//   Level    shaped like a level-40 climb as the visibility test leaves it in the world: some
//            five blocks' worth of signs, stoppers and walls on the hub, the initial block's
//            eight sign triggers resting on the floor, the end tube's trigger, one elastic bed,
//            one hammer and the ball: 44 colliders, about 9 touching pairs
// Each is measured with the hub still and turning (as the column does while easing into a
// turn); compare Ours with Bare of the same scene and motion for the layer's overhead.
// LevelStepPair steps the two level-shaped worlds in turn in one run and gives their ratio.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/physics/physics.h"

namespace {

using namespace zk;

constexpr double kDt = 0.02;

enum class Owner { Hub, Initial, Static };

// A collider of the scene, in its owner's frame (the hub and the initial block turn together
// about the column's axis; static pieces stay in the world frame).
struct Piece {
    Vec3 pos;
    Vec3 size;          // box size; x is the radius of a sphere
    bool sphere = false;
    bool trigger = false;
    Owner owner = Owner::Hub;
};

struct SceneDesc {
    std::vector<Piece> pieces;
    std::vector<Vec3> beds;  // sprung platforms on the hub (two springs each)
    std::vector<Vec3> arms;  // pivots of motor-driven hinged arms (world frame)
    float bounceHeight = 0.5f;  // the ball is launched again below this height
};

constexpr float kBlockHeight = 2;

SceneDesc columnScene() {
    SceneDesc d;
    int n = 0;
    for (int b = 0; b < 22; ++b) {
        const float y = b * kBlockHeight;
        for (int k = 0; k < 7; ++k) {
            const float a = float(k) / 7 * 6.2831853f;
            d.pieces.push_back({Vec3(std::sin(a), y + 0.3f * k, std::cos(a)), Vec3(0.8f, 0.15f, 0.4f)});
            if (++n % 5 == 0)
                d.pieces.push_back({Vec3(1.3f * std::sin(a), y + 0.3f * k + 0.5f, 1.3f * std::cos(a)),
                                    Vec3(0.5f, 1.2f, 0.5f), false, true});
        }
    }
    d.pieces.push_back({Vec3(0, -0.1f, 1.3f), Vec3(2, 0.2f, 2), false, false, Owner::Static});
    for (int i = 0; i < 3; ++i) d.beds.push_back(Vec3(0, 3 + 12.0f * i, 1.3f));
    for (int i = 0; i < 2; ++i) d.arms.push_back(Vec3(0.6f, 8 + 20.0f * i, 1.3f));
    return d;
}

SceneDesc levelScene() {
    SceneDesc d;
    // The initial block: eight sign triggers around the foot of the column, resting on the floor.
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) / 8 * 6.2831853f;
        d.pieces.push_back({Vec3(1.25f * std::sin(a), 0.55f, 1.25f * std::cos(a)), Vec3(0.7f, 1.3f, 0.3f), false,
                            true, Owner::Initial});
    }
    // Five blocks in view: per block four or five sign triggers around the octagon, a stopper or a
    // wall on the ball's side every other block, one ring trigger.
    for (int b = 0; b < 5; ++b) {
        const float y = 2.2f + b * kBlockHeight;
        for (int k = 0; k < 5; ++k) {
            const float a = (float(k) + 0.5f * float(b % 2)) / 5 * 6.2831853f;
            d.pieces.push_back({Vec3(1.25f * std::sin(a), y + 0.35f * k, 1.25f * std::cos(a)), Vec3(0.6f, 0.9f, 0.3f),
                                false, true});
        }
        if (b % 2 == 0) {
            d.pieces.push_back({Vec3(0.55f, y + 0.8f, 1.2f), Vec3(0.4f, 0.15f, 0.5f)});
            d.pieces.push_back({Vec3(-0.9f, y + 1.2f, -0.9f), Vec3(0.15f, 1.6f, 0.6f)});
        }
    }
    d.pieces.push_back({Vec3(0, 7.5f, -1.3f), Vec3(0.35f), true, true});
    // The floor and the end tube's trigger, up the column.
    d.pieces.push_back({Vec3(0, -0.1f, 0), Vec3(4, 0.2f, 4), false, false, Owner::Static});
    d.pieces.push_back({Vec3(0, 13.5f, 1.3f), Vec3(1, 1, 1), false, true, Owner::Static});
    d.beds.push_back(Vec3(0, 4.6f, -1.3f));
    d.arms.push_back(Vec3(-0.6f, 9.4f, -1.3f));
    // The ball climbs through the initial block's signs, as it does after the release.
    d.bounceHeight = 0.5f;
    return d;
}

const SceneDesc& sceneFor(int which) {
    static const SceneDesc column = columnScene(), level = levelScene();
    return which == 0 ? column : level;
}

// Angle of the hub at a step: an ease back and forth, as the column does into a turn.
struct Turn {
    float phase = 0;
    Quat next() {
        phase += 1.5f;
        return angleAxisDegrees(std::sin(glm::radians(phase)) * 45, kUp);
    }
};

// ---- through our layer ---------------------------------------------------------------------------

class HubTurner : public ComponentT<HubTurner> {
public:
    bool turning = false;
    Turn turn;
    std::vector<GameObject*> others;  // turned along (the initial block)
    void fixedUpdate() override {
        if (!turning) return;
        const Quat q = turn.next();
        gameObject().setRotation(q);
        for (GameObject* o : others) o->setRotation(q);
    }
};

// Keeps the ball bouncing: re-launch when it comes down to the floor.
class Bouncer : public ComponentT<Bouncer> {
public:
    float below = 0.5f;
    void fixedUpdate() override {
        auto* rb = gameObject().getComponent<Rigidbody>();
        if (gameObject().position().y < below && rb->velocity().y <= 0) rb->setVelocity(Vec3(0, 20, 0));
    }
};

struct OurLevel {
    Engine engine;
    PhysicsWorld& world = engine.addSubsystem<PhysicsWorld>();

    OurLevel(const SceneDesc& d, bool turning) {
        Scene& s = engine.scene();
        GameObject& hub = s.create("hub");
        hub.addComponent<Rigidbody>().setKinematic(true);
        GameObject& initial = s.create("initial");
        initial.addComponent<Rigidbody>().setKinematic(true);
        auto& turner = hub.addComponent<HubTurner>();
        turner.turning = turning;
        turner.others.push_back(&initial);
        for (const Piece& p : d.pieces) {
            GameObject* parent = p.owner == Owner::Hub ? &hub : p.owner == Owner::Initial ? &initial : nullptr;
            GameObject& g = s.create("piece", parent);
            g.setLocalPosition(p.pos);
            if (p.sphere) {
                auto& c = g.addComponent<SphereCollider>();
                c.radius = p.size.x;
                c.isTrigger = p.trigger;
            } else {
                auto& c = g.addComponent<BoxCollider>();
                c.size = p.size;
                c.isTrigger = p.trigger;
            }
        }
        for (const Vec3& at : d.beds) {
            GameObject& bed = s.create("bed", &hub);
            bed.setLocalPosition(at);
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
        for (const Vec3& pivot : d.arms) {
            GameObject& arm = s.create("arm");
            arm.setPosition(pivot + Vec3(0.5f, 0, 0));
            arm.addComponent<BoxCollider>().size = Vec3(1, 0.15f, 0.15f);
            arm.addComponent<Rigidbody>().useGravity = false;
            auto& h = arm.addComponent<HingeJoint>();
            h.anchor = Vec3(-0.5f, 0, 0);
            h.axis = Vec3(0, 0, 1);
            h.useMotor = true;
            h.motor.targetVelocity = 120;
            h.motor.force = 20;
        }
        GameObject& ball = s.create("ball");
        ball.setPosition(Vec3(0, 0.3f, 1.3f));
        ball.addComponent<SphereCollider>().radius = 0.2f;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.continuousCollision = true;
        rb.freezePositionX = rb.freezePositionZ = true;
        ball.addComponent<Bouncer>().below = d.bounceHeight;
        for (int i = 0; i < 10; ++i) engine.frame(kDt);
    }
};

void oursStep(benchmark::State& state, int scene) {
    OurLevel level(sceneFor(scene), state.range(0) != 0);
    for (auto _ : state) level.engine.frame(kDt);
    state.counters["colliders"] = double(level.world.colliderCount());
    state.counters["pairs"] = double(level.world.touchingPairCount());
}
void BM_OursStep(benchmark::State& state) { oursStep(state, 0); }
void BM_OursLevelStep(benchmark::State& state) { oursStep(state, 1); }
BENCHMARK(BM_OursStep)->Arg(0)->Arg(1)->ArgName("turning");
BENCHMARK(BM_OursLevelStep)->Arg(0)->Arg(1)->ArgName("turning");

// ---- straight on Bullet, configured as the layer configures its world --------------------------
// One object per collider. The hub's and the initial block's colliders are kinematic objects
// moved by hand when the column turns, and put to sleep when it keeps still (their velocity
// saved once, as the layer does). The floor and the end tube are static objects. Dynamic bodies
// never sleep. Triggers have no contact response. The world updates only active objects' bounds;
// split impulse on; friction and bounciness averaged per contact. Pairs are filtered by the
// layer's rules: colliders of one body never meet, two non-dynamic solids never meet, a trigger
// never meets a static object that has no body, and a sprung bed does not meet the hub it hangs
// from. Springs are forces applied before each step; the hinge is a motor-driven Bullet hinge;
// box margins as the layer sets them.

struct Tag {
    int body = 0;  // 0: static, no body
    bool trigger = false;
    bool dynamic = false;
};

struct BareFilter : btOverlapFilterCallback {
    std::set<std::pair<int, int>> ignored;  // body pairs tied by a joint
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        const auto* a = static_cast<const Tag*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const auto* b = static_cast<const Tag*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (a->body != 0 && a->body == b->body) return false;
        if (a->trigger || b->trigger) {
            if (a->body == 0 && b->body == 0) return false;
        } else if (!a->dynamic && !b->dynamic) {
            return false;
        }
        if (a->body && b->body && ignored.count({std::min(a->body, b->body), std::max(a->body, b->body)})) return false;
        return true;
    }
};

bool averageMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
    const btCollisionObject* a = w0->getCollisionObject();
    const btCollisionObject* b = w1->getCollisionObject();
    cp.m_combinedFriction = 0.5f * (a->getFriction() + b->getFriction());
    cp.m_combinedRestitution = 0.5f * (a->getRestitution() + b->getRestitution());
    return true;
}

btVector3 bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btTransform at(const Vec3& p) { return btTransform(btQuaternion::getIdentity(), bt(p)); }

btDefaultCollisionConstructionInfo pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct BareLevel {
    btDefaultCollisionConfiguration config{pools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    BareFilter filter;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<Tag>> tags;
    std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    struct Held {
        btRigidBody* rb;
        Vec3 local;
    };
    std::vector<Held> held;  // kinematic colliders of the hub and the initial block
    struct Spring {
        btRigidBody* bed;
        btVector3 anchorLocal;  // on the bed, from its centre
        Vec3 hubLocal;          // where it hangs from, in the hub's frame
    };
    std::vector<Spring> springs;
    btRigidBody* ball = nullptr;
    bool turning;
    bool asleep = false;
    int stillSteps = 0;
    float below;
    Turn turn;
    btQuaternion hubRotation = btQuaternion::getIdentity();

    static constexpr int kHub = 1, kInitial = 2;
    int nextBody = 3;

    btRigidBody* add(btCollisionShape* shape, float mass, const btTransform& t, int flags, Tag tag) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        auto rb = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, shape, inertia));
        rb->setWorldTransform(t);
        rb->setInterpolationWorldTransform(t);
        rb->setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        tags.push_back(std::make_unique<Tag>(tag));
        rb->setUserPointer(tags.back().get());
        rb->setFriction(0.6f);
        world.addRigidBody(rb.get(), 1, -1);
        if (mass > 0 || (flags & btCollisionObject::CF_KINEMATIC_OBJECT)) rb->forceActivationState(DISABLE_DEACTIVATION);
        bodies.push_back(std::move(rb));
        return bodies.back().get();
    }
    btCollisionShape* box(Vec3 size) {
        const Vec3 half = size * 0.5f;
        auto b = std::make_unique<btBoxShape>(bt(half));
        b->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        shapes.push_back(std::move(b));
        return shapes.back().get();
    }
    btCollisionShape* sphere(float r) {
        shapes.push_back(std::make_unique<btSphereShape>(r));
        return shapes.back().get();
    }

    BareLevel(const SceneDesc& d, bool turn) : turning(turn), below(d.bounceHeight) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_splitImpulse = 1;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        gContactAddedCallback = averageMaterials;
        for (const Piece& p : d.pieces) {
            btCollisionShape* shape = p.sphere ? sphere(p.size.x) : box(p.size);
            const bool isStatic = p.owner == Owner::Static;
            int flags = isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
            if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            Tag tag{isStatic ? 0 : p.owner == Owner::Hub ? kHub : kInitial, p.trigger, false};
            btRigidBody* rb = add(shape, 0, at(p.pos), flags, tag);
            if (!isStatic) held.push_back({rb, p.pos});
        }
        for (const Vec3& bp : d.beds) {
            const int id = nextBody++;
            btRigidBody* bed = add(box(Vec3(0.8f, 0.1f, 0.6f)), 1, at(bp), 0, Tag{id, false, true});
            bed->setAngularFactor(0);
            filter.ignored.insert({kHub, id});
            for (float x : {-0.4f, 0.4f}) springs.push_back({bed, btVector3(x, 0, 0), bp + Vec3(x, 0, 0)});
        }
        for (const Vec3& pv : d.arms) {
            btRigidBody* arm = add(box(Vec3(1, 0.15f, 0.15f)), 1, at(pv + Vec3(0.5f, 0, 0)), 0, Tag{nextBody++, false, true});
            arm->setFlags(arm->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            arm->setGravity(btVector3(0, 0, 0));
            auto h = std::make_unique<btHingeConstraint>(*arm, btVector3(-0.5f, 0, 0), btVector3(0, 0, 1));
            h->setLimit(1, -1);
            h->enableAngularMotor(true, glm::radians(120.0f), 20 * float(kDt));
            world.addConstraint(h.get(), false);
            constraints.push_back(std::move(h));
        }
        ball = add(sphere(0.2f), 1, at(Vec3(0, 0.3f, 1.3f)), 0, Tag{nextBody++, false, true});
        ball->setCcdMotionThreshold(0.2f);
        ball->setCcdSweptSphereRadius(0.16f);
        ball->setLinearFactor(btVector3(0, 1, 0));
        for (int i = 0; i < 10; ++i) step();
    }

    void step() {
        if (turning) {
            const Quat q = turn.next();
            hubRotation = btQuaternion(q.x, q.y, q.z, q.w);
            const btTransform T(hubRotation);
            for (Held& h : held) {
                h.rb->setWorldTransform(T * at(h.local));
                if (asleep) h.rb->forceActivationState(DISABLE_DEACTIVATION);
            }
            asleep = false;
            stillSteps = 0;
        } else if (!asleep && ++stillSteps >= 2) {
            // Still since the last step: the velocity from the last move is worked out once,
            // then they sleep.
            for (Held& h : held) {
                h.rb->saveKinematicState(btScalar(kDt));
                h.rb->forceActivationState(ISLAND_SLEEPING);
            }
            asleep = true;
        }
        const btTransform T(hubRotation);
        for (const Spring& s : springs) {
            const btVector3 pa = s.bed->getCenterOfMassTransform() * s.anchorLocal;
            const btVector3 pb = T * bt(s.hubLocal);
            const btVector3 dvec = pb - pa;
            const float len = dvec.length();
            if (len < 1e-6f) continue;
            const btVector3 dir = dvec / len;
            const float rate = -s.bed->getVelocityInLocalPoint(pa - s.bed->getCenterOfMassPosition()).dot(dir);
            s.bed->applyForce((300 * len + 2 * rate) * dir, pa - s.bed->getCenterOfMassPosition());
        }
        if (ball->getWorldTransform().getOrigin().y() < below && ball->getLinearVelocity().y() <= 0)
            ball->setLinearVelocity(btVector3(0, 20, 0));
        world.stepSimulation(btScalar(kDt), 0);
        // Reading the touching pairs is part of any trigger layer's step.
        int touching = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        benchmark::DoNotOptimize(touching);
        pairs = touching;
    }
    int pairs = 0;
};

void bareStep(benchmark::State& state, int scene) {
    BareLevel level(sceneFor(scene), state.range(0) != 0);
    for (auto _ : state) level.step();
    state.counters["objects"] = double(level.world.getNumCollisionObjects());
    state.counters["pairs"] = double(level.pairs);
}
void BM_BareStep(benchmark::State& state) { bareStep(state, 0); }
void BM_BareLevelStep(benchmark::State& state) { bareStep(state, 1); }
BENCHMARK(BM_BareStep)->Arg(0)->Arg(1)->ArgName("turning");
BENCHMARK(BM_BareLevelStep)->Arg(0)->Arg(1)->ArgName("turning");

// Ours and bare Bullet on the level-shaped scene stepped in turn in one run, in blocks of
// kPairBlock steps (ours, bare, bare, ours, so each follows each as often). The separate
// benchmarks above meet whatever the machine does during their own repetition: on a shared VM a
// whole repetition of either side can run at 0.55 of its speed (a busy sibling thread of the
// same core, another core), which put the still scene's ratio anywhere from 1.1 to 1.9 with the
// same code. Here both sides meet the same moment. The counter `oursOverBare` is the median over
// the groups of four of ours' time over bare's; each world gets its own contact callback (a
// Bullet global) before its block, outside the timing.
constexpr int kPairBlock = 200;

void BM_LevelStepPair(benchmark::State& state) {
    const SceneDesc d = sceneFor(1);
    const bool turning = state.range(0) != 0;
    OurLevel ours(d, turning);
    const ContactAddedCallback oursCallback = gContactAddedCallback;
    BareLevel bare(d, turning);
    const ContactAddedCallback bareCallback = gContactAddedCallback;
    using Clock = std::chrono::steady_clock;
    auto oursBlock = [&] {
        gContactAddedCallback = oursCallback;
        const auto t0 = Clock::now();
        for (int i = 0; i < kPairBlock; ++i) ours.engine.frame(kDt);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto bareBlock = [&] {
        gContactAddedCallback = bareCallback;
        const auto t0 = Clock::now();
        for (int i = 0; i < kPairBlock; ++i) bare.step();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> ratios;
    ratios.reserve(size_t(state.max_iterations));
    double oursTotal = 0, bareTotal = 0;
    for (auto _ : state) {
        const double o1 = oursBlock(), b1 = bareBlock(), b2 = bareBlock(), o2 = oursBlock();
        oursTotal += o1 + o2;
        bareTotal += b1 + b2;
        ratios.push_back((o1 + o2) / (b1 + b2));
        state.SetIterationTime(o1 + b1 + b2 + o2);
    }
    gContactAddedCallback = oursCallback;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    state.counters["oursOverBare"] = n ? (n % 2 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2])) : 0.0;
    const double steps = 2.0 * kPairBlock * double(std::max<size_t>(n, 1));
    state.counters["oursUs"] = 1e6 * oursTotal / steps;
    state.counters["bareUs"] = 1e6 * bareTotal / steps;
    state.counters["colliders"] = double(ours.world.colliderCount());
}
BENCHMARK(BM_LevelStepPair)->Arg(0)->Arg(1)->ArgName("turning")->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
