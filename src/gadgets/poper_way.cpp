/*
 * Arranges signs by random 45 degree turns about the vertical, once per component. PoperRay draws
 * a side for each ring, while PoperWay draws one for the whole staircase, so its posts keep
 * turning the same way. The angle and pitch reached by the last post carry on into the closing
 * signs.
 */
#include "gadgets/poper_way.h"

#include "core/block.h"
#include "gadgets/sign.h"
#include "platform/scene/scene.h"
#include "platform/services/random.h"

namespace zk {
namespace {

// One draw in {0, 1}: 0 is -1, 1 is +1.
float drawSide() { return Random::global().range(0, 2) == 0 ? -1.0f : 1.0f; }

}  // namespace

void PoperRay::awake() {
    if (built_) return;
    built_ = true;
    for (size_t i = 0; i < rayRings.size(); ++i) {
        const float e = drawSide();
        rayRings[i]->rotateAround(kUp, e * 45.0f);
        if (i < directions.size()) {
            GameObject& d = *directions[i];
            const Vec3 s = d.localScale();
            // With e = -1 the ring turns by -45 degrees and its marker's x scale becomes 1,
            // whatever it was before.
            d.setLocalScale(Vec3(-e, s.y, s.z));
        }
    }
}

void PoperPalo::init(PoperWay& way) {
    poperWay.reset(&way);
    sign->block = way.block;
    sign->sound = way.sound;
}

void PoperWay::awake() {
    if (built_) return;
    built_ = true;
    const float d = drawSide();
    float a = 0;
    // With 4 posts, d = 1 and H = 0.25, heights run from 1 to 1.75 and angles from 0 to 135. The
    // loop leaves a at 180 for poperUP; poperUP2 and the connector get 225.
    for (int i = 0; i < total; ++i) {
        GameObject& post = instantiate(*poperPaloPrefab, &gameObject());
        PoperPalo* palo = post.getComponent<PoperPalo>();
        if (!palo) continue;
        palo->init(*this);
        post.setLocalPosition(Vec3(0, 1 + H * static_cast<float>(i), 0));
        post.rotateAround(kUp, a);
        const Vec3 s = palo->group->localScale();
        palo->group->setLocalScale(Vec3(s.x * -d, s.y, s.z));
        palo->sign->minPitch = palo->sign->maxPitch = minPitch + 0.05f * static_cast<float>(i);
        a += 45.0f * d;
    }
    const float n = static_cast<float>(total);
    poperUP->minPitch = poperUP->maxPitch = minPitch + 0.05f * n;
    if (GameObject* p = poperUP->gameObject().parent()) p->rotateAround(kUp, a);
    poperUP2->minPitch = poperUP2->maxPitch = minPitch + 0.05f * (n + 1);
    if (GameObject* p = poperUP2->gameObject().parent()) p->rotateAround(kUp, a + 45.0f * d);
    block->connector->rotateAround(kUp, a + 45.0f * d);
}

}  // namespace zk
