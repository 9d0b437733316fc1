/*
 * Reads the clocks of whichever engine is current, so one must exist before any call here. They
 * are kept as doubles and narrowed only on return; the Exact functions skip that loss.
 */
#include "platform/loop/time.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/engine.h"
#include "platform/services/log.h"

namespace zk::Time {
namespace {
TimeState& t() { return Engine::current().time(); }
}  // namespace

// If a first frame brings time to 0.05 with a 0.02 step, its physics steps see 0.02 and 0.04, and
// update sees 0.05.
double timeExact() { return t().inFixedStep ? t().fixedTime : t().time; }
double unscaledTimeExact() { return t().unscaledTime; }
float time() { return static_cast<float>(timeExact()); }
float unscaledTime() { return static_cast<float>(t().unscaledTime); }
float deltaTime() { return static_cast<float>(t().deltaTime); }
float unscaledDeltaTime() { return static_cast<float>(t().unscaledDeltaTime); }
float fixedDeltaTime() { return static_cast<float>(t().fixedDeltaTime); }
float timeScale() { return static_cast<float>(t().timeScale); }
void setTimeScale(float s) {
    // An infinite or NaN scale would make the physics catch-up loop spin forever.
    if (!std::isfinite(s)) {
        logLine("time scale ignored: not a finite number");
        return;
    }
    t().timeScale = std::clamp(s, 0.0f, kMaxTimeScale);
}
unsigned long long frameCount() { return t().frameCount; }

}  // namespace zk::Time
