#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/game_layers.h"
#include "gadgets/teleport.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"

namespace zk::content {

using namespace tuning;

namespace {

// The blast a turbine leaves where it hits something.
GameObject& explosionTemplate(Scene& scene, const Assets& a) {
    GameObject& g = scene.createTemplate("TurbineExplosion");
    g.setActive(false);
    auto& blast = g.addComponent<TurbineExplosion>();
    auto& p = addBurst(g, a.hammerHeadMat->color, 60, 3.5f);
    p.spread = 180;
    p.lifetime = 0.9f;
    p.size = 0.12f;
    p.gravity = Vec3(0, -1, 0);
    blast.particles.reset(&p);
    blast.sound.reset(&addSound(g, gameSounds().blast, 0.9f));
    return g;
}

// The jet engine that carries the ball: it rides the ball's centre, its body behind the ball and
// its flame below.
GameObject& turbineTemplate(Scene& scene, const Assets& a, Templates& t) {
    if (t.turbine) return *t.turbine;
    GameObject& g = scene.createTemplate("Turbine");
    // Pads keep their turbine switched off until a ball comes.
    g.setActive(false);
    auto& turbine = g.addComponent<Turbine>();
    turbine.delayB = 2.5f;
    turbine.K = 12;
    turbine.sCameraK = 0.4f;
    auto& body = g.addComponent<Rigidbody>();
    body.mass = 0.2f;
    body.useGravity = false;
    body.freezeRotation = true;
    turbine.body.reset(&body);
    auto& col = g.addComponent<SphereCollider>();
    col.radius = 0.25f;
    addRenderer(child(g, "Engine", Vec3(0, -0.05f, -0.2f)), a.turbineBody, a.turbineMat);
    GameObject& nozzle = child(g, "Nozzle", Vec3(0, -0.3f, -0.2f));
    nozzle.setLocalRotation(angleAxisDegrees(180, kForward));
    addRenderer(nozzle, a.turbineNozzle, a.hammerHeadMat);
    GameObject& flameObj = child(g, "Flame", Vec3(0, -0.42f, -0.2f));
    flameObj.setLocalRotation(angleAxisDegrees(180, kForward));
    auto& flame = flameObj.addComponent<ParticleSystem>();
    flame.mode = ParticleSystem::Mode::Stream;
    flame.loop = true;
    flame.rate = 70;
    flame.lifetime = 0.35f;
    flame.speed = 3.0f;
    flame.spread = 12;
    flame.size = 0.12f;
    flame.gravity = Vec3(0);
    flame.colorStart = rgb(1.0f, 0.85f, 0.3f);
    flame.colorEnd = rgb(1.0f, 0.25f, 0.05f, 0);
    turbine.fireSystem.reset(&flame);
    AudioSource& roar = addSound(g, gameSounds().turbine, 0.6f);
    roar.loop = true;
    turbine.sound.reset(&roar);
    turbine.explosionPrefab.reset(&explosionTemplate(scene, a));
    Extensions::setLayer(&g, GameLayers::Turbine, true);
    t.turbine = &g;
    return g;
}

}  // namespace

Teleport& addTeleport(Scene& scene, GameObject& block, const Assets& a, Templates& t, int face, float y) {
    GameObject& turbine = turbineTemplate(scene, a, t);
    GameObject& slot = faceSlot(block, face, y, "Teleport");
    addPlate(slot, a, Vec3(0, 0, 1.02f));
    GameObject& pad = child(slot, "Teleport", Vec3(0, 0, 1.0f));
    pad.setLayer(GameLayers::Gadget);
    auto& tp = pad.addComponent<Teleport>();
    tp.turbinePrefab.reset(&turbine);
    auto& col = pad.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = Vec3(0.5f, 0.5f, 0.5f);
    col.center = Vec3(0, 0, kRail - 1.0f);
    tp._collider.reset(&col);
    GameObject& model = child(pad, "Pad", Vec3(0, 0, 0.07f));
    GameObject& ring = child(model, "Ring");
    ring.setLocalRotation(angleAxisDegrees(90, kRight));
    addRenderer(ring, a.padRing, a.padMat);
    GameObject& core = child(model, "Core");
    core.setLocalRotation(angleAxisDegrees(90, kRight));
    addRenderer(core, a.padCore, a.padCoreMat);
    tp.model.reset(&model);
    return tp;
}

void buildTeleportBlock(Scene& scene, const Assets& a, Templates& t) {
    // Three storeys: the entry sign throws the ball onto the pad; its turbine flies it up the
    // clear shaft above and lets go just below the next block's entry sign.
    GameObject& g = blockTemplate(scene, t, "Rocket");
    Block& b = blockRoot(g, a, 3 * kBlockHeight, 3, 0, 1, false);
    addSign(g, &b, a, 0, kSignY);
    addTeleport(scene, g, a, t, 0, kSignY + 0.65f);
}

void buildForgeBlock(Scene& scene, const Assets& a, Templates& t) {
    // Four storeys leaving one face over: the hammer over the entry sign bats the ball up into the
    // second storey, where it tops out; a turn brings the pad in front and its turbine flies the
    // ball up the clear shaft to the next block. A turn the other way is stopped dead, and the
    // ball falls back to the hammer.
    GameObject& g = blockTemplate(scene, t, "Forge");
    Block& b = blockRoot(g, a, 4 * kBlockHeight, 3, 0, 1, true, 1);
    addSign(g, &b, a, 0, kSignY);
    HammerOptions low;
    low.speed = 6.8f;
    addHammer(g, a, 0, kSignY + 0.65f, low);
    const float pad = kBlockHeight + kSignY + 0.65f;
    addTeleport(scene, g, a, t, 1, pad);
    addStopper(g, a, -1, pad);
    addStopper(g, a, 2, pad);
    GameObject& r = addRewardGroup(g, b);
    addRewardArrow(r, a, 0, kBlockHeight + 0.5f);
}

}  // namespace zk::content
