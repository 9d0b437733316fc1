#include "content/game_scene.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "core/perfect.h"
#include "core/tuning.h"
#include "core/vibrations.h"
#include "core/zone.h"
#include "core/zellik.h"
#include "gadgets/arrow_reward.h"
#include "gadgets/blop.h"
#include "gadgets/end_tube.h"
#include "gadgets/poper.h"
#include "gadgets/sign.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "content/sounds.h"
#include "ui/end_level_gui.h"
#include "ui/level_gui.h"
#include "ui/menu.h"
#include "ui/settings.h"

namespace zk {

using namespace tuning;

namespace {

// ---- small builders ----------------------------------------------------------------------

Color rgb(float r, float g, float b, float a = 1) { return Color(r, g, b, a); }

struct Palette {
    Color skyBottom, skyTop;
    std::vector<Color> octagons;
};

// Six zones; neighbours differ in lightness as well as hue so they stay apart for colour-blind
// players.
const std::vector<Palette>& palettes() {
    static const std::vector<Palette> p = {
        {rgb(0.62f, 0.88f, 0.96f), rgb(0.12f, 0.42f, 0.74f),
         {rgb(0.10f, 0.62f, 0.70f), rgb(0.93f, 0.95f, 0.95f), rgb(0.98f, 0.55f, 0.42f), rgb(0.16f, 0.27f, 0.48f)}},
        {rgb(1.00f, 0.78f, 0.52f), rgb(0.52f, 0.22f, 0.52f),
         {rgb(0.95f, 0.45f, 0.30f), rgb(0.99f, 0.82f, 0.40f), rgb(0.45f, 0.20f, 0.45f), rgb(0.98f, 0.95f, 0.90f)}},
        {rgb(0.86f, 0.98f, 0.84f), rgb(0.28f, 0.62f, 0.52f),
         {rgb(0.22f, 0.58f, 0.38f), rgb(0.96f, 0.95f, 0.78f), rgb(0.14f, 0.30f, 0.30f), rgb(0.62f, 0.86f, 0.55f)}},
        {rgb(0.22f, 0.22f, 0.42f), rgb(0.03f, 0.03f, 0.12f),
         {rgb(0.48f, 0.36f, 0.88f), rgb(0.96f, 0.76f, 0.22f), rgb(0.16f, 0.16f, 0.32f), rgb(0.86f, 0.86f, 0.96f)}},
        {rgb(1.00f, 0.86f, 0.93f), rgb(0.68f, 0.54f, 0.90f),
         {rgb(0.95f, 0.40f, 0.65f), rgb(0.55f, 0.80f, 0.96f), rgb(1.00f, 1.00f, 1.00f), rgb(0.40f, 0.30f, 0.66f)}},
        {rgb(0.98f, 0.90f, 0.70f), rgb(0.80f, 0.52f, 0.32f),
         {rgb(0.80f, 0.45f, 0.25f), rgb(0.96f, 0.86f, 0.60f), rgb(0.36f, 0.25f, 0.20f), rgb(0.52f, 0.70f, 0.72f)}},
    };
    return p;
}

struct Assets {
    std::shared_ptr<Mesh> blockBody = Mesh::octagonPrism(1.0f, kBlockHeight - 0.08f);
    std::shared_ptr<Mesh> blockRim = Mesh::octagonPrism(1.04f, 0.08f);
    std::shared_ptr<Mesh> arrow = Mesh::arrow(0.42f, 0.55f, 0.08f);
    std::shared_ptr<Mesh> smallArrow = Mesh::arrow(0.2f, 0.26f, 0.06f);
    std::shared_ptr<Mesh> plate = Mesh::box(Vec3(0.62f, 0.62f, 0.06f));
    std::shared_ptr<Mesh> stopperMesh = Mesh::box(Vec3(0.5f, 0.22f, 0.42f));
    std::shared_ptr<Mesh> wallMesh = Mesh::box(Vec3(0.66f, 0.18f, 0.62f));
    std::shared_ptr<Mesh> ball = Mesh::sphere(kBallRadius, 16, 24);
    std::shared_ptr<Mesh> gem = Mesh::sphere(0.09f, 8, 10);
    std::shared_ptr<Mesh> jelly = Mesh::cylinder(0.42f, 0.16f, 20);
    std::shared_ptr<Mesh> tubeRing = Mesh::torus(0.5f, 0.08f, 28, 10);
    std::shared_ptr<Mesh> quad = Mesh::quad(Vec2(2.2f, 2.2f));
    std::shared_ptr<Material> arrowMat = Material::create(rgb(1, 1, 1), ShaderKind::Lit);
    std::shared_ptr<Material> downArrowMat = Material::create(rgb(0.20f, 0.20f, 0.26f), ShaderKind::Lit);
    std::shared_ptr<Material> plateMat = Material::create(rgb(0.12f, 0.12f, 0.16f), ShaderKind::Lit);
    std::shared_ptr<Material> stopperMat = Material::create(rgb(0.92f, 0.18f, 0.22f), ShaderKind::Lit);
    std::shared_ptr<Material> wallMat = Material::create(rgb(0.30f, 0.30f, 0.34f), ShaderKind::Lit);
    std::shared_ptr<Material> goldMat = Material::create(rgb(1.0f, 0.80f, 0.18f), ShaderKind::Lit);
    std::shared_ptr<Material> gemMat = Material::create(rgb(0.35f, 1.0f, 0.95f), ShaderKind::Lit);
    std::shared_ptr<Material> jellyMat = Material::create(rgb(0.55f, 1.0f, 0.45f, 0.85f), ShaderKind::Transparent);
    std::shared_ptr<Material> tubeMat = Material::create(rgb(1.0f, 0.95f, 0.6f), ShaderKind::Lit);
    std::shared_ptr<Material> ballMat = Material::create(rgb(0.1f, 0.9f, 1.0f), ShaderKind::Lit);
    std::shared_ptr<Material> flashMat = Material::create(rgb(1, 1, 1, 0.55f), ShaderKind::UnlitTransparent);
    Assets() {
        arrowMat->emission = 0.35f;
        goldMat->emission = 0.3f;
        gemMat->emission = 0.5f;
        stopperMat->emission = 0.15f;
        ballMat->emission = 0.2f;
    }
};

GameObject& child(GameObject& parent, const std::string& name, Vec3 localPos = Vec3(0)) {
    GameObject& g = Scene::createChild(parent, name);
    g.setLocalPosition(localPos);
    return g;
}

MeshRenderer& addRenderer(GameObject& g, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat) {
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.sharedMaterial = std::move(mat);
    return r;
}

AudioSource& addSound(GameObject& g, std::shared_ptr<AudioClip> clip, float volume = 1,
                      const std::string& group = "Effects") {
    auto& s = g.addComponent<AudioSource>();
    s.clip = std::move(clip);
    s.volume = volume;
    s.mixerGroup = group;
    return s;
}

ParticleSystem& addBurst(GameObject& g, Color c, int count = 16, float speed = 2.5f) {
    auto& p = g.addComponent<ParticleSystem>();
    p.mode = ParticleSystem::Mode::Burst;
    p.burstCount = count;
    p.speed = speed;
    p.spread = 70;
    p.lifetime = 0.5f;
    p.size = 0.07f;
    p.colorStart = c;
    p.colorEnd = Color(c.x, c.y, c.z, 0);
    return p;
}

// A slot turned to face k (k * 45 degrees about the column axis) inside a block.
GameObject& faceSlot(GameObject& block, int face, float y, const std::string& name) {
    GameObject& slot = child(block, name + "@" + std::to_string(face));
    slot.setLocalRotation(angleAxisDegrees(45.0f * static_cast<float>(face), kUp));
    slot.setLocalPosition(Vec3(0, y, 0));
    return slot;
}

struct SignOptions {
    bool down = false;
    float height = kSignHeight;
    float reach = kSignReach;
    float minDown = 1;
    bool consumible = false;
};

// A sign on a face: its arrow sits on the octagon, its trigger volume on the ball's rail and
// reaching below the sign (above it for a downward sign).
Sign& addSign(GameObject& block, Block* owner, const Assets& a, int face, float y, SignOptions o = {}) {
    GameObject& slot = faceSlot(block, face, y, o.down ? "SignDown" : "Sign");
    GameObject& g = child(slot, "Sign", Vec3(0, 0, 1.0f));
    if (o.down) g.setLocalRotation(angleAxisDegrees(180, kForward));
    g.setLayer(Layers::Gadget);
    auto& sign = g.addComponent<Sign>();
    sign.block.reset(owner);
    sign.height = o.height;
    sign.minDown = o.minDown;
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    const float top = 0.3f;
    col.size = Vec3(0.5f, o.reach + top, 0.5f);
    col.center = Vec3(0, (top - o.reach) * 0.5f, kRail - 1.0f);
    sign.bcollider.reset(&col);
    GameObject& plate = child(g, "Plate", Vec3(0, 0, 0.02f));
    addRenderer(plate, a.plate, a.plateMat);
    GameObject& arrow = child(g, "Arrow", Vec3(0, 0, 0.07f));
    addRenderer(arrow, a.arrow, o.down ? a.downArrowMat : a.arrowMat);
    sign.arrow.reset(&arrow);
    sign.sound.reset(&addSound(g, o.down ? gameSounds().signDown : gameSounds().sign, 0.8f));
    sign.particles.reset(&addBurst(g, o.down ? rgb(0.3f, 0.3f, 0.4f) : rgb(1, 1, 1)));
    if (o.consumible) {
        auto& c = g.addComponent<Consumible>();
        GameObject& gem = child(g, "Gem", Vec3(0, 0.42f, 0.12f));
        addRenderer(gem, a.gem, a.gemMat);
        c.item.reset(&gem);
        sign.consumible.reset(&c);
    }
    return sign;
}

void addStopper(GameObject& block, const Assets& a, int face, float y) {
    GameObject& slot = faceSlot(block, face, y, "Stoper");
    GameObject& g = child(slot, "Stoper", Vec3(0, 0, 1.0f));
    g.setLayer(Layers::Gadget);
    auto& st = g.addComponent<Stoper>();
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = Vec3(0.5f, 0.5f, 0.5f);
    col.center = Vec3(0, 0, kRail - 1.0f);
    GameObject& body = child(g, "Body", Vec3(0, 0, 0.21f));
    addRenderer(body, a.stopperMesh, a.stopperMat);
    st.sound.reset(&addSound(g, gameSounds().stopper, 0.8f));
    st.particles.reset(&addBurst(g, rgb(0.95f, 0.2f, 0.25f), 12, 1.5f));
}

void addWall(GameObject& block, const Assets& a, int face, float y) {
    GameObject& slot = faceSlot(block, face, y, "Wall");
    GameObject& g = child(slot, "WallDown", Vec3(0, 0, 1.0f));
    g.setLayer(Layers::Gadget);
    g.addComponent<WallDown>();
    auto& col = g.addComponent<BoxCollider>();
    col.size = Vec3(0.66f, 0.18f, 0.62f);
    col.center = Vec3(0, 0, kRail - 1.0f);
    col.bounciness = 0.7f;
    GameObject& body = child(g, "Body", Vec3(0, 0, kRail - 1.0f));
    addRenderer(body, a.wallMesh, a.wallMat);
}

GameObject& addRewardGroup(GameObject& block, Block& b) {
    GameObject& group = child(block, "Rewards");
    b.rewards.reset(&group);
    return group;
}

void addRewardArrow(GameObject& group, const Assets& a, int face, float y) {
    GameObject& slot = faceSlot(group, face, y, "Reward");
    GameObject& g = child(slot, "RewardTrigger", Vec3(0, 0, kRail));
    g.setLayer(Layers::Gadget);
    g.addComponent<RewardTrigger>();
    auto& col = g.addComponent<SphereCollider>();
    col.isTrigger = true;
    col.radius = 0.22f;
    addRenderer(g, a.smallArrow, a.goldMat);
}

// Template root with its octagon body, rim and connector.
Block& blockRoot(GameObject& root, const Assets& a, float height, float probability, int minrnd,
                 int maxrnd, bool preventDouble, int exitFace = 0) {
    auto& b = root.addComponent<Block>();
    b.probability = probability;
    b.minrnd = minrnd;
    b.maxrnd = maxrnd;
    b.preventDouble = preventDouble;
    for (float y = 0; y < height - 0.01f; y += kBlockHeight) {
        GameObject& body = child(root, "Octagon", Vec3(0, y, 0));
        b.octagons.emplace_back(&addRenderer(body, a.blockBody, a.plateMat));
        GameObject& rim = child(root, "Rim", Vec3(0, y + kBlockHeight - 0.08f, 0));
        b.octagons.emplace_back(&addRenderer(rim, a.blockRim, a.plateMat));
    }
    GameObject& connector = child(root, "Connector", Vec3(0, height, 0));
    connector.setLocalRotation(angleAxisDegrees(45.0f * static_cast<float>(exitFace), kUp));
    b.connector.reset(&connector);
    return b;
}

struct Templates {
    std::vector<GameObject*> blocks;
    GameObject* blop = nullptr;
    GameObject* arrowReward = nullptr;
    GameObject* skin = nullptr;
};

// Regular block templates, easiest first: a level unlocks one more every second level.
Templates buildTemplates(Scene& scene, const Assets& a) {
    // Every block is entered from below on its face 0, where its entry sign stands. A block is
    // turned by at most one face against the one below unless its maxrnd allows more, so the
    // faces two steps away from the entry sign are where a wrong turn shows the ball: obstacles
    // wait there, at the height where the ball arrives from below.
    Templates t;
    auto make = [&](const std::string& name) -> GameObject& {
        GameObject& g = scene.createTemplate(name);
        t.blocks.push_back(&g);
        return g;
    };
    const float arrive = kObstacleY;
    {   // 0: one sign; at higher levels the next block may stand two faces over.
        GameObject& g = make("Step");
        Block& b = blockRoot(g, a, kBlockHeight, 3, 0, 2, false);
        addSign(g, &b, a, 0, kSignY);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 1: always one face over; the wrong way meets a stopper.
        GameObject& g = make("Gate");
        Block& b = blockRoot(g, a, kBlockHeight, 2, 1, 1, false);
        addSign(g, &b, a, 0, kSignY);
        addStopper(g, a, 2, arrive);
        addStopper(g, a, -2, arrive);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 2: two signs, the second one face over: a turn in the middle of the block.
        GameObject& g = make("Bend");
        Block& b = blockRoot(g, a, 2 * kBlockHeight, 2, 0, 2, true, 1);
        addSign(g, &b, a, 0, kSignY);
        addSign(g, &b, a, 1, kSignY + kBlockHeight);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
        addRewardArrow(r, a, 1, kSignY + kBlockHeight + 0.55f);
    }
    {   // 3: walls throw a wrongly turned ball back down.
        GameObject& g = make("Walls");
        Block& b = blockRoot(g, a, kBlockHeight, 2, 0, 1, false);
        addSign(g, &b, a, 0, kSignY);
        addWall(g, a, 2, arrive - 0.3f);
        addWall(g, a, -2, arrive - 0.3f);
        addWall(g, a, 4, arrive - 0.3f);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 4: a streak of three signs with gems, and two gems off the path for the bold.
        GameObject& g = make("Streak");
        Block& b = blockRoot(g, a, 3 * kBlockHeight, 1.5f, 0, 1, true, 0);
        GameObject& chain = child(g, "Chain");
        SignOptions gem;
        gem.consumible = true;
        addSign(chain, &b, a, 0, kSignY, gem);
        addSign(chain, &b, a, 1, kSignY + kBlockHeight, gem);
        Sign& last = addSign(chain, &b, a, 0, kSignY + 2 * kBlockHeight, gem);
        SignOptions bonus = gem;
        bonus.height = 0.4f;
        bonus.reach = 0.8f;
        addSign(chain, &b, a, -1, kSignY + 1.0f, bonus);
        addSign(chain, &b, a, 2, kSignY + kBlockHeight + 1.0f, bonus);
        GameObject& judge = child(chain, "Perfecter");
        auto& p = judge.addComponent<Perfecter>();
        p.block.reset(&b);
        last.isLast = true;
        last.perfecter.reset(&p);
    }
    {   // 5: down signs push a wrongly turned ball back; stoppers behind.
        GameObject& g = make("Trap");
        Block& b = blockRoot(g, a, kBlockHeight, 2, 1, 1, false);
        addSign(g, &b, a, 0, kSignY);
        SignOptions down;
        down.down = true;
        down.height = 0.3f;
        down.reach = 0.5f;
        addSign(g, &b, a, 2, arrive, down);
        addSign(g, &b, a, -2, arrive, down);
        addStopper(g, a, 3, arrive);
        addStopper(g, a, -3, arrive);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 6: a zigzag two blocks high with walls on the wrong side of each turn.
        GameObject& g = make("Zigzag");
        Block& b = blockRoot(g, a, 2 * kBlockHeight, 1.5f, 0, 1, true, -1);
        addSign(g, &b, a, 0, kSignY);
        addWall(g, a, 2, arrive - 0.3f);
        addWall(g, a, -2, arrive - 0.3f);
        addSign(g, &b, a, -1, kSignY + kBlockHeight);
        addWall(g, a, 1, arrive + kBlockHeight - 0.3f);
        addStopper(g, a, -3, arrive + kBlockHeight);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, -1, kSignY + kBlockHeight + 0.55f);
    }
    {   // 7: a tower of rings stacked when the block is cloned, each turned one face left or
        // right; a ring's side signs push a late ball down and re-arm the tower's up signs.
        GameObject& ring = scene.createTemplate("PoperRing");
        auto& pr = ring.addComponent<PoperRing>();
        GameObject& body = child(ring, "Octagon");
        pr.octagons.emplace_back(&addRenderer(body, a.blockBody, a.plateMat));
        GameObject& rim = child(ring, "Rim", Vec3(0, kBlockHeight - 0.08f, 0));
        pr.octagons.emplace_back(&addRenderer(rim, a.blockRim, a.plateMat));
        SignOptions down;
        down.down = true;
        down.height = 0.3f;
        down.reach = 0.5f;
        SignOptions up;
        up.consumible = true;
        pr.popers.emplace_back(&addSign(ring, nullptr, a, 1, arrive, down));
        pr.popers.emplace_back(&addSign(ring, nullptr, a, 0, kSignY, up));
        pr.popers.emplace_back(&addSign(ring, nullptr, a, -1, arrive, down));
        // The top sign shows its gem only once it is the top one.
        for (auto& sg : pr.popers)
            if (sg->consumible && sg->consumible->item) sg->consumible->item->setActive(false);
        pr.connector.reset(&child(ring, "Connector", Vec3(0, kBlockHeight, 0)));

        GameObject& gemItem = scene.createTemplate("TowerGem");
        addRenderer(child(gemItem, "Gem", Vec3(0, 0.42f, 0.12f)), a.gem, a.gemMat);

        GameObject& g = make("Tower");
        auto& b = g.addComponent<Block>();
        b.probability = 1.5f;
        b.minrnd = 0;
        b.maxrnd = 1;
        b.preventDouble = true;
        GameObject& holder = child(g, "Poper");
        auto& poper = holder.addComponent<Poper>();
        poper.block.reset(&b);
        poper.poperRingPrefab.reset(&ring);
        poper.sound.reset(&addSound(holder, gameSounds().sign, 0.8f));
        poper.minRings = 2;
        poper.maxRings = 4;
        poper.consumibleItemPrefab.reset(&gemItem);
        auto& judge = child(holder, "Perfecter").addComponent<Perfecter>();
        judge.block.reset(&b);
        poper.perfecter.reset(&judge);
    }
    for (GameObject* g : t.blocks) Extensions::SetLayer(g, Layers::Default, false);

