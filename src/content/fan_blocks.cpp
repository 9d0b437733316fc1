#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/game_layers.h"
#include "gadgets/fan.h"
#include "platform/physics/physics.h"

namespace zk::content {

using namespace tuning;

namespace {

// The look of the air: a thin translucent ring around the ball's rail.
struct FanLooks {
    std::shared_ptr<Mesh> housing = Mesh::torus(0.3f, 0.05f, 24, 8);
    std::shared_ptr<Mesh> blade = Mesh::box(Vec3(0.5f, 0.03f, 0.09f));
    std::shared_ptr<Mesh> bracket = Mesh::box(Vec3(0.08f, 0.06f, 0.3f));
    std::shared_ptr<Mesh> air = Mesh::torus(0.3f, 0.035f, 24, 6);
    std::shared_ptr<Material> fanMat = Material::create(rgb(0.35f, 0.95f, 1.0f), ShaderKind::Lit);
    std::shared_ptr<Material> airMat = Material::create(rgb(0.8f, 1.0f, 1.0f, 1), ShaderKind::UnlitTransparent);
    FanLooks() {
        fanMat->emission = 0.45f;
        airMat->emission = 0.8f;
    }
};

const FanLooks& fanLooks() {
    static const FanLooks l;
    return l;
}

}  // namespace

GameObject& buildFanRing(Scene& scene) {
    const FanLooks& l = fanLooks();
    GameObject& g = scene.createTemplate("FanRing");
    auto& ring = g.addComponent<Ring>();
    auto& body = g.addComponent<Rigidbody>();
    body.useGravity = false;
    body.freezeRotation = true;
    body.mass = 0.05f;
    ring.body.reset(&body);
    ring._renrerer.reset(&addRenderer(g, l.air, l.airMat));
    ring.initialAlpha = 0.8f;
    return g;
}

Fan& addFan(GameObject& block, const Assets& a, GameObject& ringPrefab, int face, float y, float lift) {
    const FanLooks& l = fanLooks();
    GameObject& slot = faceSlot(block, face, y, "Fan");
    // The air column: a tall framed plate on the face, as high as the updraft.
    GameObject& plate = addPlate(slot, a, Vec3(0, lift * 0.5f, 1.02f));
    plate.setLocalScale(Vec3(1, lift / 0.62f, 1));
    // The fan's origin is on the ball's rail at the foot of the updraft: rings start there.
    GameObject& g = child(slot, "Fan", Vec3(0, 0, kRail));
    g.setLayer(GameLayers::Gadget);
    auto& fan = g.addComponent<Fan>();
    fan.K = kFanGain;
    fan.speed = kFanSpeed;
    fan.ringPrefab.reset(&ringPrefab);
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = Vec3(0.5f, lift, 0.5f);
    col.center = Vec3(0, lift * 0.5f, 0);
    fan.sound.reset(&addSound(g, gameSounds().fan, 0.6f));
    addRenderer(child(g, "Housing"), l.housing, l.fanMat);
    GameObject& blades = child(g, "Blades", Vec3(0, -0.02f, 0));
    addRenderer(blades, l.blade, l.fanMat);
    GameObject& cross = child(blades, "Blade", Vec3(0));
    cross.setLocalRotation(angleAxisDegrees(90, kUp));
    addRenderer(cross, l.blade, l.fanMat);
    addRenderer(child(g, "Bracket", Vec3(0, 0, -0.42f)), l.bracket, l.fanMat);
    return fan;
}

void buildFanBlock(Scene& scene, const Assets& a, Templates& t) {
    // A sign throws the ball up its face; one tap brings the fan beside it in front, and the
    // fan's updraft carries the ball two storeys up to the next block, which stands over the
    // fan's face.
    GameObject& g = blockTemplate(scene, t, "Fan");
    auto& b = g.addComponent<Block>();
    b.probability = 3;
    b.minrnd = 0;
    b.maxrnd = 1;
    b.preventDouble = true;
    for (int i = 0; i < 3; ++i) {
        const float y = kBlockHeight * static_cast<float>(i);
        addOctagon(g, a, b.octagons, y, y + kBlockHeight - 0.08f);
    }
    GameObject& connector = child(g, "Connector", Vec3(0, 3 * kBlockHeight, 0));
    connector.setLocalRotation(angleAxisDegrees(45, kUp));
    b.connector.reset(&connector);
    addSign(g, &b, a, 0, kSignY);
    addFan(g, a, buildFanRing(scene), 1, kFanY, kFanLift);
}

}  // namespace zk::content
