#pragma once
// The modes of the zellik binary: the window loop, the headless runs and the tools.
#include "app/options.h"

namespace zk::app {

int runWindow(const Options& o);
int runHeadless(const Options& o);
int runAutoplayLevels(const Options& o);
int runScreenshot(const Options& o);
int dumpColumn(const Options& o);

}  // namespace zk::app