    // Blop block: a stack of jelly pads that grows along the column.
    {
        GameObject& q = scene.createTemplate("Quillet");
        auto& quillet = q.addComponent<Quillet>();
        GameObject& body = child(q, "Octagon");
        quillet.octagons.emplace_back(&addRenderer(body, a.blockBody, a.plateMat));
        GameObject& rim = child(q, "Rim", Vec3(0, kBlockHeight - 0.08f, 0));
        quillet.octagons.emplace_back(&addRenderer(rim, a.blockRim, a.plateMat));
        for (int face = 0; face < 8; ++face) {
            GameObject& slot = faceSlot(q, face, 0.4f, "Blop");
            GameObject& pad = child(slot, "Blop", Vec3(0, 0, kRail));
            pad.setLayer(Layers::Gadget);
            auto& blop = pad.addComponent<Blop>();
            blop.initialSpeed = 7.0f;
            blop.factor = 1.0f;
            blop.H = 0.3f;
            auto& col = pad.addComponent<BoxCollider>();
            col.isTrigger = true;
            col.size = Vec3(0.55f, 1.0f, 0.55f);
            blop.boxCollider.reset(&col);
            auto& anim = pad.addComponent<Animator>();
            Tween fade{"Jelly", Tween::Property::LocalScale, Vec4(1), Vec4(0.6f, 0.2f, 0.6f, 0), 0, 0.15f};
            Tween back{"Jelly", Tween::Property::LocalScale, Vec4(0.6f, 0.2f, 0.6f, 0), Vec4(1), 0, 0.25f,
                       Ease::OutBack};
            anim.addBoolClips("fadeout", AnimationClip{"fade", {fade}}, AnimationClip{"back", {back}});
            blop.animator.reset(&anim);
            GameObject& jelly = child(pad, "Jelly", Vec3(0, -0.2f, -0.05f));
            addRenderer(jelly, a.jelly, a.jellyMat);
            blop.sound.reset(&addSound(pad, gameSounds().jelly, 0.8f));
            if (face == 0) {
                auto& c = pad.addComponent<Consumible>();
                blop.consumible.reset(&c);
                GameObject& token = child(pad, "Reward", Vec3(0, 0.35f, 0));
                addRenderer(token, a.smallArrow, a.goldMat);
                blop.reward.reset(&token);
            }
        }
        GameObject& bb = scene.createTemplate("BlopBlock");
        auto& blopBlock = bb.addComponent<BlopBlock>();
        blopBlock.minrnd = 0;
        blopBlock.maxrnd = 1;
        blopBlock.quilletPrefab.reset(&q);
        blopBlock.height = kBlockHeight;
        GameObject& connector = child(bb, "Connector", Vec3(0, kBlockHeight, 0));
        blopBlock.connector.reset(&connector);
        t.blop = &bb;
    }
    {
        GameObject& arrow = scene.createTemplate("ArrowReward");
        arrow.setActive(false);
        arrow.setLayer(Layers::Default);
        auto& ar = arrow.addComponent<ArrowReward>();
        ar.clip = gameSounds().arrowLand;
        addRenderer(arrow, a.smallArrow, a.goldMat);
        t.arrowReward = &arrow;
    }
    {
        GameObject& skin = scene.createTemplate("CyanBall");
        addRenderer(skin, a.ball, a.ballMat);
        GameObject& band = child(skin, "Band");
        band.setLocalScale(Vec3(1.02f, 0.25f, 1.02f));
        addRenderer(band, a.ball, Material::create(rgb(1, 1, 1), ShaderKind::Lit));
        t.skin = &skin;
    }
    return t;
}

// ---- UI helpers --------------------------------------------------------------------------

GameObject& uiNode(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 offsetMin = Vec2(0), Vec2 offsetMax = Vec2(0)) {
    GameObject& g = Scene::createChild(parent, name);
    g.setLayer(Layers::UI);
    auto& rt = g.addComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.offsetMin = offsetMin;
    rt.offsetMax = offsetMax;
    return g;
}

// A rectangle of the given size around an anchor point.
GameObject& uiBox(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 offset = Vec2(0)) {
    return uiNode(parent, name, anchor, anchor, offset - size * 0.5f, offset + size * 0.5f);
}

Text& addText(GameObject& g, const std::string& s, float size, Color c = rgb(1, 1, 1), bool bold = true) {
    auto& t = g.addComponent<Text>();
    t.text = s;
    t.fontSize = size;
    t.color = c;
    t.bold = bold;
    t.raycastTarget = false;
    return t;
}

// Two texts showing one string: B is the drop shadow, drawn first.
std::pair<Text*, Text*> textPair(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                                 const std::string& s, float fontSize, Color c = rgb(1, 1, 1)) {
    GameObject& b = uiBox(parent, name + "B", anchor, size, Vec2(5, -5));
    Text& tb = addText(b, s, fontSize, rgb(0, 0, 0, 0.45f));
    GameObject& a = uiBox(parent, name + "A", anchor, size);
    Text& ta = addText(a, s, fontSize, c);
    return {&ta, &tb};
}

Image& addImage(GameObject& g, Color c, Image::Shape shape = Image::Shape::Rect) {
    auto& im = g.addComponent<Image>();
    im.color = c;
    im.shape = shape;
    return im;
}

Button& makeButton(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size, const std::string& label,
                   Color fill, float fontSize = 70, Vec2 offset = Vec2(0)) {
    GameObject& g = uiBox(parent, name, anchor, size, offset);
    addImage(g, fill, Image::Shape::RoundedRect).raycastTarget = true;
    auto& button = g.addComponent<Button>();
    GameObject& label_ = uiNode(g, "Label", Vec2(0), Vec2(1));
    addText(label_, label, fontSize);
    return button;
}

AnimationClip popClip(const std::string& name, float scale = 1.25f) {
    Tween up{"", Tween::Property::LocalScale, Vec4(scale, scale, 1, 0), Vec4(1, 1, 1, 0), 0, 0.25f, Ease::OutBack};
    return AnimationClip{name, {up}};
}

template <class F>
void onClick(Button& b, F f) {
    b.addClickAction(std::function<void()>(f));
}

}  // namespace

