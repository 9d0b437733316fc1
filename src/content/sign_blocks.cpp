#include <string>

#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/game_layers.h"
#include "core/block.h"
#include "core/perfect.h"
#include "gadgets/arrow_reward.h"
#include "gadgets/sign.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"

namespace zk::content {

using namespace tuning;

Sign& addSign(GameObject& block, Block* owner, const Assets& a, int face, float y, SignOptions o) {
    GameObject& slot = faceSlot(block, face, y, o.down ? "SignDown" : "Sign");
    GameObject& g = child(slot, "Sign", Vec3(0, 0, 1.0f));
    if (o.down) g.setLocalRotation(angleAxisDegrees(180, kForward));
    g.setLayer(GameLayers::Gadget);
    auto& sign = g.addComponent<Sign>();
    sign.block.reset(owner);
    sign.height = o.height;
    sign.minDown = o.minDown;
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    const float top = kSignTop;
    col.size = Vec3(0.5f, o.reach + top, 0.5f);
    col.center = Vec3(0, (top - o.reach) * 0.5f, kRail - 1.0f);
    sign.bcollider.reset(&col);
    GameObject& plate = child(g, "Plate", Vec3(0, 0, 0.02f));
    addRenderer(plate, a.plate, a.plateMat);
    GameObject& arrow = child(g, "Arrow", Vec3(0, 0, 0.07f));
    addRenderer(arrow, a.arrow, o.down ? a.downArrowMat : a.arrowMat);
    // The frame goes with the arrow: a spent sign is a plain dark plate.
    addRenderer(child(arrow, "Frame", Vec3(0, 0, -0.06f)), a.plateFrame, a.plateFrameMat);
    sign.arrow.reset(&arrow);
    sign.sound.reset(&addSound(g, o.down ? gameSounds().signDown : gameSounds().sign, 0.8f));
    sign.particles.reset(&addBurst(g, o.down ? a.downArrowMat->color : rgb(1, 1, 1)));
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
    g.setLayer(GameLayers::Gadget);
    auto& st = g.addComponent<Stoper>();
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    col.size = Vec3(0.5f, 0.5f, 0.5f);
    col.center = Vec3(0, 0, kRail - 1.0f);
    addPlate(g, a);
    GameObject& body = child(g, "Body", Vec3(0, 0, 0.21f));
    addRenderer(body, a.stopperMesh, a.stopperMat);
    st.sound.reset(&addSound(g, gameSounds().stopper, 0.8f));
    st.particles.reset(&addBurst(g, rgb(0.95f, 0.2f, 0.25f), 12, 1.5f));
}

void addWall(GameObject& block, const Assets& a, int face, float y) {
    GameObject& slot = faceSlot(block, face, y, "Wall");
    GameObject& g = child(slot, "WallDown", Vec3(0, 0, 1.0f));
    g.setLayer(GameLayers::Gadget);
    g.addComponent<WallDown>();
    auto& col = g.addComponent<BoxCollider>();
    col.size = Vec3(0.66f, 0.18f, 0.62f);
    col.center = Vec3(0, 0, kRail - 1.0f);
    col.bounciness = 0.7f;
    addPlate(g, a);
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
    g.setLayer(GameLayers::Gadget);
    g.addComponent<RewardTrigger>();
    auto& col = g.addComponent<SphereCollider>();
    col.isTrigger = true;
    col.radius = 0.22f;
    addRenderer(g, a.smallArrow, a.goldMat);
}

Block& blockRoot(GameObject& root, const Assets& a, float height, float probability, int minrnd,
                 int maxrnd, bool preventDouble, int exitFace) {
    auto& b = root.addComponent<Block>();
    b.probability = probability;
    b.minrnd = minrnd;
    b.maxrnd = maxrnd;
    b.preventDouble = preventDouble;
    for (float y = 0; y < height - 0.01f; y += kBlockHeight)
        addOctagon(root, a, b.octagons, y, y + kBlockHeight - 0.08f);
    GameObject& connector = child(root, "Connector", Vec3(0, height, 0));
    connector.setLocalRotation(angleAxisDegrees(45.0f * static_cast<float>(exitFace), kUp));
    b.connector.reset(&connector);
    return b;
}

void buildSignBlocks(Scene& scene, const Assets& a, Templates& t) {
    // Every block is entered from below on its face 0, where its entry sign stands. A block is
    // turned by at most one face against the one below unless its maxrnd allows more, so the
    // faces two steps away from the entry sign are where a wrong turn shows the ball: obstacles
    // wait there, at the height where the ball arrives from below.
    const float arrive = kObstacleY;
    // The entry sign of a block that may stand two faces over reaches further down: it meets the
    // ball earlier on its way up, which leaves time for two taps after the throw below.
    SignOptions wide;
    wide.reach = kWideSignReach;
    {   // 0: one sign; at higher levels it may stand two faces over.
        GameObject& g = blockTemplate(scene, t, "Step");
        Block& b = blockRoot(g, a, kBlockHeight, 3, 0, 2, false);
        addSign(g, &b, a, 0, kSignY, wide);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 1: always one face over; the wrong way meets a stopper.
        GameObject& g = blockTemplate(scene, t, "Gate");
        Block& b = blockRoot(g, a, kBlockHeight, 2, 1, 1, false);
        addSign(g, &b, a, 0, kSignY);
        addStopper(g, a, 2, arrive);
        addStopper(g, a, -2, arrive);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 2: two signs, the second one face over: a turn in the middle of the block.
        GameObject& g = blockTemplate(scene, t, "Bend");
        Block& b = blockRoot(g, a, 2 * kBlockHeight, 2, 0, 2, true, 1);
        addSign(g, &b, a, 0, kSignY, wide);
        addSign(g, &b, a, 1, kSignY + kBlockHeight);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
        addRewardArrow(r, a, 1, kSignY + kBlockHeight + 0.55f);
    }
    {   // 3: walls throw a wrongly turned ball back down.
        GameObject& g = blockTemplate(scene, t, "Walls");
        Block& b = blockRoot(g, a, kBlockHeight, 2, 0, 1, false);
        addSign(g, &b, a, 0, kSignY);
        addWall(g, a, 2, arrive - 0.3f);
        addWall(g, a, -2, arrive - 0.3f);
        addWall(g, a, 4, arrive - 0.3f);
        GameObject& r = addRewardGroup(g, b);
        addRewardArrow(r, a, 0, kSignY + 0.55f);
    }
    {   // 4: a streak of three signs with gems, and two gems off the path for the bold.
        GameObject& g = blockTemplate(scene, t, "Streak");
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
        GameObject& g = blockTemplate(scene, t, "Trap");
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
        GameObject& g = blockTemplate(scene, t, "Zigzag");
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
}

}  // namespace zk::content
