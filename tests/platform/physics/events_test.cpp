// Trigger and collision callbacks: who receives them, how often, with what data, and what
// happens when callbacks change the scene under the dispatcher.
#include <cmath>

#include "physics_fixture.h"

namespace zk::test {
namespace {

using K = PhysEvent::Kind;

// Adds nothing to the fixture beyond a suite name. Tests that loop over cases build their own
// Engine instead of using the fixture's world, so no case inherits bodies or layer settings.
class EventTest : public PhysicsTest {};

// Every callback of one kind arrives in a block: one enter, then only stays, then one exit.
void expectOnePass(const PhysicsSpy& s, K enter, K stay, K exit, const std::string& other) {
    // Totals say nothing about order: an exit logged before its enter would still pass here. The
    // loop below checks the sequence.
    EXPECT_EQ(s.count(enter, other), 1);
    EXPECT_EQ(s.count(exit, other), 1);
    EXPECT_GE(s.count(stay, other), 1);
    int phase = 0;  // 0 before enter, 1 inside, 2 after exit
    int last = -1;
    for (auto& e : s.events) {
        // One log can hold several partners, so the phase is tracked for the named one alone.
        if (e.other != other) continue;
        // Several events may share a step; only a step number that goes backwards fails.
        EXPECT_GE(e.step, last);
        last = e.step;
        if (e.kind == enter) {
            EXPECT_EQ(phase, 0);
            phase = 1;
        } else if (e.kind == stay) {
            // A stay before the enter finds phase 0 and one after the exit finds phase 2, so both
            // fail.
            EXPECT_EQ(phase, 1);
        } else if (e.kind == exit) {
            EXPECT_EQ(phase, 1);
            phase = 2;
        }
    }
    EXPECT_EQ(phase, 2);
}

// Picks where the Rigidbody sits and which collider is the trigger. Static leaves the zone without
// a body; the last value makes the ball the trigger and the zone a plain box.
enum class Holder { Static, KinematicBody, ChildOfKinematicBody, TheMoverIsTheTrigger };

struct PassCase {
    const char* name;
    Holder holder;
};

TEST_F(EventTest, APassThroughATriggerReportsEnterStayExitOnceEachOnBothSides) {
    const PassCase cases[] = {
        {"static trigger", Holder::Static},
        {"trigger on a kinematic body", Holder::KinematicBody},
        {"trigger on a child of a kinematic body", Holder::ChildOfKinematicBody},
        {"moving trigger through a static box", Holder::TheMoverIsTheTrigger},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;  // a clean world per case
        PhysicsWorld& w = fresh.addSubsystem<PhysicsWorld>();
        (void)w;
        int steps = 0;
        auto make = [&](const char* name, Vec3 pos, GameObject* parent = nullptr) -> GameObject& {
            GameObject& g = fresh.scene().create(name, parent);
            g.setPosition(pos);
            return g;
        };
        GameObject* holderObj = nullptr;
        // Called on the spot so that the reference can bind to an object built in either branch.
        // holderObj stays null except in the child case, and the hub checks further down depend on
        // that.
        GameObject& zone = [&]() -> GameObject& {
            if (c.holder == Holder::ChildOfKinematicBody) {
                holderObj = &make("hub", Vec3(0, 0, 0));
                holderObj->addComponent<Rigidbody>().setKinematic(true);
                return make("zone", Vec3(0, 0, 0), holderObj);
            }
            GameObject& z = make("zone", Vec3(0, 0, 0));
            if (c.holder == Holder::KinematicBody) z.addComponent<Rigidbody>().setKinematic(true);
            return z;
        }();
        auto& zc = zone.addComponent<BoxCollider>();
        zc.size = Vec3(1, 1, 1);
        // Exactly one of the two colliders is a trigger in each case: the zone in the first three,
        // the ball in the last.
        zc.isTrigger = c.holder != Holder::TheMoverIsTheTrigger;

        GameObject& ball = make("ball", Vec3(-2, 0, 0));
        auto& bc = ball.addComponent<SphereCollider>();
        bc.radius = 0.2f;
        bc.isTrigger = c.holder == Holder::TheMoverIsTheTrigger;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.useGravity = false;
        // At 5 units per second a 0.02 s frame moves the ball 0.1. It overlaps the zone while its
        // centre is between x = -0.7 and 0.7, about 14 frames, which leaves room for stays between
        // enter and exit.
        rb.setVelocity(Vec3(5, 0, 0));

        auto& zoneSpy = zone.addComponent<PhysicsSpy>();
        auto& ballSpy = ball.addComponent<PhysicsSpy>();
        zoneSpy.stepCounter = ballSpy.stepCounter = &steps;
        PhysicsSpy* hubSpy = nullptr;
        if (holderObj) {
            hubSpy = &holderObj->addComponent<PhysicsSpy>();
            hubSpy->stepCounter = &steps;
        }
        for (int i = 0; i < 60; ++i) {
            // Raised before the frame, so callbacks in the first frame find 1 in the shared
            // counter.
            ++steps;
            fresh.frame(0.02);
        }
        expectOnePass(zoneSpy, K::TriggerEnter, K::TriggerStay, K::TriggerExit, "ball");
        expectOnePass(ballSpy, K::TriggerEnter, K::TriggerStay, K::TriggerExit, "zone");
        // The hub has no collider of its own, yet it must log the same full pass, because its body
        // owns the child's collider.
        if (hubSpy) expectOnePass(*hubSpy, K::TriggerEnter, K::TriggerStay, K::TriggerExit, "ball");
        EXPECT_EQ(zoneSpy.count(K::CollisionEnter), 0);
        // A trigger never pushes: the ball went straight through at full speed.
        EXPECT_NEAR(rb.velocity().x, 5, 1e-4f);
        // Works out to -2 + 6 = 4, well beyond the zone's far face at 0.5.
        EXPECT_NEAR(ball.position().x, -2 + 60 * 0.02f * 5, 1e-3f);
    }
}

// The boxes span x from -0.5 to 0.5 and from -0.3 to 0.7, so they overlap from the start. The
// silence comes from neither object having a Rigidbody, not from distance.
TEST_F(EventTest, StaticCollidersNeverReportToEachOther) {
    GameObject& a = object("a", Vec3(0));
    boxShape(a, Vec3(1), true);
    GameObject& b = object("b", Vec3(0.2f, 0, 0));
    boxShape(b, Vec3(1));
    auto& sa = spy(a);
    auto& sb = spy(b);
    step(5);
    EXPECT_TRUE(sa.events.empty());
    EXPECT_TRUE(sb.events.empty());
}

TEST_F(EventTest, DisabledTriggerIsSilentAndReenablingItAroundABodyEnters) {
    GameObject& zone = object("zone", Vec3(0));
    auto& zc = boxShape(zone, Vec3(2), true);
    auto& zs = spy(zone);
    GameObject& ball = movingSphere("ball", Vec3(0), Vec3(0));  // resting inside
    auto& bs = spy(ball);
    step(3);
    EXPECT_EQ(zs.count(K::TriggerEnter), 1);
    // A pair reports once per step: the first of the three steps gives the enter, the other two
    // give stays.
    EXPECT_EQ(zs.count(K::TriggerStay), 2);

    zc.setEnabled(false);
    // Both logs are emptied here so that the counts after re-enabling start from zero.
    zs.events.clear();
    bs.events.clear();
    step(5);
    // Leaving the world reports nothing, not even an exit.
    EXPECT_TRUE(zs.events.empty());
    EXPECT_TRUE(bs.events.empty());

    zc.setEnabled(true);
    step(2);
    // The ball has not moved, but the world forgot the pair while the collider was off. The first
    // step therefore counts as a new enter and the second as a stay.
    EXPECT_EQ(zs.count(K::TriggerEnter), 1);
    EXPECT_EQ(zs.count(K::TriggerStay), 1);
    EXPECT_EQ(bs.count(K::TriggerEnter), 1);
    EXPECT_EQ(zs.events.front().kind, K::TriggerEnter);

    // Deactivating the object behaves the same.
    zone.setActive(false);
    zs.events.clear();
    step(3);
    EXPECT_TRUE(zs.events.empty());
    zone.setActive(true);
    step();
    EXPECT_EQ(zs.count(K::TriggerEnter), 1);
}

TEST_F(EventTest, DisabledComponentsGetNoCallbacksButTheirSiblingsDo) {
    GameObject& zone = object("zone", Vec3(0));
    boxShape(zone, Vec3(2), true);
    auto& off = spy(zone);
    auto& on = spy(zone);
    // Switched off before the ball exists, so this spy must miss even the first enter. The enabled
    // spy on the same object proves that the overlap was reported at all.
    off.setEnabled(false);
    movingSphere("ball", Vec3(0), Vec3(0));
    step(2);
    EXPECT_TRUE(off.events.empty());
    EXPECT_EQ(on.count(K::TriggerEnter), 1);
}

// One filter setup: the ball's layer, the pairs switched off before anything is created, and
// whether the zone should notice the ball. An empty list leaves the matrix at its defaults.
struct LayerCase {
    const char* name;
    int ballLayer;
    std::vector<std::pair<int, int>> apart;  // layer pairs switched off
    bool expectEnter;
};

TEST_F(EventTest, LayerMatrixDecidesWhetherATriggerSeesTheBall) {
    const LayerCase cases[] = {
        {"default: everything meets", kBallLayer, {}, true},
        {"ball and gadget apart", kBallLayer, {{kGadgetLayer, kBallLayer}}, false},
        {"another pair apart", kBallLayer, {{kGadgetLayer, kInvisibleLayer}}, true},
        {"invisible ball passes a gadget it may not meet", kInvisibleLayer, {{kGadgetLayer, kInvisibleLayer}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        PhysicsWorld& w = fresh.addSubsystem<PhysicsWorld>();
        for (auto [a, b] : c.apart) w.setLayerCollision(a, b, false);
        // Each pair is set in one argument order and read back in both, since the matrix has to be
        // symmetric.
        for (auto [a, b] : c.apart) {
            EXPECT_FALSE(w.layersCollide(a, b));
            EXPECT_FALSE(w.layersCollide(b, a));
        }
        GameObject& zone = fresh.scene().create("zone");
        zone.setLayer(kGadgetLayer);
        zone.addComponent<BoxCollider>().isTrigger = true;
        auto& zs = zone.addComponent<PhysicsSpy>();
        GameObject& ball = fresh.scene().create("ball");
        ball.setLayer(c.ballLayer);
        ball.setPosition(Vec3(0, -2, 0));
        ball.addComponent<SphereCollider>().radius = 0.2f;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.useGravity = false;
        rb.setVelocity(Vec3(0, 5, 0));
        // Forty frames of 0.1 carry the ball from y = -2 to y = 2, right through the zone, so a
        // visible ball owes an exit as well as an enter.
        for (int i = 0; i < 40; ++i) fresh.frame(0.02);
        EXPECT_EQ(zs.count(K::TriggerEnter), c.expectEnter ? 1 : 0);
        EXPECT_EQ(zs.count(K::TriggerExit), c.expectEnter ? 1 : 0);
    }
}

TEST_F(EventTest, ChangingLayersAtRunTimeRefilters) {
    world.setLayerCollision(kGadgetLayer, kInvisibleLayer, false);
    GameObject& zone = object("zone", Vec3(0));
    zone.setLayer(kGadgetLayer);
    boxShape(zone, Vec3(1), true);
    auto& zs = spy(zone);
    GameObject& ball = movingSphere("ball", Vec3(0, -2, 0), Vec3(0, 5, 0));
    ball.setLayer(kInvisibleLayer);
    step(40);  // up through the zone while invisible
    EXPECT_TRUE(zs.events.empty());
    // Shows that the ball really crossed the zone; without this, an empty log could just mean it
    // never got there.
    EXPECT_GT(ball.position().y, 1.5f);
    // The ball is near y = 2 and clear of the zone when its layer changes, so the next pass starts
    // outside and must give a complete enter and exit.
    ball.setLayer(kBallLayer);
    ball.getComponent<Rigidbody>()->setVelocity(Vec3(0, -5, 0));
    step(40);  // back down through it, visible
    EXPECT_EQ(zs.count(K::TriggerEnter), 1);
    EXPECT_EQ(zs.count(K::TriggerExit), 1);
    // Switching the matrix at run time applies too.
    zs.events.clear();
    // The third pass keeps the layers of the second, which did report, so the matrix change alone
    // accounts for the silence.
    world.setLayerCollision(kGadgetLayer, kBallLayer, false);
    ball.getComponent<Rigidbody>()->setVelocity(Vec3(0, 5, 0));
    step(40);
    EXPECT_TRUE(zs.events.empty());
    EXPECT_GT(ball.position().y, 1.5f);
}

TEST_F(EventTest, WallCollisionReportsEnterAndExitWithThePostContactVelocity) {
    GameObject& wall = object("wall", Vec3(1, 0, 0));
    auto& wc = boxShape(wall, Vec3(0.2f, 4, 4));
    // Both colliders get bounciness 1 so that the ball returns with nearly all its speed; the -4
    // limits below allow for a small loss from 5.
    wc.bounciness = 1;
    auto& ws = spy(wall);
    GameObject& ball = movingSphere("ball", Vec3(0, 0, 0), Vec3(5, 0, 0));
    ball.getComponent<SphereCollider>()->bounciness = 1;
    auto& bs = spy(ball);
    Rigidbody& rb = *ball.getComponent<Rigidbody>();
    step(30);

    const PhysEvent* be = bs.first(K::CollisionEnter);
    ASSERT_NE(be, nullptr);
    EXPECT_EQ(bs.count(K::CollisionEnter), 1);
    EXPECT_EQ(bs.count(K::CollisionExit), 1);
    // Inside the callback the ball already moves away: the solver has answered.
    EXPECT_LT(be->ownVelocity.x, -4.0f);
    // A collision describes the other side. The wall has no Rigidbody, so the ball sees null here
    // but still gets the wall's object. Callbacks that use this pointer must know that their
    // partner has a body.
    EXPECT_EQ(be->collision.rigidbody, nullptr);
    EXPECT_EQ(be->collision.gameObject, &wall);
    // The normal points from the other object towards the receiver. The ball is on the wall's -x
    // side, so it gets -1 and the wall gets +1.
    EXPECT_NEAR(be->collision.normal.x, -1, 1e-3f);
    // This is the other's velocity minus the receiver's own, taken before the bounce: 0 - 5 = -5
    // for the ball, 5 - 0 = 5 for the wall. ownVelocity above, by contrast, is already the
    // rebound.
    EXPECT_NEAR(be->collision.relativeVelocity.x, -5, 1e-3f);
    // The wall's near face lies at 1 - 0.2 / 2 = 0.9.
    EXPECT_NEAR(be->collision.point.x, 0.9f, 0.05f);

    const PhysEvent* we = ws.first(K::CollisionEnter);
    ASSERT_NE(we, nullptr);
    EXPECT_EQ(ws.count(K::CollisionExit), 1);
    EXPECT_EQ(we->collision.rigidbody, &rb);
    EXPECT_EQ(we->collision.gameObject, &ball);
    EXPECT_NEAR(we->collision.normal.x, 1, 1e-3f);
    EXPECT_NEAR(we->collision.relativeVelocity.x, 5, 1e-3f);
    EXPECT_LT(rb.velocity().x, -4.0f);
}

TEST_F(EventTest, AVelocitySetInsideACollisionCallbackSticks) {
    // A wall that doubles what it hits, as the gadgets do.
    GameObject& wall = object("wall", Vec3(1, 0, 0));
    boxShape(wall, Vec3(0.2f, 4, 4)).bounciness = 1;
    auto& ws = spy(wall);
    ws.onEvent = [](PhysicsSpy&, const PhysEvent& e) {
        // Limited to the enter, because doubling on stays as well would compound. The pointer is
        // valid here since the wall's one partner, the ball, has a body.
        if (e.kind == K::CollisionEnter) e.collision.rigidbody->setVelocity(e.collision.rigidbody->velocity() * 2.0f);
    };
    GameObject& ball = movingSphere("ball", Vec3(0), Vec3(3, 0, 0));
    ball.getComponent<SphereCollider>()->bounciness = 1;
    step(30);
    // The ball arrives at 3, rebounds at about -3 and is doubled to -6. If the solver wrote its
    // own result after the callback, this would read about -3.
    EXPECT_NEAR(ball.getComponent<Rigidbody>()->velocity().x, -6, 0.3f);
}

TEST_F(EventTest, RestingContactStaysWithoutFlicker) {
    GameObject& floor = object("floor", Vec3(0, -0.1f, 0));
    boxShape(floor, Vec3(10, 0.2f, 10));
    GameObject& ball = object("ball", Vec3(0, 0.5f, 0));
    sphereShape(ball, 0.25f);
    body(ball);
    auto& bs = spy(ball);
    // The floor's top is at y = 0, so the ball falls 0.25 before it touches, roughly 12 of the 200
    // steps. The limit of 150 stays leaves a margin for that.
    step(200);
    EXPECT_EQ(bs.count(K::CollisionEnter), 1);
    EXPECT_EQ(bs.count(K::CollisionExit), 0);
    EXPECT_GT(bs.count(K::CollisionStay), 150);
}

// One shot at a thin plate: the speed is upwards in units per second, and solid chooses between a
// wall and a trigger.
struct TunnelCase {
    const char* name;
    float speed;
    bool solid;
};

TEST_F(EventTest, FastSmallSphereDoesNotTunnelThroughThinVolumes) {
    const TunnelCase cases[] = {
        {"trigger at 20", 20, false},
        {"trigger at 60", 60, false},
        {"wall at 60", 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        fresh.addSubsystem<PhysicsWorld>();
        GameObject& thin = fresh.scene().create("thin");
        thin.setPosition(Vec3(0, 3, 0));
        auto& tc = thin.addComponent<BoxCollider>();
        tc.size = Vec3(4, 0.1f, 4);
        tc.isTrigger = !c.solid;
        auto& ts = thin.addComponent<PhysicsSpy>();
        GameObject& ball = fresh.scene().create("ball");
        ball.setPosition(Vec3(0.37f, 0, 0));
        ball.addComponent<SphereCollider>().radius = 0.2f;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.useGravity = false;
        // At 60 the ball moves 1.2 per frame, but it overlaps the plate only between y = 2.75 and
        // 3.25. Sampled at 0, 1.2, 2.4 and 3.6 it would never be seen inside, so the path between
        // the frames has to be swept.
        rb.continuousCollision = true;
        rb.setVelocity(Vec3(0, c.speed, 0));
        auto& bs = ball.addComponent<PhysicsSpy>();
        for (int i = 0; i < 20; ++i) fresh.frame(0.02);
        if (c.solid) {
            EXPECT_LT(ball.position().y, 3.0f);
            EXPECT_EQ(ts.count(K::CollisionEnter), 1);
        } else {
            EXPECT_EQ(ts.count(K::TriggerEnter), 1);
            EXPECT_EQ(bs.count(K::TriggerEnter), 1);
            EXPECT_EQ(ts.count(K::TriggerExit), 1);
            // Unhindered, 20 frames reach y = 8 at speed 20 and y = 24 at speed 60, so a ball held
            // up by the trigger would fail here.
            EXPECT_GT(ball.position().y, 5.0f);
        }
    }
}

TEST_F(EventTest, ChildColliderReportsToItsObjectAndToTheBodysObject) {
    GameObject& zone = object("zone", Vec3(0));
    boxShape(zone, Vec3(1), true);
    GameObject& carrier = object("carrier", Vec3(-3, 0, 0));
    Rigidbody& rb = body(carrier, 1, false);
    GameObject& nose = object("nose", Vec3(-2, 0, 0), &carrier);
    sphereShape(nose, 0.2f);
    auto& carrierSpy = spy(carrier);
    auto& noseSpy = spy(nose);
    auto& zoneSpy = spy(zone);
    rb.setVelocity(Vec3(5, 0, 0));
    // Twenty steps of 0.1 take the nose from x = -2 to 0, which is inside the zone, so the test
    // expects enters and no exit.
    step(20);
    EXPECT_EQ(noseSpy.count(K::TriggerEnter, "zone"), 1);
    EXPECT_EQ(carrierSpy.count(K::TriggerEnter, "zone"), 1);
    // The zone's event names the object that holds the collider, not the carrier that holds the
    // body.
    EXPECT_EQ(zoneSpy.count(K::TriggerEnter, "nose"), 1);
}

TEST_F(EventTest, CallbacksMayDeactivateOrDestroyWhatTheyTouch) {
    // Two balls enter a pick-up in the same step; the first one switches the pick-up off.
    GameObject& pickup = object("pickup", Vec3(0));
    boxShape(pickup, Vec3(1), true);
    auto& ps = spy(pickup);
    ps.onEvent = [](PhysicsSpy& s, const PhysEvent& e) {
        // Runs while the second ball's enter is still due in the same step, so the dispatcher has
        // to notice the change before delivering it.
        if (e.kind == K::TriggerEnter) s.gameObject().setActive(false);
    };
    // The balls mirror each other in y and share x and speed, which makes them reach the pick-up
    // in the same step.
    GameObject& a = movingSphere("a", Vec3(-1, 0.2f, 0), Vec3(5, 0, 0));
    GameObject& b = movingSphere("b", Vec3(-1, -0.2f, 0), Vec3(5, 0, 0));
    auto& as = spy(a);
    auto& bs = spy(b);
    step(10);
    EXPECT_EQ(ps.count(K::TriggerEnter), 1);
    EXPECT_FALSE(pickup.activeSelf());
    // The ball whose enter came first heard it too; the other one never met an active pick-up.
    EXPECT_EQ(as.count(K::TriggerEnter) + bs.count(K::TriggerEnter), 1);
    // Switching the pick-up off ends the overlap without an exit, as with a disabled trigger.
    EXPECT_EQ(as.count(K::TriggerExit) + bs.count(K::TriggerExit), 0);

    // A ball that destroys itself on its first contact.
    GameObject& wall = object("wall", Vec3(3, 0, 0));
    boxShape(wall, Vec3(0.2f, 4, 4));
    auto& ws = spy(wall);
    GameObject& c = movingSphere("c", Vec3(1.5f, 0, 0), Vec3(5, 0, 0));
    int enters = 0;  // counted outside: the spy goes with its object
    spy(c).onEvent = [&enters](PhysicsSpy& s, const PhysEvent& e) {
        if (e.kind == K::CollisionEnter) {
            ++enters;
            destroy(&s.gameObject());
        }
    };
    // Balls a and b move from about x = 0 to 2 in these steps and stay short of the wall's face at
    // 2.9. Only c touches the wall, so the exit count below concerns c alone.
    step(20);
    EXPECT_EQ(enters, 1);
    // The wall must still hear about c although c asked to be destroyed during the same contact;
    // its removal then produces no exit.
    EXPECT_GE(ws.count(K::CollisionEnter, "c"), 1);
    EXPECT_EQ(ws.count(K::CollisionExit), 0);
    EXPECT_EQ(world.bodyCount(), 2u);  // a and b remain
}

TEST_F(EventTest, HeldInsideATriggerCallbackTheBallStopsThere) {
    // The end tube: it makes the ball kinematic when the ball enters.
    GameObject& tube = object("tube", Vec3(0, 2, 0));
    boxShape(tube, Vec3(1), true);
    auto& ts = spy(tube);
    ts.onEvent = [](PhysicsSpy&, const PhysEvent& e) {
        (void)e;
    };
    GameObject& ball = object("ball", Vec3(0, 0, 0));
    sphereShape(ball, 0.2f);
    Rigidbody& rb = body(ball);
    // Under gravity a launch at 8 would rise about 3.3, well into the tube, which spans y = 1.5 to
    // 2.5. Stopping below 2 therefore has to come from the callback.
    rb.setVelocity(Vec3(0, 8, 0));
    ts.onEvent = [&](PhysicsSpy&, const PhysEvent& e) {
        if (e.kind == K::TriggerEnter && !rb.isKinematic()) rb.setKinematic(true);
    };
    step(30);
    EXPECT_TRUE(rb.isKinematic());
    const float y = ball.position().y;
    EXPECT_GT(y, 1.0f);
    EXPECT_LT(y, 2.0f);
    step(30);
    // Compared exactly on purpose: a kinematic body that nobody moves must not drift at all.
    EXPECT_EQ(ball.position().y, y);
    // Still inside, so the trigger keeps reporting the held ball.
    EXPECT_EQ(ts.count(K::TriggerEnter), 1);
    // These are the 30 steps after the hold, with a small margin. Turning kinematic inside the
    // trigger must neither restart the pair with a second enter nor silence it.
    EXPECT_GT(ts.count(K::TriggerStay), 25);
}

TEST_F(EventTest, TurningKinematicPaddlePushesADynamicBody) {
    GameObject& hub = object("hub", Vec3(0));
    body(hub).setKinematic(true);
    GameObject& paddle = object("paddle", Vec3(1, 0, 0), &hub);
    boxShape(paddle, Vec3(2, 0.2f, 0.5f));
    GameObject& ball = movingSphere("ball", Vec3(1.5f, 0.6f, 0), Vec3(0));
    auto& bs = spy(ball);
    for (int i = 0; i < 20; ++i) {
        // The hub is turned by writing its pose before each step, from 4 degrees up to 80, and no
        // velocity is ever set. The world has to derive the paddle's push from the change of pose.
        hub.setRotation(angleAxisDegrees(4.0f * (i + 1), kForward));
        step();
    }
    EXPECT_EQ(bs.count(K::CollisionEnter, "paddle"), 1);
    const PhysEvent* e = bs.first(K::CollisionEnter);
    ASSERT_NE(e, nullptr);
    // The spy's name filter matches the collider's object, the paddle, while the collision's
    // rigidbody and gameObject both refer to the hub that owns the body.
    EXPECT_EQ(e->collision.rigidbody, hub.getComponent<Rigidbody>());
    EXPECT_EQ(e->collision.gameObject, &hub);
    // Four degrees per 0.02 s is about 3.5 radians per second, or roughly 5 units per second at
    // 1.5 from the pivot, so 0.5 is a low bar that still rules out a paddle that merely nudges the
    // ball aside.
    EXPECT_GT(ball.getComponent<Rigidbody>()->velocity().y, 0.5f);
}

}  // namespace
}  // namespace zk::test
