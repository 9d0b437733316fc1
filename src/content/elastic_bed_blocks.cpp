#include <cmath>
#include <string>

#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/game_layers.h"
#include "gadgets/elastic_bed.h"
#include "gadgets/sign.h"
#include "platform/physics/physics.h"

namespace zk::content {

using namespace tuning;

namespace {
constexpr float kBedThickness = 0.1f;
// The base the coils stand on, below the bed's top.
constexpr float kBaseDepth = 0.47f;
constexpr int kCoilTurns = 5;
// Springs: together they hold the bed's weight a couple of centimetres down and, with the ball on
// it, swing it back within about a quarter of a second.
constexpr float kBedMass = 0.5f;
constexpr float kSpring = 120;
constexpr float kDamper = 0.8f;
// The ball is thrown from a bed pressed down by about this much.
constexpr float kPress = 0.15f;
}  // namespace

ElasticBed& addElasticBed(GameObject& block, const Assets& a, int face, float topY, float apex) {
    GameObject& slot = faceSlot(block, face, topY, "ElasticBed");
    addPlate(slot, a, Vec3(0, -0.25f, 1.02f));
    // The sprung platform, its origin on its top face, on the ball's rail.
    GameObject& bed = child(slot, "Bed", Vec3(0, 0, kRail));
    bed.setLayer(GameLayers::Gadget);
    auto& body = bed.addComponent<Rigidbody>();
    body.mass = kBedMass;
    body.freezeRotation = true;
    auto& col = bed.addComponent<BoxCollider>();
    col.size = Vec3(0.6f, kBedThickness, 0.5f);
    col.center = Vec3(0, -kBedThickness * 0.5f, 0);
    auto& eb = bed.addComponent<ElasticBed>();
    eb.body.reset(&body);
    eb.speed = std::sqrt(2.0f * 9.81f * (apex - (topY + kBallRadius - kPress)));
    for (float x : {-0.22f, 0.22f}) {
        auto& j = bed.addComponent<SpringJoint>();
        j.anchor = Vec3(x, -kBedThickness, 0);
        j.spring = kSpring;
        j.damper = kDamper;
    }
    addRenderer(child(bed, "Mat", Vec3(0, -kBedThickness * 0.5f, 0)), a.bedMesh, a.bedMat);
    addRenderer(child(bed, "Edge", Vec3(0, -kBedThickness + 0.01f, 0)), a.bedEdge, a.coilMat);
    for (int i = 0; i < 3; ++i) {
        GameObject& s = child(bed, "Boing" + std::to_string(i));
        eb.sounds.emplace_back(&addSound(s, gameSounds().boing[i], 0.8f));
    }

    // The coils and the base they stand on stay with the block; the coils stretch to the bed.
    addRenderer(child(slot, "Base", Vec3(0, -kBaseDepth - 0.03f, kRail)), a.bedBase, a.coilMat);
    const float length = kBaseDepth - kBedThickness;
    for (float x : {-0.22f, 0.22f}) {
        GameObject& coil = child(slot, "Coil", Vec3(x, -kBaseDepth, kRail));
        auto& c = coil.addComponent<BedCoil>();
        c.bed.reset(&bed);
        c.top = kBedThickness;
        c.length = length;
        for (int k = 0; k < kCoilTurns; ++k) {
            const float y = length * (0.5f + static_cast<float>(k)) / kCoilTurns;
            addRenderer(child(coil, "Turn", Vec3(0, y, 0)), a.coilTurn, a.coilMat);
        }
    }
    return eb;
}

void buildElasticBedBlock(Scene& scene, const Assets& a, Templates& t) {
    // 11: the entry sign throws the ball; a bed one face over catches it as it drops if the column
    // is turned under it, and throws it to the block above, whose entry face stands over the bed.
    GameObject& g = blockTemplate(scene, t, "ElasticBed");
    Block& b = blockRoot(g, a, 2 * kBlockHeight, 3, 0, 1, false, -1);
    addSign(g, &b, a, 0, kSignY);
    addElasticBed(g, a, -1, 0.85f, 2 * kBlockHeight + 0.25f);
    GameObject& r = addRewardGroup(g, b);
    addRewardArrow(r, a, -1, kBlockHeight + 0.6f);
    addRewardArrow(r, a, -1, kBlockHeight + 1.3f);
}

}  // namespace zk::content
