#pragma once
// The gift box of the end-of-level screen: opened, it gives the shop's next gift ball.
#include <vector>

#include "core/fwd.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"
#include "ui/shelfs_3d.h"

namespace zk {

class Stan;

class GUI3D : public ComponentT<GUI3D> {
public:
    Ref<Level> level;
    Ref<Animator> gift;          // the closed box; its object is the box
    Ref<Animator> openAnimator;  // trigger "open"
    Ref<GameObject> ball;        // the revealed ball, a clone made here
    Ref<GameObject> ballParent;
    std::vector<Ref<ParticleSystem>> particles;
    Ref<AudioSource> sound;
    Ref<Text> nameA;
    Ref<Text> nameB;
    bool open = false;

    void onEnable() override;
    void onDisable() override;
    void openIt();
    Stan* giftStan() const { return nextGift.get(); }

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("gift", gift, required);
        v("openAnimator", openAnimator, required);
        v("ball", ball);
        v("ballParent", ballParent, required);
        v("particles", particles, required);
        v("sound", sound, required);
        v("nameA", nameA, required);
        v("nameB", nameB, required);
        v("nextGift", nextGift);
    }

private:
    Sequence CoOpen();
    Ref<Stan> nextGift;
};

}  // namespace zk
