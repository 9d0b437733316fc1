#include "core/block.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zone.h"
#include "platform/physics/physics.h"
#include "platform/services/random.h"

namespace zk {

void Block::paint(const std::vector<Ref<MeshRenderer>>& octs, const Zone& zone, size_t p) {
    const size_t m = zone.octagons.size();
    if (m == 0) return;
    for (size_t i = 0; i < octs.size(); ++i)
        if (MeshRenderer* r = octs[i].get()) r->setMaterial(zone.octagons[(i + p) % m]);
}

void Block::Init(Column& col) {
    column.reset(&col);
    Random& rnd = Random::global();
    if (rewards) rewards->setActive(rnd.range(0.0f, 1.0f) < 0.6f);

    const float dir = rnd.range(-2.0f, 2.0f);
    const int s = dir >= 0 ? 1 : -1;

    int n = maxrnd;
    if (maxrnd > 1) {
        if (col.blocks.size() < 2) {
            n = 1;
        } else {
            const float v = rnd.value();
            const float allowed = (static_cast<float>(col.level->number) - 1) / col.fullLevelNumber;
            if (v > allowed) {
                n = 1;
            } else {
                Block* previous = col.blocks[col.blocks.size() - 2].get();
                n = (previous && previous->preventDouble) ? 1 : maxrnd;
            }
        }
    }
    const int k = rnd.range(minrnd, n + 1);
    gameObject().rotateAround(kUp, static_cast<float>(s * k) * 45.0f);

    Rigidbody* nutBody = col.nut->body.get();
    for (SpringJoint* j : gameObject().getComponentsInChildren<SpringJoint>(false)) {
        j->connectedBody.reset(nutBody);
        j->autoConfigureConnectedAnchor = true;
    }

    if (Zone* zone = col.level->getZone()) paint(octagons, *zone, col.blocks.size());
}

void Block::start() {
    // The anchor taken from the pose at Init is frozen from here on. A block hidden since the
    // build starts in the frame it is shown, before the physics would take the anchor: take it
    // here, from the pose it still has relative to the hub.
    for (SpringJoint* j : gameObject().getComponentsInChildren<SpringJoint>(false)) {
        if (j->autoConfigureConnectedAnchor) {
            const Vec3 w = j->gameObject().transformPoint(j->anchor);
            const Rigidbody* c = j->connectedBody.get();
            j->connectedAnchor = c ? c->gameObject().inverseTransformPoint(w) : w;
        }
        j->autoConfigureConnectedAnchor = false;
    }
}

void InitialBlock::Init() {
    nut->reference->setRotation(identityQuat());
    if (Zone* zone = column->level->getZone()) Block::paint(octagons, *zone, column->blocks.size());
}

}  // namespace zk
