/*
 * Builds the Quillet template, an octagon piece with a jelly pad on each of its eight faces, and
 * the BlopBlock template that refers to it. Each pad object carries the trigger, sound and
 * animator, and a child holds the visible jelly. Only the block is stored in Templates; the
 * quillet is reached through its quilletPrefab.
 */
#include "content/assets.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "core/game_layers.h"
#include "core/perfect.h"
#include "gadgets/blop.h"
#include "platform/physics/physics.h"
#include "platform/scene/layers.h"

namespace zk::content {

using namespace tuning;

// A stack of jelly pads that grows along the column.
void buildBlopBlocks(Scene& scene, const Assets& a, Templates& t) {
    GameObject& q = scene.createTemplate("Quillet");
    auto& quillet = q.addComponent<Quillet>();
    addOctagon(q, a, quillet.octagons);
    for (int face = 0; face < 8; ++face) {
        GameObject& slot = faceSlot(q, face, 0.4f, "Blop");
        addPlate(slot, a, Vec3(0, -0.05f, 1.02f));
        GameObject& pad = child(slot, "Blop", Vec3(0, 0, kRail));
        pad.setLayer(GameLayers::Gadget);
        auto& blop = pad.addComponent<Blop>();
        blop.initialSpeed = 7.0f;
        blop.factor = 1.0f;
        blop.H = 0.3f;
        auto& col = pad.addComponent<BoxCollider>();
        col.isTrigger = true;
        // The trigger is 1.0 tall against 0.16 for the jelly disc. It sits on the pad, not on the
        // animated child, so squashing the jelly does not shrink it.
        col.size = Vec3(0.55f, 1.0f, 0.55f);
        blop.boxCollider.reset(&col);
        auto& anim = pad.addComponent<Animator>();
        // The tweens name the child called "Jelly" that is created below; rename both together.
        // The back tween starts from the scale where fade ends, so the jelly does not jump between
        // the clips.
        Tween fade{"Jelly", Tween::Property::LocalScale, Vec4(1), Vec4(0.6f, 0.2f, 0.6f, 0), 0, 0.15f};
        Tween back{"Jelly", Tween::Property::LocalScale, Vec4(0.6f, 0.2f, 0.6f, 0), Vec4(1), 0, 0.25f,
                   Ease::OutBack};
        anim.addBoolClips("fadeout", AnimationClip{"fade", {fade}}, AnimationClip{"back", {back}});
        blop.animator.reset(&anim);
        GameObject& jelly = child(pad, "Jelly", Vec3(0, -0.2f, -0.05f));
        addRenderer(jelly, a.jelly, a.jellyMat);
        blop.sound.reset(&addSound(pad, gameSounds().jelly, 0.8f));
        // One pad in eight carries a reward; on the other seven faces the blop's consumible and
        // reward references stay unset.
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
    // The connector sits one kBlockHeight above the block's origin, the same value as
    // blopBlock.height, so change the two together.
    GameObject& connector = child(bb, "Connector", Vec3(0, kBlockHeight, 0));
    blopBlock.connector.reset(&connector);
    t.blop = &bb;
}

}  // namespace zk::content
