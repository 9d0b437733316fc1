#pragma once
// The slow motion after a praise: for `duration` real seconds the level's speed is multiplied by
// the curve, then it is back in full.
#include "core/fwd.h"
#include "platform/anim/anim.h"
#include "platform/scene/component.h"

namespace zk {

class TimeScaler : public ComponentT<TimeScaler> {
public:
    Ref<GameSpeed> gameSpeed;
    AnimationCurve scaleCurve = AnimationCurve::constant(1);
    float duration = 1;  // unscaled seconds of the slow motion (set by show())
    void show(float duration);
    // Ends the slow motion at once (going to the menu).
    void stop();
    void update() override;
    void visitRefs(RefVisitor& v) override { v("gameSpeed", gameSpeed, required); }

private:
    float startTime = 0;
};

}  // namespace zk
