#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/game_layers.h"
#include "gadgets/hammer.h"
#include "platform/physics/physics.h"

namespace zk::content {

using namespace tuning;

Hammer& addHammer(GameObject& block, const Assets& a, int face, float y, HammerOptions o) {
    GameObject& slot = faceSlot(block, face, y, "Hammer");
    // The plate behind the hinge and the arc the head sweeps towards the rail.
    addPlate(slot, a, Vec3(o.side * 0.5f, -0.12f, 1.02f));
    // The hinge's other half: a held body turning with the column.
    GameObject& mount = child(slot, "Mount", Vec3(o.side, 0, kRail));
    mount.setLayer(GameLayers::Gadget);
    auto& mountBody = mount.addComponent<Rigidbody>();
    mountBody.useGravity = false;
    mountBody.setKinematic(true);
    GameObject& pin = child(mount, "Hinge", Vec3(0, 0, -0.08f));
    pin.setLocalRotation(angleAxisDegrees(90, kRight));
    addRenderer(pin, a.hinge, a.goldMat);

    // The arm hangs along its own z axis; the hinge turns it about its own y axis, which the rest
    // pose points out of the face, so a positive swing brings the head up towards the rail.
    GameObject& arm = child(mount, "Hammer");
    arm.setLayer(GameLayers::Gadget);
    arm.setLocalRotation(eulerDegrees(Vec3(90, 0, 0)));
    auto& body = arm.addComponent<Rigidbody>();
    body.mass = 1;
    body.angularDrag = 1;
    // Weighted at the head, so it falls back to hang when the motor lets go.
    body.setCenterOfMass(Vec3(0, 0, 0.4f));
    auto& hinge = arm.addComponent<HingeJoint>();
    hinge.connectedBody.reset(&mountBody);
    hinge.axis = Vec3(0, 1, 0);
    hinge.motor.targetVelocity = 900;
    hinge.motor.force = 400;
    hinge.useLimits = true;
    hinge.limits.min = 0;
    hinge.limits.max = 150;
    auto& hammer = arm.addComponent<Hammer>();
    hammer.hinge.reset(&hinge);
    hammer.speed = o.speed;
    hammer.timeAction = 0.25f;
    hammer.coldDown = 0.8f;
    hammer.distance = 0.5f;
    addRenderer(child(arm, "Arm", Vec3(0, 0, 0.2f)), a.hammerArm, a.hammerArmMat);
    GameObject& head = child(arm, "Head", Vec3(0, 0, 0.42f));
    head.setLayer(GameLayers::Gadget);
    addRenderer(head, a.hammerHead, a.hammerHeadMat);
    auto& col = head.addComponent<BoxCollider>();
    col.size = Vec3(0.3f, 0.3f, 0.18f);  // on until the hammer starts: it joins the world with its block
    hammer._collider.reset(&col);
    hammer.sound.reset(&addSound(arm, gameSounds().hammer, 0.8f));
    hammer.particles.reset(&addBurst(head, a.hammerHeadMat->color, 14, 2.0f));
    return hammer;
}

void buildHammerBlock(Scene& scene, const Assets& a, Templates& t) {
    // Two storeys: the entry sign throws the ball into the hammer's reach, where it tops out; the
    // hammer bats it over the clear second storey to the next block's entry sign.
    GameObject& g = blockTemplate(scene, t, "Hammer");
    Block& b = blockRoot(g, a, 2 * kBlockHeight, 3, 0, 1, false);
    addSign(g, &b, a, 0, kSignY);
    addHammer(g, a, 0, kSignY + 0.65f);
    GameObject& r = addRewardGroup(g, b);
    addRewardArrow(r, a, 0, kBlockHeight + kSignY);
}

}  // namespace zk::content
