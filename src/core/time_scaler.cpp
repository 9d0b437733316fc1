#include "core/time_scaler.h"

#include "core/game_speed.h"
#include "platform/loop/time.h"

namespace zk {

void TimeScaler::show(float d) {
    setEnabled(true);
    duration = d;
    startTime = Time::unscaledTime();
}

void TimeScaler::stop() {
    setEnabled(false);
    gameSpeed->setSlowMotion(1);
}

void TimeScaler::update() {
    // Real time: the slow motion runs out at the same moment whatever it slows.
    const float t = (Time::unscaledTime() - startTime) / duration;
    gameSpeed->setSlowMotion(scaleCurve.evaluate(t));
    if (t >= 1) stop();
}

}  // namespace zk
