#pragma once
// zellik-rankd's settings: the command line, and a config file of `key = value` lines whose keys
// are the long options without their dashes. The command line wins over the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::rankd {

struct Options {
    // Where to listen and what to keep.
    std::string bind = "127.0.0.1";
    int port = -1;  // 0 picks a free port
    std::string db;  // an SQLite file, or a postgresql:// URI
    int32_t multiplier = 0;  // the hash multiplier the game shares with the service
    bool hasMultiplier = false;
    std::optional<int32_t> previousMultiplier;  // also accepted, while games update
    // The reverse proxy in front: its requests name the player's address in X-Forwarded-For.
    std::string trustedProxy;
    // https: the certificate chain and its private key, PEM files; both or neither.
    std::string cert;
    std::string key;

    // The day's settings, fixed into a day's ranking when it is first asked for.
    int cost = 50;       // base price of a try, in arrows
    int tryPrice = 25;   // price increase per try already paid
    int blocksMin = 18;  // regular blocks of the day's column, drawn in [blocksMin, blocksMax]
    int blocksMax = 30;
    int rows = 50;  // rows per ranking document

    // What the service accepts.
    // Units per second. The fastest push any gadget gives is a jelly pad's throw, about 7.4 units/s
    // (the launch is 7, a sign at most about 6.2); a whole run's average stays below them.
    double maxSpeed = 8.0;
    int postsPerMinute = 10;  // per player id and per address
    bool freeTries = false;   // documents offer tries at no cost (a house service)

    // Testing aid: seconds added to the system clock, so a test can cross a day boundary.
    int64_t nowOffset = 0;
};

struct ParseResult {
    Options options;
    bool help = false;
    std::string error;  // empty on success
};

// Parses `args` (argv without the program name). Reads the file named by --config, if any.
ParseResult parseCommandLine(const std::vector<std::string>& args);

// Applies the `key = value` lines of `text` to `opts`; `source` names the file in errors.
// Returns the first error, or an empty string.
std::string applyConfigText(std::string_view text, std::string_view source, Options& opts);

std::string usage();

}  // namespace zk::rankd