GameScene buildGameScene(Engine& engine) {
    Scene& scene = engine.scene();
    Assets a;
    GameScene gs;

    // ---- root, level and zones ----
    GameObject& root = scene.create("Zellik");
    auto& zellik = root.addComponent<Zellik>();
    gs.zellik.reset(&zellik);
    zellik.tapSound.reset(&addSound(root, gameSounds().tap, 0.7f));
    auto& blopSoundObj = child(root, "BlopSound");
    zellik.blopSound.reset(&addSound(blopSoundObj, gameSounds().blop, 0.7f));
    auto& musicObj = child(root, "MenuMusic");
    AudioSource& menuMusic = addSound(musicObj, gameSounds().menuLoop, 0.6f, "Music");
    menuMusic.loop = true;
    zellik.loopMenu.reset(&menuMusic);

    GameObject& sky = scene.create("Sky");
    auto& skyRenderer = addRenderer(sky, a.quad, palettes()[0].octagons.empty()
                                                     ? nullptr
                                                     : Material::sky(palettes()[0].skyBottom, palettes()[0].skyTop));

    GameObject& levelObj = scene.create("Level");
    Templates t = buildTemplates(scene, a);
    GameObject& zonesObj = scene.create("Zones");
    std::vector<Ref<Zone>> zones;
    for (size_t i = 0; i < palettes().size(); ++i) {
        const Palette& p = palettes()[i];
        GameObject& z = child(zonesObj, "Zone" + std::to_string(i));
        auto& zone = z.addComponent<Zone>();
        zone.skyBox = Material::sky(p.skyBottom, p.skyTop);
        for (Color c : p.octagons) zone.octagons.push_back(Material::create(c, ShaderKind::Lit));
        zones.emplace_back(&zone);
    }

    // ---- column, nuts, initial block, end tube ----
    GameObject& columnObj = scene.create("Column");
    auto& column = columnObj.addComponent<Column>();
    gs.column.reset(&column);
    for (GameObject* b : t.blocks) column.blockPrefabs.emplace_back(b);
    column.blopPrefab.reset(t.blop);
    for (int i = 0; i < 3; ++i) {
        GameObject& w = child(columnObj, "Whip" + std::to_string(i));
        column.whipSounds.emplace_back(&addSound(w, gameSounds().whip[i], 0.6f));
    }
    column.bamSound.reset(&addSound(columnObj, gameSounds().bam, 0.9f));

    auto makeNut = [&](const std::string& name) -> Nut& {
        GameObject& n = child(columnObj, name);
        auto& nut = n.addComponent<Nut>();
        auto& body = n.addComponent<Rigidbody>();
        body.useGravity = false;
        body.setKinematic(true);
        nut.body.reset(&body);
        GameObject& ref = child(columnObj, name + "Reference");
        nut.reference.reset(&ref);
        return nut;
    };
    Nut& nut = makeNut("Nut");
    gs.nut.reset(&nut);
    column.nut.reset(&nut);
    Nut& initialNut = makeNut("InitialNut");

    GameObject& initObj = child(initialNut.gameObject(), "InitialBlock");
    auto& initial = initObj.addComponent<InitialBlock>();
    initial.column.reset(&column);
    initial.nut.reset(&initialNut);
    {
        GameObject& base = child(initObj, "Base", Vec3(0, -3.0f, 0));
        base.setLocalScale(Vec3(1, (3.0f + kBlockHeight) / (kBlockHeight - 0.08f), 1));
        initial.octagons.emplace_back(&addRenderer(base, a.blockBody, a.plateMat));
        GameObject& rim = child(initObj, "Rim", Vec3(0, kBlockHeight - 0.08f, 0));
        initial.octagons.emplace_back(&addRenderer(rim, a.blockRim, a.plateMat));
        // Catchers on every face: a ball that falls to the foot of the column goes up again.
        // Their block is a plain Block that only tells them the column (and so the ball).
        auto& holder = initObj.addComponent<Block>();
        holder.column.reset(&column);
        for (int face = 0; face < 8; ++face) {
            SignOptions o;
            o.height = 3.8f;
            o.reach = 1.5f;
            addSign(initObj, &holder, a, face, -0.6f, o);
        }
        initial.connector.reset(&child(initObj, "Connector", Vec3(0, kBlockHeight, 0)));
        initial.startPosition.reset(&child(initObj, "StartPosition", Vec3(0, kBallStartY, kRail)));
    }
    GameObject& floor = child(columnObj, "Floor", Vec3(0, -2.3f, 0));
    floor.addComponent<BoxCollider>().size = Vec3(6, 0.6f, 6);

    // Out of the way until the first build puts it on top of the column.
    GameObject& tubeObj = child(columnObj, "EndTube", Vec3(0, 1000, 0));
    auto& tube = tubeObj.addComponent<EndTube>();
    gs.endTube.reset(&tube);
    tube.column.reset(&column);
    column.endTube.reset(&tube);
    {
        tubeObj.setLayer(Layers::Gadget);
        auto& trig = tubeObj.addComponent<BoxCollider>();
        trig.isTrigger = true;
        trig.size = Vec3(0.7f, 2.0f, 0.7f);
        trig.center = Vec3(0, 0, kRail);
        for (int i = 0; i < 3; ++i) {
            GameObject& ring = child(tubeObj, "Ring" + std::to_string(i), Vec3(0, 0.15f + 0.35f * i, 0));
            tube.octagons.emplace_back(&addRenderer(ring, a.blockRim, a.tubeMat));
            ring.setLocalScale(Vec3(1.0f + 0.04f * i, 3.0f, 1.0f + 0.04f * i));
        }
        GameObject& hoop = child(tubeObj, "Hoop", Vec3(0, 0.6f, kRail));
        addRenderer(hoop, a.tubeRing, a.goldMat);
        hoop.setLocalScale(Vec3(0.7f));
        tube.ballPosition.reset(&child(tubeObj, "BallPosition", Vec3(0, 0.6f, kRail)));
        tube.sound_A.reset(&addSound(tubeObj, gameSounds().tubeA, 0.8f));
        GameObject& sb = child(tubeObj, "SoundB");
        tube.sound_B.reset(&addSound(sb, gameSounds().tubeB, 0.6f));
        const Vec3 spots[3] = {Vec3(-1.4f, 1.8f, 0.8f), Vec3(1.4f, 2.3f, 0.8f), Vec3(0, 2.9f, 0.6f)};
        const Color colours[3] = {rgb(1, 0.4f, 0.4f), rgb(0.4f, 0.8f, 1), rgb(1, 0.9f, 0.3f)};
        for (int i = 0; i < 3; ++i) {
            GameObject& fw = child(tubeObj, "FireWork" + std::to_string(i), spots[i]);
            auto& f = fw.addComponent<FireWork>();
            f.sound.reset(&addSound(fw, gameSounds().firework, 0.7f));
            auto& p = addBurst(fw, colours[i], 60, 3.5f);
            p.spread = 180;
            p.lifetime = 1.0f;
            p.size = 0.1f;
            p.gravity = Vec3(0, -2, 0);
            f.particles.reset(&p);
            tube.fireWorks.emplace_back(&f);
        }
    }

    // ---- ball on its rail ----
    GameObject& rail = child(columnObj, "Rail", Vec3(0, 0, kRail));
    GameObject& ballObj = child(rail, "Ball", Vec3(0, kBallStartY, 0));
    ballObj.setLayer(Layers::Ball);
    auto& ball = ballObj.addComponent<Ball>();
    gs.ball.reset(&ball);
    ball.column.reset(&column);
    {
        auto& body = ballObj.addComponent<Rigidbody>();
        body.mass = 1;
        body.drag = 0;
        body.freezeRotation = true;
        body.continuousCollision = true;
        body.setKinematic(true);
        ball.body.reset(&body);
        auto& col = ballObj.addComponent<SphereCollider>();
        col.radius = kBallRadius;
        GameObject& model = child(ballObj, "Model");
        GameObject& mesh = child(model, "Mesh");
        ball.model.reset(&model);
        ball.mesh.reset(&mesh);
    }
    column.ball.reset(&ball);
    GameObject& start = child(columnObj, "BallStart", Vec3(0, kBallStartY, kRail));
    column.ballStartPosition.reset(&start);
    initial.column.reset(&column);
    column.initialBlock.reset(&initial);

    // ---- camera rig ----
    GameObject& rig = scene.create("CameraRig");
    rig.setPosition(Vec3(0, kBallStartY + 2, 0));
    auto& follow = rig.addComponent<FollowCamera>();
    gs.fcamera.reset(&follow);
    follow.ball.reset(&ball);
    follow.K = 0.1f;
    GameObject& camObj = child(rig, "Camera", Vec3(0, 2.2f, 10.0f));
    camObj.setLocalRotation(lookRotation(Vec3(0, -3.0f, -10.0f)));
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 60;
    cam.cullingMask = ~(1u << Layers::UI);
    follow.camara.reset(&cam);
    GameObject& flash = child(camObj, "Flash", Vec3(0, 0, 0.6f));
    flash.setLocalRotation(angleAxisDegrees(180, kUp));
    addRenderer(flash, a.quad, a.flashMat);
    flash.setActive(false);
    follow.flashPlane.reset(&flash);
    GameObject& anchor = child(rig, "RewardAnchor", Vec3(0, 3.5f, 4.0f));
    follow.rewardPosition.reset(&anchor);
    GameObject& lower = scene.create("LowerLimit");
    lower.setPosition(Vec3(0, kBallStartY + 2, 0));
    GameObject& upper = scene.create("UpperLimit");
    upper.setPosition(Vec3(0, 100, 0));
    follow.lowerLimit.reset(&lower);
    follow.upperLimit.reset(&upper);

    // ---- level controller and its helpers ----
    auto& level = levelObj.addComponent<Level>();
    gs.level.reset(&level);
    level.zellik.reset(&zellik);
    level.column.reset(&column);
    level.fcamera.reset(&follow);
    level.zones = zones;
    level.skyBox.reset(&skyRenderer);
    level.defaultSkin.reset(t.skin);
    {
        GameObject& loopObj = child(levelObj, "LevelLoop");
        AudioSource& loop = addSound(loopObj, gameSounds().levelLoop, 0.6f, "Music");
        loop.loop = true;
        level.levelLoop.reset(&loop);
        GameObject& gj = child(levelObj, "GoodJob");
        auto& goodJob = gj.addComponent<GoodJob>();
        goodJob.sound.reset(&addSound(gj, gameSounds().praise, 0.8f));
        level.goodJob.reset(&goodJob);
        GameObject& ts = child(levelObj, "TimeScaler");
        auto& scaler = ts.addComponent<TimeScaler>();
        scaler.level.reset(&level);
        scaler.scaleCurve.keys = {{0, 0.25f, 0, 0}, {0.6f, 0.3f, 0, 0}, {1, 1, 0, 0}};
        scaler.setEnabled(false);
        level.timeScaler.reset(&scaler);
        GameObject& rw = child(levelObj, "ArrowRewarder");
        auto& rewarder = rw.addComponent<ArrowRewarder>();
        rewarder.level.reset(&level);
        rewarder.arrowRewardPrefab.reset(t.arrowReward);
        rewarder.sound.reset(&addSound(rw, gameSounds().arrowLand, 0.6f));
        level.arrowRewarder.reset(&rewarder);
        gs.arrowRewarder.reset(&rewarder);
    }
    column.level.reset(&level);
    levelObj.addComponent<Vibrations>();

    // ---- UI ----
    GameObject& ui = scene.create("UI");
    ui.setLayer(Layers::UI);
    ui.addComponent<Canvas>();
    ui.addComponent<RectTransform>().setStretch();

    GameObject& background = uiNode(ui, "Background", Vec2(0), Vec2(1));
    addImage(background, rgb(0.04f, 0.05f, 0.12f, 0.55f)).raycastTarget = false;
    zellik.background.reset(&background);

    // HUD
    GameObject& hud = uiNode(ui, "HUD", Vec2(0), Vec2(1));
    auto& levelGUI = hud.addComponent<LevelGUI>();
    gs.levelGUI.reset(&levelGUI);
    levelGUI.level.reset(&level);
    level.levelGUI.reset(&levelGUI);
    {
        GameObject& lt = uiNode(hud, "LevelText", Vec2(0, 1), Vec2(0, 1), Vec2(40, -250), Vec2(400, -40));
        Text& t1 = addText(lt, "level\n1", 64);
        t1.align = Text::Align::Left;
        levelGUI.levelText.reset(&t1);
        GameObject& ck = uiNode(hud, "Clock", Vec2(1, 1), Vec2(1, 1), Vec2(-420, -150), Vec2(-180, -50));
        Text& c = addText(ck, "0.00s", 56);
        c.align = Text::Align::Right;
        levelGUI.clock.reset(&c);
        GameObject& ln = uiNode(hud, "Length", Vec2(1, 1), Vec2(1, 1), Vec2(-420, -230), Vec2(-180, -150));
        Text& l = addText(ln, "0.00f", 44, rgb(1, 1, 1, 0.8f), false);
        l.align = Text::Align::Right;
        levelGUI.length.reset(&l);

        GameObject& counter = uiBox(hud, "Arrows", Vec2(0.5f, 1), Vec2(300, 130), Vec2(0, -110));
        auto& arrows = counter.addComponent<ArrowsGUI>();
        addImage(counter, rgb(0, 0, 0, 0.25f), Image::Shape::RoundedRect).raycastTarget = false;
        auto [ta, tb] = textPair(counter, "Total", Vec2(0.6f, 0.5f), Vec2(200, 110), "0", 80,
                                 rgb(1.0f, 0.85f, 0.3f));
        arrows.totalA.reset(ta);
        arrows.totalB.reset(tb);
        GameObject& icon = uiBox(counter, "Icon", Vec2(0.2f, 0.5f), Vec2(60, 80));
        addText(icon, "^", 90, rgb(1.0f, 0.85f, 0.3f));
        auto& pop = counter.addComponent<Animator>();
        pop.useUnscaledTime = true;
        pop.addTriggerClip("add", popClip("add", 1.2f));
        arrows._animator.reset(&pop);
        levelGUI.arrowsGUI.reset(&arrows);

        GameObject& praise = uiBox(hud, "Praise", Vec2(0.5f, 0.68f), Vec2(1000, 200));
        auto& pt = praise.addComponent<PerfecterText>();
        auto [sa, sb] = textPair(praise, "Sentence", Vec2(0.5f), Vec2(1000, 200), "", 110,
                                 rgb(1, 1, 0.85f));
        pt.sentenceA.reset(sa);
        pt.sentenceB.reset(sb);
        auto& pan = praise.addComponent<Animator>();
        pan.useUnscaledTime = true;
        Tween grow{"", Tween::Property::LocalScale, Vec4(0.3f, 0.3f, 1, 0), Vec4(1, 1, 1, 0), 0, 0.3f, Ease::OutBack};
        Tween show{"", Tween::Property::Alpha, Vec4(1), Vec4(1), 0, 0.01f};
        Tween fade{"", Tween::Property::Alpha, Vec4(1), Vec4(0), 1.1f, 0.4f};
        pan.addTriggerClip("show", AnimationClip{"show", {grow, show, fade}});
        praise.addComponent<CanvasGroup>().alpha = 0;
        pt.animator.reset(&pan);
        levelGUI.perfecterText.reset(&pt);

        GameObject& bar = uiNode(hud, "Progress", Vec2(0, 0.25f), Vec2(0, 0.75f), Vec2(30, 0), Vec2(60, 0));
        addImage(bar, rgb(0, 0, 0, 0.3f), Image::Shape::RoundedRect).raycastTarget = false;
        auto& total = bar.addComponent<TotalImage>();
        total.levelGUI.reset(&levelGUI);
        total.totalImage.reset(bar.getComponent<RectTransform>());
        GameObject& fill = uiNode(bar, "Reached", Vec2(0), Vec2(1), Vec2(0), Vec2(0, -1));
        addImage(fill, rgb(1, 1, 1, 0.85f), Image::Shape::RoundedRect).raycastTarget = false;
        total.reached.reset(fill.getComponent<RectTransform>());

        Button& pause = makeButton(hud, "SettingsButton", Vec2(1, 1), Vec2(120, 120), "II",
                                   rgb(0, 0, 0, 0.3f), 60, Vec2(-90, -100));
        gs.hudSettingsButton.reset(&pause);
        Ref<LevelGUI> lg(&levelGUI);
        onClick(pause, [lg] { if (lg) lg->showSettings(); });
    }
    hud.setActive(false);

    // Loading indicator
    GameObject& loading = uiBox(ui, "Loading", Vec2(0.5f), Vec2(800, 200));
    addText(loading, "LOADING...", 80);
    loading.setActive(false);
    level.loading.reset(&loading);

    // Menu
    GameObject& menuObj = uiNode(ui, "Menu", Vec2(0), Vec2(1));
    auto& menu = menuObj.addComponent<Menu>();
    gs.menu.reset(&menu);
    menu.zellik.reset(&zellik);
    zellik.menu.reset(&menu);
    zellik.level.reset(&level);
    {
        GameObject& mainMenu = uiNode(menuObj, "MainMenu", Vec2(0), Vec2(1));
        menu.mainMenu.reset(&mainMenu);
        textPair(mainMenu, "Title", Vec2(0.5f, 0.74f), Vec2(1000, 260), "ZELLIK", 200, rgb(1, 1, 1));
        GameObject& sub = uiBox(mainMenu, "Subtitle", Vec2(0.5f, 0.655f), Vec2(1000, 90));
        addText(sub, "tap left or right to turn", 48, rgb(1, 1, 1, 0.75f), false);
        Ref<Menu> m(&menu);
        Button& play = makeButton(mainMenu, "PlayButton", Vec2(0.5f, 0.42f), Vec2(620, 210), "PLAY",
                                  rgb(1.0f, 0.45f, 0.35f), 100);
        onClick(play, [m] { if (m) m->startClicked(); });
        gs.playButton.reset(&play);
        GameObject& next = uiBox(mainMenu, "NextLevel", Vec2(0.5f, 0.505f), Vec2(600, 80));
        addText(next, "LEVEL 1", 52, rgb(1, 1, 1, 0.85f));
        next.addComponent<MenuLevelLabel>();
        Button& daily = makeButton(mainMenu, "DailyButton", Vec2(0.5f, 0.29f), Vec2(480, 150), "DAILY",
                                   rgb(0.25f, 0.55f, 0.95f), 70);
        onClick(daily, [m] { if (m) m->dailyClicked(); });
        gs.dailyButton.reset(&daily);
        Button& set = makeButton(mainMenu, "SettingsButton", Vec2(0.5f, 0.19f), Vec2(480, 150), "SETTINGS",
                                 rgb(0.3f, 0.3f, 0.4f), 64);
        onClick(set, [m] { if (m) m->showSettings(); });
        gs.menuSettingsButton.reset(&set);
    }

    // Tutorial overlay
    GameObject& how = uiNode(ui, "HowToPlay", Vec2(0), Vec2(1));
    addImage(how, rgb(0.02f, 0.03f, 0.08f, 0.7f));
    {
        GameObject& txt = uiBox(how, "Text", Vec2(0.5f, 0.62f), Vec2(980, 700));
        addText(txt, "TAP LEFT OR RIGHT\nTO TURN THE COLUMN\n\nKEEP THE ARROWS\nUNDER THE BALL", 74);
        GameObject& leftHint = uiBox(how, "Left", Vec2(0.22f, 0.33f), Vec2(300, 160));
        addText(leftHint, "< TAP", 64, rgb(1, 0.85f, 0.3f));
        GameObject& rightHint = uiBox(how, "Right", Vec2(0.78f, 0.33f), Vec2(300, 160));
        addText(rightHint, "TAP >", 64, rgb(1, 0.85f, 0.3f));
        Button& got = makeButton(how, "GotIt", Vec2(0.5f, 0.17f), Vec2(560, 190), "GOT IT",
                                 rgb(0.2f, 0.75f, 0.45f), 84);
        Ref<Level> lv(&level);
        onClick(got, [lv] { if (lv) lv->gotItPlay(1); });
        gs.gotItButton.reset(&got);
    }
    how.setActive(false);
    level.howToPlay.reset(&how);

    // End-of-level screen
    GameObject& end = uiNode(ui, "EndLevel", Vec2(0), Vec2(1));
    addImage(end, rgb(0.03f, 0.04f, 0.10f, 0.78f));
    auto& endGUI = end.addComponent<EndLevelGUI>();
    gs.endLevelGUI.reset(&endGUI);
    endGUI.level.reset(&level);
    level.endLevelGUI.reset(&endGUI);
    {
        GameObject& caption = uiBox(end, "LevelTitle", Vec2(0.5f, 0.80f), Vec2(900, 120));
        addText(caption, "LEVEL", 90, rgb(1, 1, 1, 0.85f));
        auto [la, lb] = textPair(end, "Level", Vec2(0.5f, 0.71f), Vec2(900, 220), "1", 200,
                                 rgb(1.0f, 0.85f, 0.3f));
        endGUI.levelA.reset(la);
        endGUI.levelB.reset(lb);
        GameObject& comp = uiBox(end, "Complete", Vec2(0.5f, 0.62f), Vec2(900, 120));
        addText(comp, "COMPLETE!", 96);
        GameObject& won = uiBox(end, "Obtained", Vec2(0.5f, 0.50f), Vec2(700, 150));
        endGUI.obtainedArrows.reset(&addText(won, "+0", 120, rgb(1.0f, 0.85f, 0.3f)));
        GameObject& totalLabel = uiBox(end, "TotalLabel", Vec2(0.5f, 0.43f), Vec2(700, 80));
        addText(totalLabel, "TOTAL ARROWS", 48, rgb(1, 1, 1, 0.7f), false);
        GameObject& total = uiBox(end, "Total", Vec2(0.5f, 0.38f), Vec2(700, 110));
        endGUI.totalArrows.reset(&addText(total, "0", 80));
        Button& next = makeButton(end, "NextButton", Vec2(0.5f, 0.24f), Vec2(620, 200), "NEXT",
                                  rgb(1.0f, 0.45f, 0.35f), 96);
        endGUI.button.reset(&next);
        gs.nextButton.reset(&next);
        Ref<EndLevelGUI> eg(&endGUI);
        Button& es = makeButton(end, "SettingsButton", Vec2(0.32f, 0.1f), Vec2(300, 130), "SETTINGS",
                                rgb(0.3f, 0.3f, 0.4f), 44);
        onClick(es, [eg] { if (eg) eg->showSettings(); });
        gs.endSettingsButton.reset(&es);
        Button& em = makeButton(end, "MenuButton", Vec2(0.68f, 0.1f), Vec2(300, 130), "MENU",
                                rgb(0.3f, 0.3f, 0.4f), 52);
        onClick(em, [eg] { if (eg) eg->goToMenu(); });
        gs.endMenuButton.reset(&em);
    }
    end.setActive(false);

    // Settings screen
    GameObject& setObj = uiNode(ui, "Settings", Vec2(0), Vec2(1));
    addImage(setObj, rgb(0.03f, 0.04f, 0.10f, 0.8f));
    auto& settings = setObj.addComponent<Settings>();
    gs.settings.reset(&settings);
    settings.zellik.reset(&zellik);
    zellik.settings.reset(&settings);
    level.settings.reset(&settings);
    {
        GameObject& title = uiBox(setObj, "Title", Vec2(0.5f, 0.8f), Vec2(900, 160));
        addText(title, "SETTINGS", 110);
        GameObject& al = uiBox(setObj, "ArrowsLabel", Vec2(0.5f, 0.66f), Vec2(700, 80));
        addText(al, "ARROWS", 50, rgb(1, 1, 1, 0.7f), false);
        auto [ta, tb] = textPair(setObj, "Total", Vec2(0.5f, 0.6f), Vec2(700, 120), "0", 96, rgb(1.0f, 0.85f, 0.3f));
        settings.totalA.reset(ta);
        settings.totalB.reset(tb);
        GameObject& nl = uiBox(setObj, "NeonLabel", Vec2(0.5f, 0.51f), Vec2(700, 80));
        addText(nl, "NEON", 50, rgb(1, 1, 1, 0.7f), false);
        auto [na, nb] = textPair(setObj, "Neon", Vec2(0.5f, 0.45f), Vec2(700, 120), "0", 96, rgb(0.5f, 1.0f, 0.95f));
        settings.neonA.reset(na);
        settings.neonB.reset(nb);
        Ref<Settings> st(&settings);
        Button& ok = makeButton(setObj, "OkButton", Vec2(0.5f, 0.28f), Vec2(520, 180), "OK",
                                rgb(0.2f, 0.75f, 0.45f), 90);
        onClick(ok, [st] { if (st) st->okClicked(); });
        gs.settingsOkButton.reset(&ok);
        Button& mm = makeButton(setObj, "MenuButton", Vec2(0.5f, 0.15f), Vec2(400, 140), "MENU",
                                rgb(0.3f, 0.3f, 0.4f), 60);
        onClick(mm, [st] { if (st) st->goToMenu(); });
        gs.settingsMenuButton.reset(&mm);
    }
    setObj.setActive(false);

    // The menu shows first, with its music.
    ball.setSkin(t.skin);
    menuMusic.Play();
    return gs;
}

}  // namespace zk
