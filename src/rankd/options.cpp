#include "rankd/options.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

namespace zk::rankd {
namespace {

template <class T>
bool parseInt(std::string_view s, T& out, T lo, T hi) {
    T v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseDouble(std::string_view s, double& out) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

constexpr int kIntMax = std::numeric_limits<int>::max();

// One setting: its name (the long option without "--", and the config key), whether a config
// file may set it, and how its text is read. Returns what is wrong with the value, or "".
struct Setting {
    const char* name;
    bool inConfig;
    std::string (*apply)(std::string_view value, Options& o);
};

const Setting kSettings[] = {
    {"port", true,
     [](std::string_view v, Options& o) -> std::string {
         return parseInt(v, o.port, 0, 65535) ? "" : "a port from 0 to 65535";
     }},
    {"db", true,
     [](std::string_view v, Options& o) -> std::string {
         if (v.empty()) return "a file name or a postgresql:// URI";
         o.db = std::string(v);
         return "";
     }},
    {"cert", true,
     [](std::string_view v, Options& o) -> std::string {
         if (v.empty()) return "a PEM file name";
         o.cert = std::string(v);
         return "";
     }},
    {"key", true,
     [](std::string_view v, Options& o) -> std::string {
         if (v.empty()) return "a PEM file name";
         o.key = std::string(v);
         return "";
     }},
    {"multiplier", true,
     [](std::string_view v, Options& o) -> std::string {
         if (!parseInt(v, o.multiplier, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
             return "a 32-bit signed integer";
         o.hasMultiplier = true;
         return "";
     }},
    {"previous-multiplier", true,
     [](std::string_view v, Options& o) -> std::string {
         int32_t m = 0;
         if (!parseInt(v, m, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()))
             return "a 32-bit signed integer";
         o.previousMultiplier = m;
         return "";
     }},
    {"trusted-proxy", true,
     [](std::string_view v, Options& o) -> std::string {
         if (v.empty() || v.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
             return "an IP address";
         o.trustedProxy = std::string(v);
         return "";
     }},
    {"bind", true,
     [](std::string_view v, Options& o) -> std::string {
         if (v.empty()) return "an address";
         o.bind = std::string(v);
         return "";
     }},
    {"cost", true,
     [](std::string_view v, Options& o) -> std::string {
         return parseInt(v, o.cost, 0, kIntMax) ? "" : "a whole number of arrows, 0 or more";
     }},
    {"try", true,
     [](std::string_view v, Options& o) -> std::string {
         return parseInt(v, o.tryPrice, 0, kIntMax) ? "" : "a whole number of arrows, 0 or more";
     }},
    {"blocks", true,
     [](std::string_view v, Options& o) -> std::string {
         const size_t dash = v.find('-');
         int lo = 0, hi = 0;
         if (dash == std::string_view::npos || !parseInt(v.substr(0, dash), lo, 1, 10000) ||
             !parseInt(v.substr(dash + 1), hi, 1, 10000) || lo > hi)
             return "MIN-MAX with 1 <= MIN <= MAX <= 10000";
         o.blocksMin = lo;
         o.blocksMax = hi;
         return "";
     }},
    {"rows", true,
     [](std::string_view v, Options& o) -> std::string {
         return parseInt(v, o.rows, 1, 10000) ? "" : "a number of rows from 1 to 10000";
     }},
    {"max-speed", true,
     [](std::string_view v, Options& o) -> std::string {
         // The game posts at most 10 units/s and at least 0.001.
         double d = 0;
         if (!parseDouble(v, d) || d < 0.001 || d > 10) return "units per second, from 0.001 to 10";
         o.maxSpeed = d;
         return "";
     }},
    {"posts-per-minute", true,
     [](std::string_view v, Options& o) -> std::string {
         return parseInt(v, o.postsPerMinute, 1, 1000000) ? "" : "a number from 1 to 1000000";
     }},
    {"free-tries", true,
     [](std::string_view v, Options& o) -> std::string {
         if (v != "yes" && v != "no") return "yes or no";
         o.freeTries = v == "yes";
         return "";
     }},
    {"now-offset", false,
     [](std::string_view v, Options& o) -> std::string {
         constexpr int64_t kCentury = int64_t{100} * 366 * 86400;
         return parseInt(v, o.nowOffset, -kCentury, kCentury) ? "" : "seconds, within a century";
     }},
};

const Setting* findSetting(std::string_view name) {
    for (const Setting& s : kSettings)
        if (name == s.name) return &s;
    return nullptr;
}

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

std::string applyConfigText(std::string_view text, std::string_view source, Options& opts) {
    size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // A '#' starts a comment anywhere: no value needs one.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::string where = std::string(source) + ":" + std::to_string(lineNo) + ": ";
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return where + "expected key = value";
        const std::string_view key = trim(line.substr(0, eq));
        const std::string_view value = trim(line.substr(eq + 1));
        const Setting* s = findSetting(key);
        if (!s || !s->inConfig) return where + "unknown key \"" + std::string(key) + "\"";
        if (std::string bad = s->apply(value, opts); !bad.empty())
            return where + std::string(key) + " must be " + bad;
    }
    return "";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    std::vector<std::pair<const Setting*, std::string>> given;
    std::string config;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            r.help = true;
            return r;
        }
        if (a.rfind("--", 0) != 0) {
            r.error = "unexpected argument \"" + a + "\"";
            return r;
        }
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const Setting* s = findSetting(name);
        if (!s && name != "config") {
            r.error = "unknown option --" + name;
            return r;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                r.error = "--" + name + " needs a value";
                return r;
            }
            value = args[++i];
        }
        if (s) given.emplace_back(s, value);
        else config = value;
    }
    if (!config.empty()) {
        std::ifstream in(config, std::ios::binary);
        if (!in) {
            r.error = "cannot read config file \"" + config + "\"";
            return r;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        if (std::string bad = applyConfigText(ss.str(), config, r.options); !bad.empty()) {
            r.error = bad;
            return r;
        }
    }
    for (auto& [s, value] : given) {
        if (std::string bad = s->apply(value, r.options); !bad.empty()) {
            r.error = std::string("--") + s->name + " must be " + bad;
            return r;
        }
    }
    if (r.options.port < 0) r.error = "--port is required";
    else if (r.options.db.empty()) r.error = "--db is required";
    else if (!r.options.hasMultiplier) r.error = "--multiplier is required";
    else if (r.options.cert.empty() != r.options.key.empty()) r.error = "--cert and --key go together";
    return r;
}

std::string usage() {
    return "usage: zellik-rankd --port P --db FILE --multiplier N [options]\n"
           "  --port P              TCP port to listen on; 0 picks a free one\n"
           "  --db FILE             SQLite database file (created when missing), or a\n"
           "                        postgresql://USER[:PASSWORD]@HOST[:PORT]/DB URI, which any\n"
           "                        number of zellik-rankd processes may share\n"
           "  --multiplier N        the result hash multiplier shared with the game (32-bit)\n"
           "  --bind ADDR           address to listen on (default 127.0.0.1)\n"
           "  --previous-multiplier N  also accept results signed with this multiplier, while\n"
           "                        games move to a new one\n"
           "  --trusted-proxy ADDR  requests from this reverse proxy name the player's address\n"
           "                        in X-Forwarded-For (its last entry); from elsewhere the\n"
           "                        header is ignored\n"
           "  --cert FILE           serve https with this PEM certificate chain...\n"
           "  --key FILE            ...and this PEM private key (both or neither)\n"
           "  --cost N              base price of a try, in arrows (default 50)\n"
           "  --try N               price increase per try already paid (default 25)\n"
           "  --blocks MIN-MAX      regular blocks of a day's column, drawn per day (default 18-30)\n"
           "  --rows N              rows per ranking document (default 50)\n"
           "  --max-speed V         fastest accepted run, units per second (default 8)\n"
           "  --posts-per-minute N  results accepted per minute per player id and per address\n"
           "                        (default 10)\n"
"  --free-tries yes|no  offer every try at no cost, whatever the day's price (default no):\n"
           "                        a second service on the same database for house runs\n"
           "  --config FILE         read settings from FILE: one 'key = value' a line, keys as\n"
           "                        the options above without '--', '#' starts a comment;\n"
           "                        the command line wins\n"
           "  --help                show this text\n";
}

}  // namespace zk::rankd
