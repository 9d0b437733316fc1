#pragma once
// Towers of signs assembled when their block is cloned: rings stacked and turned at random, their
// up signs chained into one perfect streak.
#include <vector>

#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class PoperRing : public ComponentT<PoperRing> {
public:
    std::vector<Ref<Sign>> popers;   // element 1 is the up sign
    std::vector<Ref<MeshRenderer>> octagons;
    Ref<GameObject> connector;
    void visitRefs(RefVisitor& v) override {
        v("popers", popers, required);
        v("octagons", octagons, required);
        v("connector", connector, required);
    }
};

class Poper : public ComponentT<Poper>, public Gadget {
public:
    const char* gadgetName() const override { return "Poper"; }
    Ref<Block> block;
    Ref<GameObject> poperRingPrefab;
    Ref<AudioSource> sound;
    int minRings = 0;   // rings drawn from minRings to maxRings inclusive (scene data; at least 1)
    int maxRings = 0;
    Ref<Perfecter> perfecter;
    std::vector<Ref<Sign>> upSigns;
    Ref<GameObject> consumibleItemPrefab;
    bool hideFirstTwo = true;  // the bottom ring shows only its up sign

    void awake() override;
    void restore();

    void visitRefs(RefVisitor& v) override {
        v("block", block, required);
        v("poperRingPrefab", poperRingPrefab, required);
        v("sound", sound, required);
        v("perfecter", perfecter, required);
        v("upSigns", upSigns);
        v("consumibleItemPrefab", consumibleItemPrefab, required);
    }

private:
    bool built_ = false;
};

}  // namespace zk
