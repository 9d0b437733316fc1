#pragma once
// More arrangements of signs made when their block is cloned: ray rings turned one face left or
// right at random, each with a marker mirrored to point where it went, and the spiral staircase,
// posts rising and turning step by step, its closing signs and the block's exit following on.
#include <vector>

#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace zk {

class PoperRay : public ComponentT<PoperRay>, public Gadget {
public:
    const char* gadgetName() const override { return "PoperRay"; }
    std::vector<Ref<GameObject>> rayRings;    // each turned one face either way when cloned
    std::vector<Ref<GameObject>> directions;  // one marker per ray ring, its x scale set to the other way

    void awake() override;
    void visitRefs(RefVisitor& v) override {
        v("rayRings", rayRings, required);
        v("directions", directions, required);
    }

private:
    bool built_ = false;
};

class PoperWay;

class PoperPalo : public ComponentT<PoperPalo> {
public:
    Ref<PoperWay> poperWay;  // its staircase (init)
    Ref<GameObject> group;   // the post's visible parts, mirrored to follow the spiral
    Ref<Sign> sign;

    void init(PoperWay& way);
    void visitRefs(RefVisitor& v) override {
        v("poperWay", poperWay);
        v("group", group, required);
        v("sign", sign, required);
    }
};

class PoperWay : public ComponentT<PoperWay>, public Gadget {
public:
    const char* gadgetName() const override { return "PoperWay"; }
    Ref<Block> block;
    Ref<Sign> poperUP;        // first closing up sign: its parent is turned to the spiral's end
    Ref<Sign> poperUP2;       // second closing up sign, one face further
    Ref<GameObject> poperPaloPrefab;
    Ref<AudioSource> sound;   // given to every post's sign
    int total = 0;            // number of posts (scene data)
    float H = 0.25f;          // world units of rise from one post to the next
    float minPitch = 0;       // pitch of the first post's sign (scene data); each post 0.05 higher

    void awake() override;
    void visitRefs(RefVisitor& v) override {
        v("block", block, required);
        v("poperUP", poperUP, required);
        v("poperUP2", poperUP2, required);
        v("poperPaloPrefab", poperPaloPrefab, required);
        v("sound", sound, required);
    }

private:
    bool built_ = false;
};

}  // namespace zk
