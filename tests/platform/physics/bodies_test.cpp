// Rigid bodies: gravity, launches, forces, kinematic holding, teleports and compound bodies.
#include <cmath>
#include <limits>

#include "physics_fixture.h"
#include "platform/services/log.h"

namespace zk::test {
namespace {

constexpr float kDt = 0.02f;
constexpr float kG = 9.81f;

class BodyTest : public PhysicsTest {};

// Bullet integrates velocity first, then position (semi-implicit Euler), so after t seconds a
// body under gravity sits lower than the analytic curve by at most g * dt * t / 2; we allow that
// plus a millimetre.
struct BallisticCase {
    const char* name;
    float y0, vy0, seconds;
};

TEST_F(BodyTest, FreeFallAndLaunchFollowTheAnalyticHeight) {
    const BallisticCase cases[] = {
        {"drop for one second", 10, 0, 1.0f},
        {"launch at 7, half a second", 0, 7, 0.5f},
        {"launch at 7, after the apex", 0, 7, 1.0f},
        {"thrown down at 3", 20, -3, 0.8f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& g = object(c.name, Vec3(0, c.y0, 0));
        sphereShape(g, 0.2f);
        Rigidbody& rb = body(g);
        rb.setVelocity(Vec3(0, c.vy0, 0));
        const float y1 = g.position().y;
        const int n = int(std::lround(c.seconds / kDt));
        for (int i = 0; i < n; ++i) step();
        const float t = n * kDt;
        const float analytic = c.y0 + c.vy0 * t - 0.5f * kG * t * t;
        EXPECT_NEAR(g.position().y, analytic, kG * kDt * t / 2 + 1e-3f);
        EXPECT_NEAR(rb.velocity().y, c.vy0 - kG * t, 1e-3f);
        EXPECT_FLOAT_EQ(y1, c.y0);
        destroy(&g);
        step();
    }
}

TEST_F(BodyTest, LaunchApexMatchesTheBoostFormula) {
    // The boost speed sqrt(2 g h) must carry a body h higher: the gadgets rely on it.
    const float h = 2.5f;
    GameObject& g = object("ball", Vec3(0, 0, 0));
    sphereShape(g, 0.2f);
    Rigidbody& rb = body(g);
    rb.setVelocity(Vec3(0, std::sqrt(2 * kG * h), 0));
    float top = 0;
    for (int i = 0; i < 100; ++i) {
        step();
        top = std::max(top, g.position().y);
    }
    EXPECT_NEAR(top, h, 0.1f);  // discrete apex: within v * dt / 2 of the analytic one
}

TEST_F(BodyTest, GravityVectorAndUseGravity) {
    world.setGravity(Vec3(2, 0, 0));
    GameObject& a = object("a", Vec3(0));
    sphereShape(a, 0.2f);
    Rigidbody& ra = body(a);
    GameObject& b = object("b", Vec3(0, 5, 0));
    sphereShape(b, 0.2f);
    Rigidbody& rbB = body(b);
    rbB.useGravity = false;
    step(50);
    EXPECT_NEAR(ra.velocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(ra.velocity().y, 0.0f, 1e-4f);
    EXPECT_EQ(rbB.velocity(), Vec3(0));
    EXPECT_EQ(b.position(), Vec3(0, 5, 0));
    // Switched on at run time, the world's gravity applies.
    rbB.useGravity = true;
    step(50);
    EXPECT_NEAR(rbB.velocity().x, 2.0f, 1e-3f);
}

// Something that pushes its body every physics step, from fixedUpdate.
class Pusher : public ComponentT<Pusher> {
public:
    Vec3 force{0};
    Rigidbody::ForceMode mode = Rigidbody::ForceMode::Force;
    int times = 1000000;
    void fixedUpdate() override {
        if (times-- > 0) gameObject().getComponent<Rigidbody>()->addForce(force, mode);
    }
};

struct ForceCase {
    const char* name;
    Rigidbody::ForceMode mode;
    int pushes;
    float expectedSpeed;  // after 10 steps, F = 4 on a mass of 2
};

TEST_F(BodyTest, ForceModesChangeVelocityAsDocumented) {
    const ForceCase cases[] = {
        {"continuous force: F / m per second", Rigidbody::ForceMode::Force, 1000, 4.0f / 2 * 10 * kDt},
        {"acceleration ignores mass", Rigidbody::ForceMode::Acceleration, 1000, 4.0f * 10 * kDt},
        {"impulse once: F / m", Rigidbody::ForceMode::Impulse, 1, 4.0f / 2},
        {"velocity change once: F", Rigidbody::ForceMode::VelocityChange, 1, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& g = object(c.name, Vec3(0));
        sphereShape(g, 0.2f);
        Rigidbody& rb = body(g, 2, false);
        auto& p = g.addComponent<Pusher>();
        p.force = Vec3(4, 0, 0);
        p.mode = c.mode;
        p.times = c.pushes;
        step(10);
        EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-4f);
        destroy(&g);
        step();
    }
}

TEST_F(BodyTest, DragSlowsByTheDocumentedFactor) {
    GameObject& g = object("g", Vec3(0));
    sphereShape(g, 0.2f);
    Rigidbody& rb = body(g, 1, false);
    rb.drag = 5;
    rb.setVelocity(Vec3(10, 0, 0));
    step(10);
    EXPECT_NEAR(rb.velocity().x, 10 * std::pow(1 / (1 + 5 * kDt), 10.0f), 1e-3f);
}

TEST_F(BodyTest, KinematicBodyIsHeldAndKeepsItsVelocityForLater) {
    GameObject& floor = object("floor", Vec3(0, 0, 0));
    boxShape(floor, Vec3(4, 0.2f, 4));
    Rigidbody& fr = body(floor);
    fr.setKinematic(true);

    GameObject& ball = object("ball", Vec3(0, 1, 0));
    sphereShape(ball, 0.25f);
    Rigidbody& br = body(ball);
    step(100);
    // The held floor neither fell nor was pushed by the ball resting on it.
    EXPECT_EQ(floor.position(), Vec3(0, 0, 0));
    EXPECT_NEAR(ball.position().y, 0.1f + 0.25f, 0.02f);
    EXPECT_TRUE(fr.isKinematic());
    destroy(&ball);
    step();

    // A velocity set while held is kept, not simulated...
    fr.setVelocity(Vec3(0, 3, 0));
    step(10);
    EXPECT_EQ(floor.position(), Vec3(0, 0, 0));
    EXPECT_EQ(fr.velocity(), Vec3(0, 3, 0));
    // ...and becomes the body's velocity when it is released.
    fr.setKinematic(false);
    EXPECT_EQ(fr.velocity(), Vec3(0, 3, 0));
    step();
    EXPECT_NEAR(fr.velocity().y, 3 - kG * kDt, 1e-3f);
    EXPECT_NEAR(floor.position().y, (3 - kG * kDt) * kDt, 1e-4f);
    (void)br;
}

TEST_F(BodyTest, MadeKinematicInFlightItStopsWhereItIs) {
    GameObject& g = object("ball", Vec3(0, 5, 0));
    sphereShape(g, 0.2f);
    Rigidbody& rb = body(g);
    rb.setVelocity(Vec3(1, 2, 0));
    step(5);
    rb.setAngularVelocity(Vec3(0, 4, 0));
    rb.setKinematic(true);
    const Vec3 held = g.position();
    // Held, it has no velocity: game code reading it must not see the flight it was caught in.
    EXPECT_EQ(rb.velocity(), Vec3(0));
    EXPECT_EQ(rb.angularVelocity(), Vec3(0));
    step(30);
    EXPECT_EQ(g.position(), held);
    EXPECT_EQ(rb.velocity(), Vec3(0));
    // Moved through its transform it goes where it is put and stays there.
    g.setPosition(Vec3(3, 3, 3));
    step(5);
    EXPECT_EQ(g.position(), Vec3(3, 3, 3));
    rb.setKinematic(false);
    // Released, it starts from rest.
    EXPECT_EQ(rb.velocity(), Vec3(0));
    EXPECT_EQ(rb.angularVelocity(), Vec3(0));
    rb.setVelocity(Vec3(0, 7, 0));
    step();
    EXPECT_GT(g.position().y, 3.1f);
}

TEST_F(BodyTest, TeleportMovesTheBodyAndKeepsItsVelocity) {
    GameObject& g = object("ball", Vec3(0, 0, 0));
    sphereShape(g, 0.2f);
    Rigidbody& rb = body(g, 1, false);
    rb.setVelocity(Vec3(1, 0, 0));
    step(10);
    g.setPosition(Vec3(0, 10, 0));
    step();
    EXPECT_NEAR(g.position().x, kDt, 1e-4f);
    EXPECT_NEAR(g.position().y, 10, 1e-4f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-4f);
}

TEST_F(BodyTest, FrozenAxesStayPut) {
    GameObject& g = object("ball", Vec3(0, 0, 0));
    sphereShape(g, 0.2f);
    Rigidbody& rb = body(g, 1, false);
    rb.freezePositionX = true;
    rb.freezeRotation = true;
    rb.setVelocity(Vec3(0, 0, 1));
    rb.addForce(Vec3(100, 0, 0));
    rb.addTorque(Vec3(0, 100, 0));
    step(10);
    EXPECT_NEAR(g.position().x, 0, 1e-5f);
    EXPECT_NEAR(g.position().z, 10 * kDt, 1e-4f);
    EXPECT_LT(std::abs(glm::dot(g.rotation(), identityQuat())), 1.0f + 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(g.rotation(), identityQuat())), 1.0f, 1e-5f);
}

TEST_F(BodyTest, ChildCollidersFormOneBodyThatLandsOnItsLowestPart) {
    // A body whose only collider hangs 1 below it: the body must stop with that child on the floor.
    GameObject& floor = object("floor", Vec3(0, -0.1f, 0));
    boxShape(floor, Vec3(10, 0.2f, 10));
    GameObject& g = object("body", Vec3(0, 3, 0));
    Rigidbody& rb = body(g);
    rb.freezeRotation = true;
    GameObject& foot = object("foot", Vec3(0, 2, 0), &g);
    sphereShape(foot, 0.25f);
    step(150);
    EXPECT_NEAR(foot.position().y, 0.25f, 0.02f);
    EXPECT_NEAR(g.position().y, 1.25f, 0.02f);
    EXPECT_EQ(foot.getComponent<SphereCollider>()->attachedRigidbody(), &rb);
    EXPECT_EQ(floor.getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    EXPECT_NEAR(rb.velocity().y, 0, 0.05f);
}

TEST_F(BodyTest, CenterOfMassDefaultsToTheCollidersAndCanBeSet) {
    GameObject& g = object("body", Vec3(0));
    Rigidbody& rb = body(g, 1, false);
    GameObject& part = object("part", Vec3(2, 0, 0), &g);
    boxShape(part, Vec3(1));
    step();
    EXPECT_NEAR(glm::length(rb.centerOfMass() - Vec3(2, 0, 0)), 0, 1e-4f);
    // Spinning about its own origin: with the centre set there the object does not drift.
    rb.setCenterOfMass(Vec3(0));
    rb.setAngularVelocity(Vec3(0, 3, 0));
    step(20);
    EXPECT_NEAR(glm::length(g.position()), 0, 1e-4f);
    EXPECT_NEAR(glm::length(part.position()), 2, 1e-3f);
    EXPECT_GT(std::abs(headingDegrees(g.rotation())), 30);
}

TEST_F(BodyTest, StaticCollidersFollowTheirTransform) {
    // A platform that a parent object turns (the column turning under the ball).
    GameObject& hub = object("hub", Vec3(0));
    GameObject& shelf = object("shelf", Vec3(0, 0, 2), &hub);
    boxShape(shelf, Vec3(1, 0.2f, 1));
    GameObject& ball = object("ball", Vec3(2, 1, 0));
    sphereShape(ball, 0.2f);
    body(ball);
    step(40);
    EXPECT_LT(ball.position().y, 0.0f);  // nothing under it yet: it fell past
    ball.setPosition(Vec3(2, 1, 0));
    ball.getComponent<Rigidbody>()->setVelocity(Vec3(0));
    hub.setRotation(angleAxisDegrees(90, kUp));  // the shelf is now at (2, 0, 0)
    step(60);
    EXPECT_NEAR(ball.position().y, 0.1f + 0.2f, 0.02f);
}

TEST_F(BodyTest, CollidersAndBodiesLeaveAndRejoinTheWorld) {
    GameObject& g = object("g", Vec3(0));
    auto& col = sphereShape(g, 0.2f);
    auto& rb = body(g);
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.colliderCount(), 1u);
    g.setActive(false);
    EXPECT_FALSE(rb.inWorld());
    EXPECT_FALSE(col.inWorld());
    EXPECT_EQ(world.colliderCount(), 0u);
    g.setActive(true);
    EXPECT_TRUE(rb.inWorld());
    col.setEnabled(false);
    EXPECT_EQ(world.colliderCount(), 0u);
    col.setEnabled(true);
    step();
    destroy(&g);
    step();
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_EQ(world.colliderCount(), 0u);
}

TEST_F(BodyTest, ClonedBodiesAreIndependent) {
    GameObject& tpl = scene().createTemplate("tpl");
    sphereShape(tpl, 0.2f);
    auto& rb = tpl.addComponent<Rigidbody>();
    rb.useGravity = false;
    GameObject& a = instantiate(tpl);
    GameObject& b = instantiate(tpl);
    a.getComponent<Rigidbody>()->setVelocity(Vec3(1, 0, 0));
    b.setPosition(Vec3(0, 5, 0));
    step(10);
    EXPECT_NEAR(a.position().x, 10 * kDt, 1e-4f);
    EXPECT_EQ(b.position(), Vec3(0, 5, 0));
    EXPECT_FALSE(rb.inWorld());
    EXPECT_EQ(world.bodyCount(), 2u);
}

TEST_F(BodyTest, RaycastFindsTheClosestColliderOnTheMaskedLayers) {
    GameObject& near = object("near", Vec3(0, 0, 2));
    boxShape(near, Vec3(1));
    near.setLayer(kGadgetLayer);
    GameObject& far = object("far", Vec3(0, 0, 5));
    boxShape(far, Vec3(1));
    GameObject& trig = object("trig", Vec3(0, 0, 1));
    boxShape(trig, Vec3(0.2f), true);
    GameObject& mover = object("mover", Vec3(0, 0, 8));
    sphereShape(mover, 0.5f);
    body(mover, 1, false);
    step();
    RaycastHit hit;
    ASSERT_TRUE(world.raycast(Vec3(0), Vec3(0, 0, 2), 100, hit));
    EXPECT_EQ(hit.collider, near.getComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    ASSERT_TRUE(world.raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, ~(1u << kGadgetLayer)));
    EXPECT_EQ(hit.collider, far.getComponent<BoxCollider>());
    ASSERT_TRUE(world.raycast(Vec3(0), Vec3(0, 0, 1), 100, hit, 0xffffffffu, true));
    EXPECT_EQ(hit.collider, trig.getComponent<BoxCollider>());
    ASSERT_TRUE(world.raycast(Vec3(0, 0, 10), Vec3(0, 0, -1), 100, hit));
    EXPECT_EQ(hit.rigidbody, mover.getComponent<Rigidbody>());
    EXPECT_FALSE(world.raycast(Vec3(0), Vec3(0, 1, 0), 100, hit));
}


TEST_F(BodyTest, NonFiniteInputIsLoggedAndDropped) {
    LogCapture log;
    log.echo = false;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject& floor = object("floor", Vec3(0, -0.1f, 0));
    boxShape(floor, Vec3(10, 0.2f, 10));
    GameObject& g = object("ball", Vec3(0, 1, 0));
    sphereShape(g, 0.2f);
    Rigidbody& rb = body(g);
    GameObject& other = object("other", Vec3(3, 1, 0));
    sphereShape(other, 0.2f);
    body(other);
    step();
    rb.setVelocity(Vec3(nan, 0, 0));
    rb.addForce(Vec3(0, std::numeric_limits<float>::infinity(), 0));
    floor.setPosition(Vec3(nan, 0, 0));
    step(60);
    EXPECT_TRUE(log.contains("non-finite velocity"));
    EXPECT_TRUE(log.contains("non-finite force"));
    EXPECT_TRUE(log.contains("non-finite pose of \"floor\""));
    // Both balls still simulate normally, on the floor where it last was.
    EXPECT_TRUE(std::isfinite(g.position().x));
    EXPECT_NEAR(g.position().y, 0.2f, 0.02f);
    EXPECT_NEAR(other.position().y, 0.2f, 0.02f);
}

}  // namespace
}  // namespace zk::test
