// A kinematic hub that stands still most of the time (the column between turns): its colliders
// keep meeting what they touch, start and stop touching when either side moves, and lend the
// hub's current (zero) velocity to collisions once it has stopped.
#include "physics_fixture.h"

namespace zk::test {
namespace {

using K = PhysEvent::Kind;

class StillHubTest : public PhysicsTest {
protected:
    // A held hub at the origin with a trigger "sign" and a solid "wall" on it, both off-centre
    // on +x, the way block gadgets sit on the column.
    GameObject& hub = object("hub", Vec3(0));
    GameObject& sign = object("sign", Vec3(2, 0, 0), &hub);
    GameObject& wall = object("wall", Vec3(2, 3, 0), &hub);
    PhysicsSpy& signSpy = spy(sign);
    PhysicsSpy& wallSpy = spy(wall);

    StillHubTest() {
        body(hub, 1, false).setKinematic(true);
        boxShape(sign, Vec3(0.5f, 1, 0.5f), true);
        boxShape(wall, Vec3(0.5f, 0.2f, 0.5f));
    }
    void turnHub(float degrees) { hub.setRotation(angleAxisDegrees(degrees, kUp)); }
};

TEST_F(StillHubTest, TriggerOnAStillHubKeepsSeeingAStaticSolidUntilTheHubTurnsAway) {
    GameObject& floor = object("floor", Vec3(2, -0.4f, 0));
    boxShape(floor, Vec3(1, 0.2f, 1));
    step(30);  // long still: the pair is no longer tested afresh each step
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "floor"), 1);
    EXPECT_EQ(signSpy.count(K::TriggerStay, "floor"), 29);
    EXPECT_EQ(signSpy.count(K::TriggerExit, "floor"), 0);

    turnHub(90);  // the sign swings to -z, off the floor
    step();
    EXPECT_EQ(signSpy.count(K::TriggerExit, "floor"), 1);
    step(10);
    EXPECT_EQ(signSpy.count(K::TriggerStay, "floor"), 29);

    turnHub(0);
    step(5);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "floor"), 2);
    EXPECT_EQ(signSpy.count(K::TriggerStay, "floor"), 33);
    // Two colliders of one hub never meet, however long they stand together.
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "wall"), 0);
    EXPECT_EQ(wallSpy.count(K::TriggerEnter, "sign"), 0);
}

TEST_F(StillHubTest, StaticTriggerMovedOntoAStillHubEntersAndLeaves) {
    GameObject& tube = object("tube", Vec3(0, 50, 0));
    boxShape(tube, Vec3(0.5f, 0.5f, 0.5f), true);
    auto& tubeSpy = spy(tube);
    step(10);
    EXPECT_TRUE(tubeSpy.events.empty());
    tube.setPosition(Vec3(2, 0.2f, 0));  // moved onto the sign while the hub stands still
    step(5);
    EXPECT_EQ(tubeSpy.count(K::TriggerEnter, "sign"), 1);
    EXPECT_EQ(tubeSpy.count(K::TriggerStay, "sign"), 4);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "tube"), 1);
    tube.setPosition(Vec3(0, 50, 0));
    step(3);
    EXPECT_EQ(tubeSpy.count(K::TriggerExit, "sign"), 1);
    EXPECT_EQ(signSpy.count(K::TriggerExit, "tube"), 1);
}

TEST_F(StillHubTest, TriggersOfTwoStillHubsMeetWhenOneTurnsIntoTheOther) {
    GameObject& other = object("other", Vec3(0));
    body(other, 1, false).setKinematic(true);
    GameObject& catcher = object("catcher", Vec3(0, 0, 2), &other);
    boxShape(catcher, Vec3(0.5f, 1, 0.5f), true);
    step(10);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "catcher"), 0);
    turnHub(-90);  // +x turns to +z, onto the catcher
    step(10);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "catcher"), 1);
    EXPECT_EQ(signSpy.count(K::TriggerStay, "catcher"), 9);
    turnHub(0);
    step();
    EXPECT_EQ(signSpy.count(K::TriggerExit, "catcher"), 1);
}

TEST_F(StillHubTest, BallPassesThroughTheTriggerOfAHubThatStoppedTurning) {
    turnHub(30);
    step();
    turnHub(0);
    step(20);
    GameObject& ball = movingSphere("ball", Vec3(2, -3, 0), Vec3(0, 10, 0));
    step(40);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "ball"), 1);
    EXPECT_EQ(signSpy.count(K::TriggerExit, "ball"), 1);
    EXPECT_GE(signSpy.count(K::TriggerStay, "ball"), 1);
    // And on to the wall, which is still as well: it stops the ball and takes no part of the
    // hub's earlier turn into the reported velocity.
    const PhysEvent* hit = wallSpy.first(K::CollisionEnter);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->other, "ball");
    EXPECT_NEAR(hit->collision.relativeVelocity.x, 0, 1e-3f);
    EXPECT_NEAR(hit->collision.relativeVelocity.z, 0, 1e-3f);
    EXPECT_LT(ball.getComponent<Rigidbody>()->velocity().y, 5.0f);
}

// Nothing moves, so only a field edit can bring the change: it still takes effect at the next step.
TEST_F(StillHubTest, FieldsEditedOnAStillHubTakeEffectAtTheNextStep) {
    GameObject& ball = object("ball", Vec3(2, 2, 0));
    sphereShape(ball, 0.2f);
    body(ball, 1, false);
    step(10);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "ball"), 0);
    auto* box = sign.getComponent<BoxCollider>();
    box->size = Vec3(0.5f, 6, 0.5f);  // grows up to the ball
    step(2);
    EXPECT_EQ(signSpy.count(K::TriggerEnter, "ball"), 1);
    box->center = Vec3(0, 0, 3);  // and steps aside
    step();
    EXPECT_EQ(signSpy.count(K::TriggerExit, "ball"), 1);
}

// The held body itself sleeps in Bullet while it keeps still, like its colliders; a turn after
// that must still reach Bullet as the body's velocity, which joints tied to it read.
TEST_F(StillHubTest, HubThatStoodStillLendsItsNewTurnToAHingeTiedToIt) {
    GameObject& arm = object("arm", Vec3(1, -5, 0));
    boxShape(arm, Vec3(2, 0.2f, 0.2f));
    body(arm, 1, false);
    auto& h = arm.addComponent<HingeJoint>();
    h.connectedBody = hub.getComponent<Rigidbody>();
    h.anchor = Vec3(-1, 0, 0);
    h.axis = Vec3(0, 0, 1);
    h.useLimits = true;  // locked: the arm turns with the hub
    step(20);
    EXPECT_NEAR(h.velocity(), 0, 1);
    for (int i = 1; i <= 20; ++i) {
        hub.setRotation(angleAxisDegrees(2.0f * float(i), Vec3(0, 0, 1)));  // 100 degrees a second
        step();
    }
    // Arm and hub turn together: nothing between them.
    EXPECT_NEAR(h.velocity(), 0, 10);
    EXPECT_NEAR(glm::degrees(arm.getComponent<Rigidbody>()->angularVelocity().z), 100, 10);
}

}  // namespace
}  // namespace zk::test
