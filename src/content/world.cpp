/*
 * Assembles the played world: a sky, one zone per palette, and the column with everything attached
 * to it. buildColumn creates the Column component first, because the initial block, end tube and
 * ball built after it each keep a reference to it. Those helpers also store back-references in the
 * column, and the column, nut, tube and ball are recorded in gs for later builders. The block
 * templates must already be in t, since their pointers are copied here.
 */
#include "content/world.h"

#include <string>

#include "content/assets.h"
#include "content/palettes.h"
#include "content/sounds.h"
#include "core/game_layers.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/zone.h"
#include "gadgets/end_tube.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"

namespace zk::content {

using namespace tuning;

namespace {

// The reference is a sibling of the nut, not its child, so the nut's own turning does not move the
// heading it steers towards. The body is kinematic and free of gravity, as Nut::fixedUpdate sets
// the rotation directly.
Nut& makeNut(GameObject& columnObj, const std::string& name) {
    GameObject& n = child(columnObj, name);
    auto& nut = n.addComponent<Nut>();
    auto& body = n.addComponent<Rigidbody>();
    body.useGravity = false;
    body.setKinematic(true);
    nut.body.reset(&body);
    GameObject& ref = child(columnObj, name + "Reference");
    nut.reference.reset(&ref);
    return nut;
}

InitialBlock& buildInitialBlock(Nut& initialNut, Column& column, const Assets& a) {
    GameObject& initObj = child(initialNut.gameObject(), "InitialBlock");
    auto& initial = initObj.addComponent<InitialBlock>();
    initial.column.reset(&column);
    initial.nut.reset(&initialNut);
    // The base reaches down below the floor.
    addOctagon(initObj, a, initial.octagons, -3.0f, kBlockHeight - 0.08f, "Base", 3.0f + kBlockHeight);
    // Catchers on every face: a ball that falls to the foot of the column goes up again.
    // Their block is a plain Block that only tells them the column (and so the ball).
    auto& holder = initObj.addComponent<Block>();
    holder.column.reset(&column);
    for (int face = 0; face < 8; ++face) {
        // One sign for each of the eight faces, so a ball is caught however the column is turned.
        // Only height and reach depart from the defaults in SignOptions.
        SignOptions o;
        o.height = 3.8f;
        o.reach = 1.5f;
        addSign(initObj, &holder, a, face, -0.6f, o);
    }
    initial.connector.reset(&child(initObj, "Connector", Vec3(0, kBlockHeight, 0)));
    // The same point where buildBall puts the ball and BallStart; change all three together.
    initial.startPosition.reset(&child(initObj, "StartPosition", Vec3(0, kBallStartY, kRail)));
    return initial;
}

void buildEndTube(GameObject& columnObj, Column& column, const Assets& a, GameScene& gs) {
    // Out of the way until the first build puts it on top of the column.
    GameObject& tubeObj = child(columnObj, "EndTube", Vec3(0, 1000, 0));
    auto& tube = tubeObj.addComponent<EndTube>();
    gs.endTube.reset(&tube);
    tube.column.reset(&column);
    column.endTube.reset(&tube);
    tubeObj.setLayer(GameLayers::Gadget);
    auto& trig = tubeObj.addComponent<BoxCollider>();
    // A trigger reports the ball without blocking it, so the ball can fly into the tube.
    trig.isTrigger = true;
    trig.size = Vec3(0.7f, 2.0f, 0.7f);
    trig.center = Vec3(0, 0, kRail);
    for (int i = 0; i < 3; ++i) {
        // The rings climb and widen: heights 0.15, 0.5 and 0.85, with width scales 1, 1.04 and
        // 1.08. Their renderers are listed in tube.octagons; the gold trims below are not.
        GameObject& ring = child(tubeObj, "Ring" + std::to_string(i), Vec3(0, 0.15f + 0.35f * i, 0));
        tube.octagons.emplace_back(&addRenderer(ring, a.blockRim, a.tubeMat));
        ring.setLocalScale(Vec3(1.0f + 0.04f * i, 3.0f, 1.0f + 0.04f * i));
    }
    // Gold trims at the foot and the lip of the tube, standing out of the zone's colours.
    for (int i = 0; i < 2; ++i) {
        GameObject& trim = child(tubeObj, "Trim" + std::to_string(i), Vec3(0, i == 0 ? 0.1f : 1.12f, 0));
        addRenderer(trim, a.blockRim, a.goldMat);
        // Wider than the widest ring (1.08), so the trims stand proud of the tube instead of being
        // hidden in it.
        trim.setLocalScale(Vec3(1.13f, 1.0f, 1.13f));
    }
    // A faint column of light above the tube: the goal shows before the ball gets there.
    GameObject& beacon = child(tubeObj, "Beacon", Vec3(0, 1.2f, 0));
    auto beaconMat = Material::create(rgb(1.0f, 0.96f, 0.7f, 0.14f), ShaderKind::UnlitTransparent);
    addRenderer(beacon, Mesh::cylinder(1.0f, 3.0f, 16), beaconMat);
    GameObject& hoop = child(tubeObj, "Hoop", Vec3(0, 0.6f, kRail));
    addRenderer(hoop, a.tubeRing, a.goldMat);
    hoop.setLocalScale(Vec3(0.7f));
    // On the face of the middle ring, behind the hoop.
    addPlate(tubeObj, a, Vec3(0, 0.6f, 1.14f));
    // The hoop's centre, so a ball placed here sits inside the hoop.
    tube.ballPosition.reset(&child(tubeObj, "BallPosition", Vec3(0, 0.6f, kRail)));
    tube.sound_A.reset(&addSound(tubeObj, gameSounds().tubeA, 0.8f));
    GameObject& sb = child(tubeObj, "SoundB");
    tube.sound_B.reset(&addSound(sb, gameSounds().tubeB, 0.6f));
    const Vec3 spots[3] = {Vec3(-1.5f, 0.9f, 1.2f), Vec3(1.5f, 1.4f, 1.2f), Vec3(0, 2.0f, 1.0f)};
    const Color colours[3] = {rgb(1, 0.35f, 0.45f), rgb(0.35f, 0.8f, 1), rgb(1, 0.85f, 0.25f)};
    for (int i = 0; i < 3; ++i) {
        GameObject& fw = child(tubeObj, "FireWork" + std::to_string(i), spots[i]);
        auto& f = fw.addComponent<FireWork>();
        f.sound.reset(&addSound(fw, gameSounds().firework, 0.7f));
        // A white-hot start that cools to the burst's colour and fades, falling slowly: a
        // round shell of sparks rather than a puff.
        auto& p = addBurst(fw, colours[i], 90, 4.2f);
        const Color c = colours[i];
        // Each channel is pulled 70 percent of the way to white: 0.5 becomes 0.85, while 1 stays
        // 1. The end colour is the pure one with zero alpha, which gives the fade.
        p.colorStart = Color(0.7f + 0.3f * c.x, 0.7f + 0.3f * c.y, 0.7f + 0.3f * c.z, 1);
        p.colorEnd = Color(c.x, c.y, c.z, 0);
        p.spread = 180;
        p.lifetime = 1.4f;
        p.size = 0.13f;
        p.gravity = Vec3(0, -1.6f, 0);
        f.particles.reset(&p);
        tube.fireWorks.emplace_back(&f);
    }
}

// The rail hangs from the column object rather than from a nut, so a turning nut does not carry
// the ball round. The rail holds the forward offset kRail, which lets Ball::fixedUpdate keep the
// ball's local x and z at zero.
void buildBall(GameObject& columnObj, Column& column, GameScene& gs) {
    GameObject& rail = child(columnObj, "Rail", Vec3(0, 0, kRail));
    GameObject& ballObj = child(rail, "Ball", Vec3(0, kBallStartY, 0));
    ballObj.setLayer(GameLayers::Ball);
    auto& ball = ballObj.addComponent<Ball>();
    gs.ball.reset(&ball);
    ball.column.reset(&column);
    {
        auto& body = ballObj.addComponent<Rigidbody>();
        body.mass = 1;
        body.drag = 0;
        // Physics never turns the ball; the visible spin is applied to the mesh alone.
        body.freezeRotation = true;
        // Sweeps the movement between steps, so a fast ball does not pass through a thin collider.
        body.continuousCollision = true;
        // Starts kinematic, so gravity cannot pull the ball from its start height while the body
        // stays in this state.
        body.setKinematic(true);
        ball.body.reset(&body);
        auto& col = ballObj.addComponent<SphereCollider>();
        col.radius = kBallRadius;
        GameObject& model = child(ballObj, "Model");
        // The landing squash scales this one; the stretch by speed scales the model above it.
        GameObject& squash = child(model, "Squash");
        // Innermost, so its spin does not tilt the axis along which the two parents scale. Skins
        // are attached here and inherit all three.
        GameObject& mesh = child(squash, "Mesh");
        ball.model.reset(&model);
        ball.mesh.reset(&mesh);
    }
    column.ball.reset(&ball);
    GameObject& start = child(columnObj, "BallStart", Vec3(0, kBallStartY, kRail));
    column.ballStartPosition.reset(&start);
}

}  // namespace

// Starts with the first palette's gradient, or with no material if that palette has no octagon
// colours. There must be at least one palette, as the first is read unconditionally.
MeshRenderer& buildSky(Scene& scene, const Assets& a) {
    GameObject& sky = scene.create("Sky");
    return addRenderer(sky, a.quad, palettes()[0].octagons.empty()
                                        ? nullptr
                                        : Material::sky(palettes()[0].skyBottom, palettes()[0].skyTop));
}

std::vector<Ref<Zone>> buildZones(Scene& scene) {
    GameObject& zonesObj = scene.create("Zones");
    std::vector<Ref<Zone>> zones;
    for (size_t i = 0; i < palettes().size(); ++i) {
        const Palette& p = palettes()[i];
        GameObject& z = child(zonesObj, "Zone" + std::to_string(i));
        auto& zone = z.addComponent<Zone>();
        zone.skyBox = Material::sky(p.skyBottom, p.skyTop);
        // Keeps the palette's order, so a colour's index in the palette is also its material's
        // index in the zone.
        for (Color c : p.octagons) zone.octagons.push_back(Material::create(c, ShaderKind::Lit));
        const auto& loops = gameSounds().zoneLoops;
        // The check prevents a modulo by zero; without loops the zone's music is left unset. With
        // three loops, zone 4 gets loop 1.
        if (!loops.empty()) zone.music = loops[i % loops.size()];
        zones.emplace_back(&zone);
    }
    return zones;
}

Column& buildColumn(Scene& scene, const Assets& a, const Templates& t, GameScene& gs) {
    GameObject& columnObj = scene.create("Column");
    auto& column = columnObj.addComponent<Column>();
    gs.column.reset(&column);
    // Copied in list order, which is the order in which the column's selector unlocks them.
    for (GameObject* b : t.blocks) column.blockPrefabs.emplace_back(b);
    column.blopPrefab.reset(t.blop);
    for (int i = 0; i < 3; ++i) {
        GameObject& w = child(columnObj, "Whip" + std::to_string(i));
        column.whipSounds.emplace_back(&addSound(w, gameSounds().whip[i], 0.6f));
    }
    column.bamSound.reset(&addSound(columnObj, gameSounds().bam, 0.9f));

    Nut& nut = makeNut(columnObj, "Nut");
    gs.nut.reset(&nut);
    column.nut.reset(&nut);
    // A second nut, so the initial block can turn independently of the main one. Only the main nut
    // is stored in gs.
    Nut& initialNut = makeNut(columnObj, "InitialNut");
    InitialBlock& initial = buildInitialBlock(initialNut, column, a);
    GameObject& floor = child(columnObj, "Floor", Vec3(0, -2.3f, 0));
    // Only a collider is added, with no renderer, so the floor stops bodies without being drawn.
    floor.addComponent<BoxCollider>().size = Vec3(6, 0.6f, 6);
    buildEndTube(columnObj, column, a, gs);
    buildBall(columnObj, column, gs);
    initial.column.reset(&column);
    column.initialBlock.reset(&initial);
    return column;
}

}  // namespace zk::content
