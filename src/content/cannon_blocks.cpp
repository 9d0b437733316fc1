#include <cmath>
#include <string>

#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/game_layers.h"
#include "gadgets/cannon.h"
#include "gadgets/elastic_bed.h"
#include "gadgets/sign.h"
#include "platform/physics/physics.h"

namespace zk::content {

using namespace tuning;

namespace {
// Below the mouth's rim: the held ball shows its top half above the barrel.
constexpr float kHoldDepth = 0.06f;
constexpr float kBarrelHeight = 0.55f;
// Where a shot tops out above the base of the block it enters: the height the entry sign of that
// block meets it at, as a sign's throw from below does.
constexpr float kShotTop = 0.25f;

AnimationClip shootClip(float delay) {
    // The barrel squats while it loads and kicks up at the shot.
    Tween load{"Barrel", Tween::Property::LocalScale, Vec4(1, 1, 1, 0), Vec4(1.12f, 0.82f, 1.12f, 0), 0, delay,
               Ease::InQuad};
    Tween kick{"Barrel", Tween::Property::LocalScale, Vec4(0.88f, 1.25f, 0.88f, 0), Vec4(1, 1, 1, 0), delay, 0.3f,
               Ease::OutBack};
    return AnimationClip{"shoot", {load, kick}};
}

}  // namespace

Cannon& addCannon(GameObject& block, const Assets& a, int face, float mouthY, float apex) {
    GameObject& slot = faceSlot(block, face, mouthY, "Cannon");
    // The object's origin is the mouth's rim, on the ball's rail.
    GameObject& g = child(slot, "Cannon", Vec3(0, 0, kRail));
    g.setLayer(GameLayers::Gadget);
    auto& cannon = g.addComponent<Cannon>();
    cannon.delay = 0.45f;
    const float hold = mouthY - kHoldDepth;
    cannon.speed = std::sqrt(2.0f * 9.81f * (apex - hold));
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = Vec3(0.42f, 0.45f, 0.42f);
    col.center = Vec3(0, -0.225f, 0);
    addPlate(g, a, Vec3(0, -0.3f, 1.02f - kRail));

    GameObject& barrel = child(g, "Barrel", Vec3(0, -kBarrelHeight * 0.5f, 0));
    addRenderer(barrel, a.barrel, a.barrelMat);
    // The gold rim marks the open mouth; the band, the cannon's hoop.
    addRenderer(child(barrel, "Mouth", Vec3(0, kBarrelHeight * 0.5f, 0)), a.barrelRing, a.goldMat);
    GameObject& band = child(barrel, "Band", Vec3(0, -0.08f, 0));
    band.setLocalScale(Vec3(1.06f, 1.4f, 1.06f));
    addRenderer(band, a.barrelRing, a.bandMat);
    GameObject& shot = child(g, "ShotTransform", Vec3(0, -kHoldDepth, 0));
    cannon.shotTransform.reset(&shot);

    auto& anim = g.addComponent<Animator>();
    anim.addTriggerClip("shoot", shootClip(cannon.delay));
    cannon.animator.reset(&anim);
    cannon.click.reset(&addSound(g, gameSounds().cannonClick, 0.7f));
    cannon.bam.reset(&addSound(child(g, "Bam"), gameSounds().cannonBam, 0.9f));
    auto& smoke = addBurst(child(g, "Smoke", Vec3(0, 0.05f, 0)), rgb(0.92f, 0.92f, 0.96f), 28, 2.6f);
    smoke.spread = 30;
    smoke.lifetime = 0.6f;
    smoke.size = 0.13f;
    smoke.gravity = Vec3(0, -1, 0);
    cannon.smoke.reset(&smoke);
    return cannon;
}

void buildCannonBlock(Scene& scene, const Assets& a, Templates& t) {
    // 10: the entry sign throws the ball high; a cannon one face over catches it as it drops if
    // the column is turned under it, and shoots it to the block above, whose entry face stands
    // over the cannon.
    GameObject& g = blockTemplate(scene, t, "Cannon");
    Block& b = blockRoot(g, a, 2 * kBlockHeight, 3, 0, 1, false, 1);
    // A unit over the mouth, so a column turned while the ball still rises past the cannon lets
    // it clear the mouth before it drops in.
    SignOptions high;
    high.height = 1.8f;
    addSign(g, &b, a, 0, kSignY, high);
    addCannon(g, a, 1, kSignY + 0.7f, 2 * kBlockHeight + kShotTop);
    GameObject& r = addRewardGroup(g, b);
    // On the shot's way, above where the ball tops out before the catch.
    addRewardArrow(r, a, 1, kSignY + 2.35f);
}

void buildLauncherComboBlock(Scene& scene, const Assets& a, Templates& t) {
    // 17: three storeys: the entry sign, a bed one face over that throws the ball above a cannon
    // a further face over, and the cannon's shot through a gem sign to the block above.
    GameObject& g = blockTemplate(scene, t, "Launchpad");
    Block& b = blockRoot(g, a, 3 * kBlockHeight, 3, 0, 1, true, 2);
    addSign(g, &b, a, 0, kSignY);
    const float mouth = kBlockHeight + 1.95f;
    addElasticBed(g, a, 1, 0.85f, mouth + 1.1f);
    addCannon(g, a, 2, mouth, 3 * kBlockHeight + kShotTop);
    // Off the sign line and out of the bed's reach: only the cannon's shot meets it, too fast to
    // be slowed by it.
    SignOptions gem;
    gem.consumible = true;
    gem.reach = 0.3f;
    gem.minDown = 0.5f;
    addSign(g, &b, a, 2, 2 * kBlockHeight + 1.7f, gem);
    GameObject& r = addRewardGroup(g, b);
    addRewardArrow(r, a, 1, kBlockHeight + 0.9f);
    addRewardArrow(r, a, 1, kBlockHeight + 1.5f);
}

}  // namespace zk::content
