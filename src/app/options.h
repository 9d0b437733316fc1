#pragma once
// The command line of the zellik binary.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::app {

// Where the ads come from: nowhere, the game's own cards, or the test network.
enum class AdsMode { Off, House, Test };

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
    double botReaction = 0;             // --bot-reaction S (unscaled seconds)
    std::optional<std::pair<int, int>> levels;  // --levels A-B
    bool fullscreen = false;
    std::optional<std::string> open;    // --open SCREEN: one of openScreens()
    int width = 540;
    int height = 960;
    // The daily challenge and its ranking service.
    bool challenge = false;                     // --challenge
    std::optional<std::string> rankingUrl;      // --ranking-url URL
    std::optional<int32_t> rankingMultiplier;   // --ranking-multiplier N
    // The game's web page and its store identifier (the like and share links).
    std::optional<std::string> webPage;         // --web-page URL
    std::optional<std::string> packageId;       // --package-id ID
    std::optional<std::string> rankingCa;       // --ranking-ca FILE
    std::optional<std::string> name;            // --name NAME: the player's name for the challenge
    std::optional<int> blocks;                  // --blocks N: --dump-column's regular blocks
    double networkTime = 60;                    // --network-time S: the challenge run's wait for the service
    std::optional<std::string> renderScale;     // --render-scale auto|S (checked like the setting)
    // The remote command channel.
    std::optional<std::string> remote;          // --remote URL
    bool printCommandTree = false;              // --print-command-tree
    std::optional<AdsMode> ads;         // --ads off|house|test (default: house in the window, else off)
    // The ads of this run: as asked, or house in the window and off otherwise.
    AdsMode adsMode(bool window) const { return ads.value_or(window ? AdsMode::House : AdsMode::Off); }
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
