#pragma once
// Clocks of the current engine. Scaled time advances by the (clamped) real delta times the time
// scale; unscaled time by the real delta. Inside a physics step deltaTime() is the fixed step.
namespace zk {

struct TimeState {
    double time = 0;              // scaled seconds since start
    double unscaledTime = 0;      // real seconds since start
    double deltaTime = 0;         // scaled delta of this frame (fixed step inside physics)
    double unscaledDeltaTime = 0; // real delta of this frame
    double timeScale = 1;
    double fixedDeltaTime = 0.02; // seconds of scaled time per physics step
    double maximumDeltaTime = 1.0 / 3.0;  // the real frame delta is clamped to this
    double fixedTime = 0;         // scaled time of the last physics step
    double accumulator = 0;
    bool inFixedStep = false;
    unsigned long long frameCount = 0;
};

namespace Time {
float time();
float unscaledTime();
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
float timeScale();
// Largest accepted time scale: beyond it a frame would run hundreds of physics steps.
inline constexpr float kMaxTimeScale = 100.0f;
// 0 stops scaled time, physics steps and scaled waits. Negative values give 0, values above
// kMaxTimeScale give kMaxTimeScale, and NaN or infinity is logged and ignored.
void setTimeScale(float s);
unsigned long long frameCount();
double timeExact();
double unscaledTimeExact();
}  // namespace Time

}  // namespace zk
