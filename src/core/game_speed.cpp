/*
 * Each setter stores its own factor, then pushes the combined scale to the engine at once.
 */
#include "core/game_speed.h"

#include "platform/loop/time.h"

namespace zk {

void GameSpeed::setLevelSpeed(float s) {
    levelSpeed_ = s;
    apply();
}

void GameSpeed::setSlowMotion(float factor) {
    slowMotion_ = factor;
    apply();
}

void GameSpeed::setPaused(bool p) {
    paused_ = p;
    // With speed 1.2 and slow motion 0.5, unpausing returns to 0.6.
    apply();
}

void GameSpeed::setAdPaused(bool p) {
    adPaused_ = p;
    apply();
}

void GameSpeed::reset() {
    levelSpeed_ = 1;
    slowMotion_ = 1;
    paused_ = false;
    apply();
}

void GameSpeed::apply() const { Time::setTimeScale(scale()); }

}  // namespace zk
