/*
 * Builds a tower once from a random number of ring clones, working upward because each ring takes
 * its pose from the connector of the one before. The last ring hands its connector to the block
 * and carries the streak-ending sign. Later, a downward sign on the same block calls restore to
 * re-arm the recorded up signs.
 */
#include "gadgets/poper.h"

#include "core/block.h"
#include "core/perfect.h"
#include "gadgets/sign.h"
#include "platform/scene/scene.h"
#include "platform/services/random.h"

namespace zk {

void Poper::awake() {
    if (built_) return;
    built_ = true;
    Random& rnd = Random::global();
    // The upper bound is exclusive, hence the + 1: limits of 2 and 4 give 2, 3 or 4 rings.
    const int n = rnd.range(minRings, maxRings + 1);
    std::vector<PoperRing*> rings;
    for (int k = 0; k < n; ++k) {
        GameObject& clone = instantiate(*poperRingPrefab, &gameObject());
        PoperRing* ring = clone.getComponent<PoperRing>();
        if (!ring) continue;
        for (auto& s : ring->popers) {
            s->sound = sound;
            s->block = block;
        }
        if (ring->popers.size() > 1) {
            ring->popers[1]->perfecter = perfecter;
            upSigns.push_back(ring->popers[1]);
        }
        if (k == 0) {
            for (size_t i : {size_t{0}, size_t{2}})
                if (i < ring->popers.size())
                    if (GameObject* p = ring->popers[i]->gameObject().parent()) p->setActive(!hideFirstTwo);
        } else if (!rings.empty()) {
            GameObject* prev = rings.back()->connector.get();
            clone.setPosition(prev->position());
            // Copied before the turn below, which adds its 45 degrees to the previous connector's
            // heading instead of replacing it.
            clone.setRotation(prev->rotation());
            const int turn = rnd.range(0, 2);
            clone.rotateAround(kUp, turn == 0 ? -45.0f : 45.0f);
        }
        rings.push_back(ring);
    }
    if (rings.empty()) return;
    block->connector = rings.back()->connector;
    block->octagons.clear();
    for (PoperRing* r : rings) block->octagons.push_back(r->octagons.back());
    PoperRing* top = rings.back();
    if (top->popers.size() > 1) {
        Sign& up = *top->popers[1];
        up.isLast = true;
        up.height = 1.5f;
        GameObject& item = instantiate(*consumibleItemPrefab, &up.gameObject());
        if (up.consumible) up.consumible->item.reset(&item);
    }
}

void Poper::restore() {
    for (auto& s : upSigns)
        if (s) s->restore();
}

}  // namespace zk
