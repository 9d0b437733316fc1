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

// Ends the process once what a player keeps is written: the preferences' store closed (SQLite
// commits, checkpoints and closes its file) and the standard streams flushed. Freeing memory,
// joining the sound mixer's and the GL driver's threads and the libraries' own destructors are
// left to the OS, which does all of it at once. Builds that check for leaks (ASan) tear
// everything down instead: there it returns, and the caller goes on as before.
void endProcess(int status);
int runHeadless(const Options& o);
int runAutoplayLevels(const Options& o, uint32_t seed);
int runScreenshot(const Options& o);
int dumpColumn(const Options& o);
// Prints the remote command channel's node tree with its operations as one JSON object.
int printCommandTree(const Options& o);

}  // namespace zk::app
