#pragma once
// Plays numbered levels with the autoplayer, as a player going from level to level would: the
// first through the level selector, each next one through the end screen's main button.
#include <functional>
#include <string>

#include "core/fwd.h"
#include "platform/loop/engine.h"
#include "content/game_scene.h"

namespace zk {

struct LevelRun {
    int level = 0;
    int blocks = 0;
    float timeScale = 0;
    bool completed = false;
    float seconds = 0;  // scaled time from the release to the end tube
    float speed = 0;
    int arrows = 0;     // banked by the end screen
    int total = 0;      // stored "total" after banking
    int last = 0;       // stored "last"
};

Autoplayer& addAutoplayer(Engine& engine, const GameScene& gs);

// Plays levels first..last; onLevel runs after each. Stops at the first level not completed
// within maxSeconds of scaled time and returns false then.
bool autoplayLevels(Engine& engine, const GameScene& gs, int first, int last,
                    const std::function<void(const LevelRun&)>& onLevel, double maxSeconds = 600);

// The JSON line printed by `zellik --headless --autoplay --levels A-B`.
std::string toJsonLine(const LevelRun& r);

}  // namespace zk
