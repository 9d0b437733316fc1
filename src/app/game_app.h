#pragma once
// The modes of the zellik binary: the window loop, the headless runs and the tools.
#include <cstdint>

#include "app/options.h"

namespace zk::app {

// Seeds the game's random generator once for this launch: with --seed when given, otherwise from
// the system's entropy source mixed with the clock, so every launch plays other columns. Returns
// the seed, so a run can be repeated.
uint32_t seedLaunch(const Options& o);

int runWindow(const Options& o);
int runHeadless(const Options& o);
int runAutoplayLevels(const Options& o, uint32_t seed);
int runScreenshot(const Options& o);
int dumpColumn(const Options& o);
// Prints the remote command channel's node tree with its operations as one JSON object.
int printCommandTree(const Options& o);

}  // namespace zk::app
