#include <utility>

#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/block.h"
#include "core/perfect.h"
#include "gadgets/poper.h"
#include "gadgets/sign.h"

namespace zk::content {

using namespace tuning;

void buildPoperBlocks(Scene& scene, const Assets& a, Templates& t) {
    // Block 7, a tower of rings stacked when the block is cloned, each turned one face left or
    // right. A ring's side signs stand two faces off its up sign: one of them is where a ball
    // turned the wrong way from the ring below rises, and it pushes that ball down (re-arming the
    // tower's up signs); the face above the ring below's up sign stays clear, so a turn made on
    // the way up is never too late.
    const float arrive = kObstacleY;
    GameObject& ring = scene.createTemplate("PoperRing");
    auto& pr = ring.addComponent<PoperRing>();
    addOctagon(ring, a, pr.octagons);
    // The tower paints each ring's last octagon only: make that the body, so the rings wear the
    // zone's colours rather than the unpainted dark.
    std::swap(pr.octagons.front(), pr.octagons.back());
    SignOptions down;
    down.down = true;
    down.height = 0.3f;
    down.reach = 0.5f;
    SignOptions up;
    up.consumible = true;
    pr.popers.emplace_back(&addSign(ring, nullptr, a, 2, arrive, down));
    pr.popers.emplace_back(&addSign(ring, nullptr, a, 0, kSignY, up));
    pr.popers.emplace_back(&addSign(ring, nullptr, a, -2, arrive, down));
    // The top sign shows its gem only once it is the top one.
    for (auto& sg : pr.popers)
        if (sg->consumible && sg->consumible->item) sg->consumible->item->setActive(false);
    pr.connector.reset(&child(ring, "Connector", Vec3(0, kBlockHeight, 0)));

    GameObject& gemItem = scene.createTemplate("TowerGem");
    addRenderer(child(gemItem, "Gem", Vec3(0, 0.42f, 0.12f)), a.gem, a.gemMat);

    GameObject& g = blockTemplate(scene, t, "Tower");
    auto& b = g.addComponent<Block>();
    b.probability = 1.5f;
    b.minrnd = 0;
    b.maxrnd = 1;
    b.preventDouble = true;
    // The Poper sits on the block's own object: a down sign looks for it there to re-arm the
    // tower's up signs.
    GameObject& holder = g;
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

}  // namespace zk::content
