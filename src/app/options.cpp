#include "app/options.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "core/level.h"

namespace zk::app {
namespace {

template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool parseDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

const std::vector<std::string>& openScreens() {
    static const std::vector<std::string> names{"menu", "shop", "settings", "end"};
    return names;
}

std::string usage() {
    return R"(Usage: zellik [options]

Plays Zellik in a window. Tap (click) the left or right half of the screen, or press Q / W, to
turn the column.

Options:
  --help                 show this text and exit
  --headless             run without a window or sound device, at a fixed frame delta of 1/60 s
  --frames N             run N frames and exit (with --headless, or with --screenshot)
  --data-dir DIR         keep the player's progress in DIR (default: the per-user data folder)
  --print-prefs          print every stored preference as one JSON object and exit
  --screenshot FILE.png  render off-screen and write a PNG (after --frames N frames, default 3,
                         or with --autoplay after --at T scaled seconds of the level)
  --at T                 with --autoplay --screenshot: seconds of scaled time into the level
  --dump-column          build a level's column and print it as one JSON object, then exit
  --level N              the level for --dump-column (default 1, at most 1000000)
  --seed S               seed the game's random generator with S right before the build
  --autoplay             let the autoplayer play (in the window, or with --headless)
  --levels A-B           with --autoplay --headless: play levels A to B (at most 1000000), printing
                         one JSON line per level; in the window the demo starts at level A
  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles)
  --width W, --height H  window size in pixels (default 540 x 960)
  --open SCREEN          open a screen right after start-up, as the player would reach it:
                         menu (the default), shop (the ball shop), settings (as opened from the
                         menu) or end (the end-of-level screen of level 1)

Exit status: 0 on success, 1 when an autoplayed level did not complete, 2 on a bad command line.
)";
}

ParseResult parse(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto need = [&](size_t& i, const std::string& name) -> const std::string* {
        if (i + 1 >= args.size()) {
            r.error = name + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--print-prefs") {
            o.printPrefs = true;
        } else if (a == "--dump-column") {
            o.dumpColumn = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--level") {
            const std::string* v = need(i, a);
            if (!v) break;
            long long n = 0;
            if (!parseNumber(*v, n) || n < 0) {
                r.error = a + ": not a valid number: " + *v;
                break;
            }
            if (n > Level::kMaxLevel) {
                r.error = a + ": levels go up to " + std::to_string(Level::kMaxLevel) + ": " + *v;
                break;
            }
            o.level = static_cast<int>(n);
        } else if (a == "--frames" || a == "--width" || a == "--height") {
            const std::string* v = need(i, a);
            if (!v) break;
            int n = 0;
            if (!parseNumber(*v, n) || n < 0 || ((a == "--width" || a == "--height") && n < 64)) {
                r.error = a + ": not a valid number: " + *v;
                break;
            }
            if (a == "--frames") o.frames = n;
            else if (a == "--width") o.width = n;
            else o.height = n;
        } else if (a == "--seed") {
            const std::string* v = need(i, a);
            if (!v) break;
            int64_t s = 0;
            if (!parseNumber(*v, s) || s < std::numeric_limits<int32_t>::min() ||
                s > std::numeric_limits<uint32_t>::max()) {
                r.error = "--seed: not a 32-bit integer: " + *v;
                break;
            }
            o.seed = static_cast<uint32_t>(s);
        } else if (a == "--at") {
            const std::string* v = need(i, a);
            if (!v) break;
            double t = 0;
            if (!parseDouble(*v, t) || t < 0) {
                r.error = "--at: not a valid time: " + *v;
                break;
            }
            o.at = t;
        } else if (a == "--levels") {
            const std::string* v = need(i, a);
            if (!v) break;
            size_t dash = v->find('-');
            long long lo = 0, hi = 0;
            if (dash == std::string::npos || !parseNumber(v->substr(0, dash), lo) ||
                !parseNumber(v->substr(dash + 1), hi) || lo < 1 || hi < lo) {
                r.error = "--levels: expected A-B with 1 <= A <= B: " + *v;
                break;
            }
            if (hi > Level::kMaxLevel) {
                r.error = "--levels: levels go up to " + std::to_string(Level::kMaxLevel) + ": " + *v;
                break;
            }
            o.levels = std::make_pair(static_cast<int>(lo), static_cast<int>(hi));
        } else if (a == "--open") {
            const std::string* v = need(i, a);
            if (!v) break;
            bool known = false;
            for (const std::string& n : openScreens()) known |= n == *v;
            if (!known) {
                r.error = "--open: not a screen (menu, shop, settings, end): " + *v;
                break;
            }
            o.open = *v;
        } else if (a == "--data-dir" || a == "--screenshot") {
            const std::string* v = need(i, a);
            if (!v) break;
            if (v->empty()) {
                r.error = a + " needs a non-empty value";
                break;
            }
            if (a == "--data-dir") o.dataDir = *v;
            else o.screenshot = *v;
        } else {
            r.error = "unknown option: " + a;
        }
    }
    return r;
}

}  // namespace zk::app
