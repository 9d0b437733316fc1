#include <cmath>

#include "physics_fixture.h"

namespace zk::test {
namespace {

class HingeTest : public PhysicsTest {};

// An arm from the pivot at the origin to x = 2, hinged about world z.
struct Arm {
    GameObject* obj;
    Rigidbody* rb;
    HingeJoint* hinge;
};

TEST_F(HingeTest, Experiment) {
    GameObject& g = object("arm", Vec3(1, 0, 0));
    boxShape(g, Vec3(2, 0.2f, 0.2f));
    body(g, 1, false);
    auto& h = g.addComponent<HingeJoint>();
    h.anchor = Vec3(-1, 0, 0);
    h.axis = Vec3(0, 0, 1);
    h.useMotor = true;
    h.motor.targetVelocity = 90;
    h.motor.force = 100;
    step(25);
    printf("pos %f %f %f angle %f rate %f\n", g.position().x, g.position().y, g.position().z, h.angle(), h.velocity());
}

}  // namespace
}  // namespace zk::test
