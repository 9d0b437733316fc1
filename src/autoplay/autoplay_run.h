#pragma once
// Plays numbered levels with the autoplayer, as a player going from level to level would: the
// first through the level selector, each next one through the end screen's main button.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    uint32_t seed = 0;  // the generator's seed at launch, set by the caller that knows it
    int spent = 0;      // times a sign went from armed to spent in this level
    // Not printed: scaled seconds from the release to the tube (or to the give-up) as the run
    // stepped them, and how many of them the ball spent falling.
    double played = 0;
    double falling = 0;
};

// What a run of levels looked like: the spread of their times and how much of the climb the
// ball spent falling back.
struct ClimbSummary {
    std::vector<double> seconds;  // of each completed level
    std::vector<int> levels;
    int failed = 0;
    double played = 0;
    double falling = 0;
    void add(const LevelRun& r);
    // One line: levels, median and longest time, falling share.
    std::string text() const;
};

Autoplayer& addAutoplayer(Engine& engine, const GameScene& gs);

// Plays levels first..last; onLevel runs after each. Stops at the first level not completed
// within maxSeconds of scaled time and returns false then.
bool autoplayLevels(Engine& engine, const GameScene& gs, int first, int last,
                    const std::function<void(const LevelRun&)>& onLevel, double maxSeconds = 600);

// The JSON line printed by `zellik --headless --autoplay --levels A-B`.
std::string toJsonLine(const LevelRun& r);

}  // namespace zk
