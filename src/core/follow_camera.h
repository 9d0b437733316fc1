#pragma once
// The camera rig: follows the ball vertically between two limits; its view planes let the
// column hide what cannot be seen; holds the reward anchor and the perfect-streak flash.
#include "core/fwd.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class FollowCamera : public ComponentT<FollowCamera> {
public:
    Ref<Ball> ball;
    float K = 0.1f;   // share of the height difference closed per physics step
    Ref<GameObject> upperLimit;
    Ref<GameObject> lowerLimit;
    Ref<Camera> camara;
    Vec3 upperNormal{0};
    Vec3 lowerNormal{0};
    Ref<GameObject> rewardPosition;
    Ref<GameObject> flashPlane;

    void start() override { computeViewPlanes(); }
    void fixedUpdate() override;
    void repositionRewards();
    void computeViewPlanes();

    void visitRefs(RefVisitor& v) override {
        v("ball", ball, required);
        v("upperLimit", upperLimit, required);
        v("lowerLimit", lowerLimit, required);
        v("camara", camara, required);
        v("rewardPosition", rewardPosition, required);
        v("flashPlane", flashPlane, required);
    }

private:
    bool planesComputed_ = false;
};

}  // namespace zk
