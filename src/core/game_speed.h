#pragma once
// The pace of the game. The level's speed, the slow motion after a praise and the pauses are kept
// apart and combined here, the only game code that sets the engine's time scale: whoever changes
// one factor cannot overwrite another (a pause stays a pause while the slow motion runs out).
#include "platform/scene/component.h"

namespace zk {

class GameSpeed : public ComponentT<GameSpeed> {
public:
    // The level's own speed: 1 at the first level, a little more at each level step.
    float levelSpeed() const { return levelSpeed_; }
    void setLevelSpeed(float s);
    // The slow motion's factor on the level's speed; 1 is none.
    float slowMotion() const { return slowMotion_; }
    void setSlowMotion(float factor);
    // The settings screen's pause, opened from the level.
    bool paused() const { return paused_; }
    void setPaused(bool p);
    // An interstitial ad's pause: lifted by the ad when it closes, so going to the menu keeps it.
    bool adPaused() const { return adPaused_; }
    void setAdPaused(bool p);
    // The menu's pace: level speed 1, no slow motion, no settings pause.
    void reset();

    // What the engine runs at: 0 while paused, else the level's speed times the slow motion.
    float scale() const { return paused_ || adPaused_ ? 0.0f : levelSpeed_ * slowMotion_; }

private:
    void apply() const;
    float levelSpeed_ = 1;
    float slowMotion_ = 1;
    bool paused_ = false;
    bool adPaused_ = false;
};

}  // namespace zk
