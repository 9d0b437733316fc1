#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/game_layers.h"
#include "gadgets/poper_way.h"
#include "gadgets/fan.h"
#include "gadgets/sign.h"

namespace zk::content {

using namespace tuning;

namespace {

struct StairLooks {
    std::shared_ptr<Mesh> step = Mesh::box(Vec3(0.5f, 0.06f, 0.26f));
    std::shared_ptr<Mesh> stepRim = Mesh::box(Vec3(0.56f, 0.04f, 0.32f));
    std::shared_ptr<Mesh> pole = Mesh::cylinder(0.03f, 0.5f, 8);
    std::shared_ptr<Mesh> side = Mesh::arrow(0.3f, 0.36f, 0.06f);
    std::shared_ptr<Material> stepMat = Material::create(rgb(0.55f, 1.0f, 0.4f), ShaderKind::Lit);
    std::shared_ptr<Material> markMat = Material::create(rgb(1.0f, 0.85f, 0.2f), ShaderKind::Lit);
    StairLooks() {
        stepMat->emission = 0.4f;
        markMat->emission = 0.45f;
    }
};

const StairLooks& stairLooks() {
    static const StairLooks l;
    return l;
}

// Blocks that end on a sign of their top storey's sign line: the one after may stand two faces
// over, as after a plain step.
Block& storeys(GameObject& root, const Assets& a, int n, float probability) {
    auto& b = root.addComponent<Block>();
    b.probability = probability;
    b.minrnd = 0;
    b.maxrnd = 1;
    b.preventDouble = false;
    for (int i = 0; i < n; ++i) {
        const float y = kBlockHeight * static_cast<float>(i);
        addOctagon(root, a, b.octagons, y, y + kBlockHeight - 0.08f);
    }
    return b;
}

// A marker on face 0 pointing to the screen's left; a PoperRay mirrors it to point where its ray
// ring went.
GameObject& addDirection(GameObject& parent, const Assets& a, float y) {
    GameObject& slot = faceSlot(parent, 0, y, "Direction");
    GameObject& g = child(slot, "Direction", Vec3(0, 0, 1.0f));
    addPlate(g, a);
    GameObject& arrow = child(g, "Arrow", Vec3(0, 0, 0.07f));
    arrow.setLocalRotation(angleAxisDegrees(90, kForward));
    addRenderer(arrow, stairLooks().side, stairLooks().markMat);
    return g;
}

// A ray ring: one storey on `parent` at height y, its sign on its own face 0.
GameObject& addRayRing(GameObject& parent, Block& b, const Assets& a, float y, PoperRay& ray) {
    GameObject& ring = child(parent, "RayRing", Vec3(0, y, 0));
    addOctagon(ring, a, b.octagons);
    ray.rayRings.emplace_back(&ring);
    return ring;
}

}  // namespace

void buildPoperRayBlock(Scene& scene, const Assets& a, Templates& t) {
    // Two storeys over the entry sign, each turned one face left or right of the one below when
    // the block is cloned; a marker where the ball tops out points to the side the next sign went.
    GameObject& g = blockTemplate(scene, t, "Ray");
    Block& b = storeys(g, a, 1, 3);
    auto& ray = g.addComponent<PoperRay>();
    addSign(g, &b, a, 0, kSignY);
    ray.directions.emplace_back(&addDirection(g, a, kBlockHeight + 0.75f));
    GameObject& r0 = addRayRing(g, b, a, kBlockHeight, ray);
    addSign(r0, &b, a, 0, kSignY);
    ray.directions.emplace_back(&addDirection(r0, a, kBlockHeight + 0.75f));
    GameObject& r1 = addRayRing(r0, b, a, kBlockHeight, ray);
    addSign(r1, &b, a, 0, kSignY);
    // The next block stands on the last ring, so it follows that ring's turn.
    b.connector.reset(&child(r1, "Connector", Vec3(0, kBlockHeight, 0)));
}

void buildPoperWayBlock(Scene& scene, const Assets& a, Templates& t) {
    // A spiral staircase: posts a quarter unit apart, each a face further round the way drawn
    // when the block is cloned, each sign sounding a step higher; two closing signs carry the
    // ball off the top, and the next block stands where the spiral ends.
    const StairLooks& l = stairLooks();
    GameObject& post = scene.createTemplate("PoperPalo");
    auto& palo = post.addComponent<PoperPalo>();
    SignOptions step;
    step.height = kStairThrow;
    palo.sign.reset(&addSign(post, nullptr, a, 0, 0, step));
    GameObject& group = child(post, "Post", Vec3(0, 0, 0));
    palo.group.reset(&group);
    // The step under the sign rises towards the next post (the staircase mirrors it to the way
    // it turns), on a pole down the face: dark on a light rim, like the plates, so it reads on
    // every block colour, with a bright pole.
    GameObject& tread = child(group, "Step", Vec3(0, -0.36f, kRail - 0.16f));
    tread.setLocalRotation(angleAxisDegrees(12, kForward));
    addRenderer(tread, l.step, a.plateMat);
    addRenderer(child(tread, "Rim", Vec3(0, -0.03f, 0)), l.stepRim, a.plateFrameMat);
    addRenderer(child(group, "Pole", Vec3(0.2f, -0.62f, kRail - 0.16f)), l.pole, l.stepMat);

    GameObject& g = blockTemplate(scene, t, "Stair");
    Block& b = storeys(g, a, 2, 3);
    auto& way = g.addComponent<PoperWay>();
    way.block.reset(&b);
    way.poperPaloPrefab.reset(&post);
    way.sound.reset(&addSound(g, gameSounds().sign, 0.8f));
    way.total = 6;
    way.H = kStairRise;
    way.minPitch = 0.7f;
    const float top = 1 + kStairRise * static_cast<float>(way.total);
    way.poperUP.reset(&addSign(g, &b, a, 0, top, step));
    way.poperUP2.reset(&addSign(g, &b, a, 0, kSignY + kBlockHeight));
    b.connector.reset(&child(g, "Connector", Vec3(0, 2 * kBlockHeight, 0)));
}

void buildPoperComboBlock(Scene& scene, const Assets& a, Templates& t) {
    // A ray ring that carries a fan: the fan stands one face left or right, as its marker shows;
    // walls throw a ball turned the wrong way back down, and a sign one face on from the fan
    // throws the ball off the top.
    GameObject& g = blockTemplate(scene, t, "FanRay");
    Block& b = storeys(g, a, 1, 3);
    auto& ray = g.addComponent<PoperRay>();
    addSign(g, &b, a, 0, kSignY);
    addWall(g, a, 2, kObstacleY - 0.3f);
    addWall(g, a, -2, kObstacleY - 0.3f);
    ray.directions.emplace_back(&addDirection(g, a, kBlockHeight + 0.75f));
    GameObject& r = child(g, "RayRing", Vec3(0, kBlockHeight, 0));
    ray.rayRings.emplace_back(&r);
    addOctagon(r, a, b.octagons);
    addOctagon(r, a, b.octagons, kBlockHeight, 2 * kBlockHeight - 0.08f);
    addFan(r, a, buildFanRing(scene), 0, kFanY - kBlockHeight, kFanStoreyLift);
    addWall(r, a, 2, kObstacleY - 0.3f);
    addWall(r, a, -2, kObstacleY - 0.3f);
    addSign(r, &b, a, 1, kSignY + kBlockHeight);
    GameObject& connector = child(r, "Connector", Vec3(0, 2 * kBlockHeight, 0));
    connector.setLocalRotation(angleAxisDegrees(45, kUp));
    b.connector.reset(&connector);
}

}  // namespace zk::content
