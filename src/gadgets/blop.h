#pragma once
// Blop blocks: stacks of jelly pads that throw the ball up with a share of its incoming speed.
#include <vector>

#include "core/block.h"
#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace zk {

class BlopBlock : public ComponentT<BlopBlock, Block> {
public:
    Ref<GameObject> quilletPrefab;
    float height = 2;  // world units between stacked jelly pieces

    void Init(Column& column) override;
    // Pieces of a blop block added when the column holds n blocks.
    static int piecesFor(int n, int period);

    void visitRefs(RefVisitor& v) override {
        Block::visitRefs(v);
        v("quilletPrefab", quilletPrefab, required);
    }
};

class Quillet : public ComponentT<Quillet> {
public:
    std::vector<Ref<MeshRenderer>> octagons;
    void visitRefs(RefVisitor& v) override { v("octagons", octagons, required); }
};

class Blop : public ComponentT<Blop>, public Gadget {
public:
    const char* gadgetName() const override { return "Blop"; }
    Ref<AudioSource> sound;
    float initialSpeed = 0;  // units/s: the least incoming speed a pad throws with (scene data: 7)
    float factor = 0;        // share of the incoming speed thrown back (scene data: 1)
    Ref<Animator> animator;
    Ref<Ball> ball;          // the last ball it threw (run time)
    Ref<BoxCollider> boxCollider;
    float minDown = 1;       // world units the ball must fall below the pad before it springs back
    float H = 0.5f;          // extra world units of rise added to every throw
    float pitchFactor = 0.35f;  // pitch per unit of incoming speed over initialSpeed
    Ref<Consumible> consumible;
    Ref<GameObject> reward;

    void onTriggerEnter(Collider& other) override;
    void fixedUpdate() override;
    void onDisable() override;
    // The throw speed and pitch for a ball entering with vertical velocity vy.
    float throwSpeed(float vy) const;
    float pitchFor(float vy) const;

    void visitRefs(RefVisitor& v) override {
        v("sound", sound, required);
        v("animator", animator, required);
        v("ball", ball);
        v("boxCollider", boxCollider, required);
        v("consumible", consumible);
        v("reward", reward);
    }
};

}  // namespace zk
