#pragma once
// The cannon: catches a ball that drops into its mouth, holds it still while it loads, then
// shoots it straight up.
#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Cannon : public ComponentT<Cannon>, public Gadget {
public:
    const char* gadgetName() const override { return "Cannon"; }
    Ref<GameObject> shotTransform;  // where the caught ball is held (scene data: the mouth)
    float speed = 0;                // upward launch speed, units/s (scene data)
    float delay = 0;                // scaled seconds between the catch and the shot (scene data)
    Ref<AudioSource> click;         // at the catch
    Ref<AudioSource> bam;           // at the shot
    Ref<Animator> animator;         // gets "shoot" at the catch
    Ref<ParticleSystem> smoke;      // at the shot
    Ref<Ball> ball;                 // the ball being held (run time); empty while free

    void onTriggerEnter(Collider& other) override;
    void update() override;
    Sequence CoShot();

    void visitRefs(RefVisitor& v) override {
        v("shotTransform", shotTransform, required);
        v("click", click, required);
        v("bam", bam, required);
        v("animator", animator, required);
        v("smoke", smoke, required);
        v("ball", ball);
    }
};

}  // namespace zk
