#pragma once
// The elastic bed: a platform on springs that the ball's weight presses down and that throws the
// ball up while it springs back.
#include <vector>

#include "core/fwd.h"
#include "gadgets/gadget.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace zk {

class ElasticBed : public ComponentT<ElasticBed>, public Gadget {
public:
    const char* gadgetName() const override { return "ElasticBed"; }
    Ref<Rigidbody> body;                 // the sprung platform; its springs tie it to the column's hub
    float speed = 0;                     // upward speed given to the ball, units/s (scene data)
    std::vector<Ref<AudioSource>> sounds;  // one, at random, as the ball leaves the bed

    void start() override;
    void fixedUpdate() override;
    void onCollisionStay(const Collision& c) override;
    void onCollisionExit(const Collision& c) override;

    void visitRefs(RefVisitor& v) override {
        v("body", body, required);
        v("sounds", sounds, required);
    }

private:
    Quat initialRotation = identityQuat();  // local rotation of this object when it started
};

// The look of one spring under a bed: stretches its object between where it stands and the bed's
// underside, so the coil squashes as the bed is pressed.
class BedCoil : public ComponentT<BedCoil> {
public:
    Ref<GameObject> bed;   // what the top of the coil follows
    float top = 0;         // height of the coil's top below the bed's origin (bed units)
    float length = 1;      // the coil's height at rest (its mesh's height at scale 1)

    void lateUpdate() override;
    void visitRefs(RefVisitor& v) override { v("bed", bed, required); }
};

}  // namespace zk
