#pragma once
// The command line of the zellik binary.
#include <optional>
#include <string>
#include <vector>

namespace zk::app {

struct Options {
    bool help = false;
    bool headless = false;
    std::optional<int> frames;          // --frames N
    std::optional<std::string> dataDir; // --data-dir DIR
    bool printPrefs = false;
    std::optional<std::string> screenshot;  // --screenshot FILE.png
    std::optional<double> at;           // --at T (scaled seconds into the level)
    bool dumpColumn = false;
    std::optional<int> level;           // --level N
    std::optional<uint32_t> seed;       // --seed S
    bool autoplay = false;
    std::optional<std::pair<int, int>> levels;  // --levels A-B
    bool fullscreen = false;
    std::optional<std::string> open;    // --open SCREEN: one of openScreens()
    int width = 540;
    int height = 960;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParseResult parse(const std::vector<std::string>& args);
std::string usage();
// The screens --open accepts.
const std::vector<std::string>& openScreens();

}  // namespace zk::app
