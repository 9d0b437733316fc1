// Hinge motors and limits, and spring joints: a hammer-like arm and an elastic-bed-like platform.
#include <cmath>

#include "physics_fixture.h"

namespace zk::test {
namespace {

using K = PhysEvent::Kind;

class JointTest : public PhysicsTest {
protected:
    // An arm from a pivot at the origin to x = 2, hinged to the world about z.
    HingeJoint& arm(GameObject*& out) {
        GameObject& g = object("arm", Vec3(1, 0, 0));
        boxShape(g, Vec3(2, 0.2f, 0.2f));
        body(g, 1, false);
        auto& h = g.addComponent<HingeJoint>();
        h.anchor = Vec3(-1, 0, 0);
        h.axis = Vec3(0, 0, 1);
        out = &g;
        return h;
    }
};

struct HingeCase {
    const char* name;
    bool motor;
    float velocity;  // degrees per second
    float force;
    bool limits;
    float maxAngle;
    bool hits;            // the arm reaches the sphere at 45 degrees
    float angleLow, angleHigh;  // where the arm is after a second
};

TEST_F(JointTest, HingeMotorSwingsTheArmIntoWhatIsInItsWay) {
    const HingeCase cases[] = {
        {"motor on", true, 180, 50, false, 0, true, 20, 200},
        {"motor on, stopped by a limit", true, 180, 50, true, 20, false, 17, 23},
        {"motor off", false, 180, 50, false, 0, false, -0.5f, 0.5f},
        {"motor without force", true, 180, 0, false, 0, false, -0.5f, 0.5f},
        {"motor backwards", true, -90, 50, false, 0, false, -95, -85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh;
        fresh.addSubsystem<PhysicsWorld>();
        GameObject& a = fresh.scene().create("arm");
        a.setPosition(Vec3(1, 0, 0));
        a.addComponent<BoxCollider>().size = Vec3(2, 0.2f, 0.2f);
        auto& arb = a.addComponent<Rigidbody>();
        arb.useGravity = false;
        auto& h = a.addComponent<HingeJoint>();
        h.anchor = Vec3(-1, 0, 0);
        h.axis = Vec3(0, 0, 1);
        h.useMotor = c.motor;
        h.motor.targetVelocity = c.velocity;
        h.motor.force = c.force;
        h.useLimits = c.limits;
        h.limits.min = -c.maxAngle;
        h.limits.max = c.maxAngle;

        GameObject& s = fresh.scene().create("sphere");
        s.setPosition(Vec3(1.5f * std::cos(0.7854f), 1.5f * std::sin(0.7854f), 0));
        s.addComponent<SphereCollider>().radius = 0.3f;
        auto& srb = s.addComponent<Rigidbody>();
        srb.useGravity = false;
        auto& ss = s.addComponent<PhysicsSpy>();

        for (int i = 0; i < 5; ++i) fresh.frame(0.02);
        if (c.motor && c.force > 0 && !c.limits) {
            EXPECT_NEAR(h.velocity(), c.velocity, 1.0f);
        }
        for (int i = 0; i < 45; ++i) fresh.frame(0.02);

        EXPECT_EQ(ss.count(K::CollisionEnter, "arm") > 0, c.hits);
        if (c.hits) {
            // Batted along the arm's swing: away from the pivot's side, towards +y / -x.
            const Vec3 v = srb.velocity();
            EXPECT_GT(glm::dot(v, Vec3(-0.707f, 0.707f, 0)), 0.5f);
        } else {
            EXPECT_LT(glm::length(srb.velocity()), 1e-4f);
        }
        if (!c.hits) {  // a batted arm ends wherever the hit left it
            EXPECT_GE(h.angle(), c.angleLow);
            EXPECT_LE(h.angle(), c.angleHigh);
        }
        // The arm stays on its pivot whatever it does.
        EXPECT_NEAR(glm::length(a.transformPoint(h.anchor)), 0, 0.02f);
    }
}

TEST_F(JointTest, HingeMotorCanBeSwitchedAtRunTimeThroughItsFields) {
    GameObject* g = nullptr;
    HingeJoint& h = arm(g);
    step(10);
    EXPECT_NEAR(h.angle(), 0, 0.1f);
    h.useMotor = true;
    h.motor.targetVelocity = 90;
    h.motor.force = 50;
    step(25);
    EXPECT_NEAR(h.angle(), 45, 3);
    // Motor off: the arm keeps turning freely at its last rate (nothing brakes it).
    h.useMotor = false;
    step(10);
    EXPECT_NEAR(h.velocity(), 90, 3);
}

TEST_F(JointTest, HingeToAKinematicBodyTurnsWithIt) {
    GameObject& hub = object("hub", Vec3(0));
    body(hub).setKinematic(true);
    GameObject& a = object("arm", Vec3(1, 0, 0));
    boxShape(a, Vec3(2, 0.2f, 0.2f));
    body(a, 1, false);
    auto& h = a.addComponent<HingeJoint>();
    h.connectedBody = hub.getComponent<Rigidbody>();
    h.anchor = Vec3(-1, 0, 0);
    h.axis = Vec3(0, 0, 1);
    h.useLimits = true;  // locked: the arm can only follow the hub
    step();
    EXPECT_NEAR(glm::length(h.connectedAnchor), 0, 1e-4f);  // configured from the pose
    for (int i = 1; i <= 45; ++i) {
        hub.setRotation(angleAxisDegrees(float(i), kUp));
        step();
    }
    step(20);
    // The hub turned 45 degrees about y: the arm's far end went from +x towards -z.
    const Vec3 tip = a.transformPoint(Vec3(1, 0, 0));
    EXPECT_NEAR(tip.x, 2 * 0.7071f, 0.1f);
    EXPECT_NEAR(tip.z, -2 * 0.7071f, 0.1f);
}

// A platform on four springs, tied to the world (or to a held body) at its corners.
struct Bed {
    GameObject* platform;
    Rigidbody* rb;
    std::vector<SpringJoint*> springs;
};

class SpringTest : public PhysicsTest {
protected:
    Bed bed(Rigidbody* anchorBody = nullptr) {
        Bed b;
        b.platform = &object("bed", Vec3(0, 0, 0));
        boxShape(*b.platform, Vec3(2, 0.2f, 2));
        b.rb = &body(*b.platform, 1);
        b.rb->freezeRotation = true;
        for (float x : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) {
                auto& s = b.platform->addComponent<SpringJoint>();
                s.anchor = Vec3(x, 0, z);
                s.spring = 200;
                s.damper = 0.5f;
                if (anchorBody) s.connectedBody = anchorBody;
                b.springs.push_back(&s);
            }
        return b;
    }
};

TEST_F(SpringTest, ASphereDroppedOnASprungPlatformPressesItAndIsThrownBackUp) {
    Bed b = bed();
    step(100);  // settles under its own weight: mg / k = 9.81 / 800
    const float rest = b.platform->position().y;
    EXPECT_NEAR(rest, -9.81f / 800, 0.005f);
    EXPECT_NEAR(b.springs[0]->connectedAnchor.x, -1, 1e-4f);  // taken from the pose at the start

    GameObject& ball = object("ball", Vec3(0, 1.3f, 0));
    sphereShape(ball, 0.2f);
    Rigidbody& br = body(ball, 1);
    float lowest = rest, top = 0;
    bool touched = false, flying = false;
    for (int i = 0; i < 150; ++i) {
        step();
        lowest = std::min(lowest, b.platform->position().y);
        if (ball.position().y < 0.35f) touched = true;
        if (touched && br.velocity().y > 1.0f) flying = true;
        if (flying) top = std::max(top, ball.position().y);
    }
    EXPECT_TRUE(touched);
    EXPECT_LT(lowest, rest - 0.1f);  // pressed down
    EXPECT_TRUE(flying);              // and thrown back up
    EXPECT_GT(top, 0.5f);
    EXPECT_NEAR(b.platform->position().x, 0, 1e-3f);
}

TEST_F(SpringTest, SpringsTiedToAHeldBodyCarryThePlatformAlong) {
    GameObject& hub = object("hub", Vec3(0));
    Rigidbody& hr = body(hub);
    hr.setKinematic(true);
    Bed b = bed(&hr);
    for (SpringJoint* s : b.springs) s->damper = 10;  // settles within a second
    step(50);
    const float rest = b.platform->position().y;
    hub.setPosition(Vec3(0, 1, 0));
    step(100);
    EXPECT_NEAR(b.platform->position().y, rest + 1, 0.01f);
}

TEST_F(SpringTest, AnchorIsTakenFromWhereTheJointWasPlacedBeforeItsSwitchWentOff) {
    // The block flow: cloned, moved into place, tied to the hub with the switch on; the switch
    // goes off the next frame, before any physics step ran.
    GameObject& hub = object("hub", Vec3(0));
    Rigidbody& hr = body(hub);
    hr.setKinematic(true);
    GameObject& tpl = scene().createTemplate("block");
    tpl.addComponent<BoxCollider>().size = Vec3(2, 0.2f, 2);
    tpl.addComponent<Rigidbody>().freezeRotation = true;
    auto& ts = tpl.addComponent<SpringJoint>();
    ts.spring = 800;
    ts.autoConfigureConnectedAnchor = false;
    ts.connectedAnchor = Vec3(50, 50, 50);  // stale value from the template

    engine.frame(0.001);  // no physics step in these frames
    GameObject& block = instantiate(tpl, &hub);
    block.setPosition(Vec3(0, 5, 0));
    auto* s = block.getComponent<SpringJoint>();
    s->connectedBody = &hr;
    s->autoConfigureConnectedAnchor = true;
    engine.frame(0.001);
    s->autoConfigureConnectedAnchor = false;
    EXPECT_NEAR(glm::length(s->connectedAnchor - Vec3(0, 5, 0)), 0, 1e-4f);
    step(100);
    EXPECT_NEAR(block.position().y, 5 - 9.81f / 800, 0.005f);
}

TEST_F(SpringTest, JoinedBodiesDoNotCollideUnlessAllowed) {
    // A platform sprung inside a held frame that overlaps it: with collisions between joined bodies
    // off, the frame does not shove it away.
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow ? "collision enabled" : "collision disabled");
        Engine fresh;
        fresh.addSubsystem<PhysicsWorld>();
        GameObject& frame = fresh.scene().create("frame");
        auto& fr = frame.addComponent<Rigidbody>();
        fr.setKinematic(true);
        GameObject& post = fresh.scene().create("post", &frame);
        post.addComponent<BoxCollider>().size = Vec3(0.5f, 2, 0.5f);
        GameObject& pad = fresh.scene().create("pad");
        pad.setPosition(Vec3(0.3f, 0, 0));
        pad.addComponent<BoxCollider>().size = Vec3(1, 0.2f, 1);
        auto& pr = pad.addComponent<Rigidbody>();
        pr.useGravity = false;
        pr.freezeRotation = true;
        auto& sj = pad.addComponent<SpringJoint>();
        sj.connectedBody = &fr;
        sj.spring = 50;
        sj.enableCollision = allow;
        for (int i = 0; i < 30; ++i) fresh.frame(0.02);
        if (allow) {
            EXPECT_GT(std::abs(pad.position().x - 0.3f), 0.05f);
        } else {
            EXPECT_NEAR(pad.position().x, 0.3f, 1e-3f);
        }
    }
}

}  // namespace
}  // namespace zk::test
