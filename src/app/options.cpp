/*
 * Turns the argument list into an Options value and an error string, and supplies the help text
 * and the screen names. parse walks the arguments once from left to right: a flag sets a bool,
 * while an option with a value takes the next argument through one shared lambda. Numbers go
 * through parseInteger or parseReal, which check the spelling before the range; values such as
 * URLs, names and settings are handed to the code that knows their rules. The first error ends the
 * walk and leaves the earlier options filled in, so a caller has to look at error before using
 * options. How options combine is not checked here.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/challenge_run.h"
#include "content/settings.h"
#include "core/level.h"
#include "platform/services/websocket.h"

namespace zk::app {
namespace {

// One rule for every number on the command line: plain decimal, an optional leading '-', digits,
// and for reals an optional '.' with digits after it. No '+', no hex, no exponent, no spaces,
// nothing a locale changes; a value outside the option's range is refused like a malformed one.
bool plainDecimal(std::string_view s, bool fraction) {
    // Index of the first expected digit: 1 after a minus sign, otherwise 0. The size test comes
    // first so that s[0] is not read from an empty view.
    size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    const size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // Nothing was passed over, so there is no whole part: this refuses "", "-" and ".5".
    if (i == digits) return false;
    // For whole numbers the '.' is left unread, so "3.5" stops at index 1 of 3 and fails the last
    // check.
    if (fraction && i < s.size() && s[i] == '.') {
        // Steps over the point and remembers where the fraction begins, so that "3." is refused
        // for having no digit after it.
        const size_t after = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == after) return false;
    }
    // The whole text must have been used up: "12x" stops at 2 of 3, and "1e5" at 1 of 3.
    return i == s.size();
}

// Gives the value only when it is spelled plainly, fits 64 bits and lies in lo..hi, both ends
// included. The reasons for refusal are not told apart; callers answer them all with one message
// that names the range.
std::optional<int64_t> parseInteger(std::string_view s, int64_t lo, int64_t hi) {
    int64_t v = 0;
    if (!plainDecimal(s, false)) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Twenty nines pass the spelling check but overflow int64_t: from_chars then reports an error
    // and leaves v at 0. Without the test of ec that 0 would be accepted wherever lo is 0, as it
    // is for --seed.
    if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// The counterpart of parseInteger for reals, with both bounds included. A whole number such as "3"
// is accepted too, since the fraction is optional.
std::optional<double> parseReal(std::string_view s, double lo, double hi) {
    double v = 0;
    // from_chars would itself take "inf", "nan", "5." and ".5", even in fixed format; this check
    // is what refuses them.
    if (!plainDecimal(s, true)) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    // A NaN compares false with both bounds and would slip through the range test, hence the
    // separate test for a finite value.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

// "--level: expected a whole number in 1..1000000: 0"
std::string rangeError(const std::string& option, const char* kind, const std::string& range, const std::string& v) {
    return option + ": expected " + kind + " in " + range + ": " + v;
}

// Options keeps the frame count in an int, so this bound makes the cast in parse lossless. The
// error message shows the range open-ended, as "1..".
constexpr int64_t kMaxFrames = std::numeric_limits<int>::max();
// Both ends are allowed, for width and height alike. The error message is built from these
// constants, but usage() spells out 64..16384 by hand and has to be changed along with them.
constexpr int kMinSide = 64, kMaxSide = 16384;

}  // namespace

// The names that --open accepts, built on the first call and kept for the life of the program, so
// the returned reference stays valid. The same names are written out in the --open error in parse
// and in usage(), so a new screen has to be added in all three places.
const std::vector<std::string>& openScreens() {
    static const std::vector<std::string> names{"menu", "shop", "settings", "end", "selector", "tutorial",
                                                "ranking"};
    return names;
}

// The text is one raw string literal, so line breaks and quotes print as typed, and a closing
// parenthesis directly followed by a double quote would end it early. Its ranges and defaults are
// plain text: the 540 x 960 window, for example, has to follow the initial values in Options.
std::string usage() {
    return R"(Usage: zellik [options]

Plays Zellik in a window. Tap (click) the left or right half of the screen, or press Q / W, to
turn the column.

Options:
  --help                 show this text and exit
  --headless             run without a window or sound device, at a fixed frame delta of 1/60 s
  --frames N             run N frames and exit (with --headless, or with --screenshot); N in 1..
  --data-dir DIR         keep the player's progress in DIR (default: the per-user data folder)
  --print-prefs          print every stored preference as one JSON object and exit
  --screenshot FILE.png  render off-screen and write a PNG (after --frames N frames, default 3,
                         or with --autoplay after --at T scaled seconds of the level; with
                         --autoplay --challenge of today's climb, or its end screen when the
                         climb is over by then)
  --at T                 with --autoplay --screenshot: seconds of scaled time into the level; T in 0..
  --dump-column          build a level's column and print it as one JSON object, then exit
  --level N              the level for --dump-column (default 1); N in 1..1000000
  --blocks N             the regular blocks of --dump-column's column (default: the level's, as
                         a daily challenge sets them from its ranking); N in 1..100
  --seed S               seed the game's random generator with S at launch; with --dump-column
                         right before the build (default: a fresh seed per launch, shown as
                         "seed" in the --autoplay lines); S in 0..4294967295
  --autoplay             let the autoplayer play (in the window, or with --headless)
  --levels A-B           with --autoplay --headless: play levels A to B, printing one JSON line per
                         level; in the window the demo starts at level A; 1 <= A <= B <= 1000000
  --bot-reaction S       with --autoplay: the autoplayer sees the game S unscaled seconds late,
                         as a person reacts; S in 0..1 (default 0)
  --fullscreen           start in fullscreen (F11 or Alt+Enter toggles)
  --width W, --height H  window size in pixels (default 540 x 960); W and H in 64..16384
  --render-scale auto|S  draw the 3D scene at the share S (0.25..1) of the window's width and
                         height and scale it up, the UI at full size; auto (the default) starts
                         in the window with the scene at most 1280 rows high and lowers the share
                         (down to 0.5) while frames take over 20 ms, raising it again under
                         12 ms; screenshots are drawn at full size
  --challenge            with --headless: open the daily challenge's ranking (fetching it);
                         with --headless --autoplay: play today's challenge with the autoplayer
                         (wait for today's and yesterday's ranking, pay the try under --name,
                         climb against the ghosts, post a better run) and print one JSON line:
                         {"ranking", "level", "seed", "blocks", "timeScale", "completed",
                         "seconds", "speed", "ghosts", "posted"}; exit 0 when completed and its
                         post (if any) acknowledged, 1 when not completed in 600 simulated
                         seconds, 2 without a name, 3 when the service is unreachable, refuses
                         or keeps failing for 60 s of wall time (--network-time), 4 when the try
                         cannot be paid
  --network-time S       with --autoplay --challenge: wall seconds the run waits for the service,
                         its fetches and its post together (default 60); S in 1..600
  --name NAME            with --challenge: the player's name for the ranking (stored as the
                         name form stores it; 1 to 64 bytes after trimming)
  --ranking-url URL      the ranking service's base address, ending in "/"
                         (default http://127.0.0.1:47800/, a service on this machine that the
                         game starts itself in the window or with --challenge)
  --ranking-multiplier N
                         the result hash multiplier shared with the ranking service (32-bit)
  --ranking-ca FILE      trust the certificate authorities of this PEM file (instead of the
                         system's) for an https ranking service; the certificate and the host
                         name are verified either way
  --web-page URL         the game's web page, which the like button opens and a shared
                         challenge links to: an http:// or https:// address without a query
                         (default https://zellik.example.org/)
  --package-id ID        the game's identifier in the phone's app store, used in the store link;
                         letters, digits, '.' and '_' (default org.example.zellik)
  --open SCREEN          open a screen right after start-up, as the player would reach it:
                         menu (the default), shop (the ball shop), settings (as opened from the
                         menu), end (the end-of-level screen of level 1), selector (the
                         menu's level selector, one level down from where it starts),
                         tutorial (the first level's how-to-play, its demonstration running) or
                         ranking (the daily challenge's ranking, as the menu's DAILY button
                         opens it, waiting at most 5 s for the service's answer)
  --remote URL           connect the remote command channel to the peer at URL (ws:// or wss://,
                         no query) at start-up; with --headless the game then runs in real time
                         (60 frames a second) until the peer closes the connection (exit 0),
                         the connection fails or cannot open (exit 1) or --frames N have run
  --print-command-tree   print the remote command channel's tree of nodes and their operations
                         as one JSON object and exit
  --ads MODE             where ads come from: off (none), house (the game's own cards about its
                         other features; no network, no tracking) or test (a stand-in network
                         whose ads always load and close themselves after 2 s); default house in
                         the window, off with --headless, --screenshot and --dump-column

Settings: the data folder's settings.conf holds "key = value" lines (ranking-url,
ranking-multiplier, ranking-ca, web-page, package-id, render-scale, remote-url); the command line
overrides each of them (a remote-url from the file opens the channel at start-up in the window
only).

Only one copy of the game runs on a data folder at a time; a second one prints "data folder in
use: DIR" and exits with status 1 (--print-prefs reads the folder without waiting for it).

Numbers are plain decimals: digits with an optional leading '-', and for T an optional fraction
(3.5); no '+', no hex, no exponent. A value outside its range is refused.

The window needs a display (DISPLAY or WAYLAND_DISPLAY), or a video driver chosen with
SDL_VIDEODRIVER (offscreen, x11, wayland...).

Exit status: 0 on success, 1 when an autoplayed level did not complete, no window can be opened
or the data folder is in use, 2 on a bad command line (the challenge run adds 3 and 4, above).
)";
}

// Expects the arguments without the program's own name, since args[0] is already matched as an
// option. When an option is repeated the last value wins, and a flag once set cannot be taken
// back. A value is taken whatever it looks like: "--data-dir --headless" names a folder
// "--headless" and does not set headless.
ParseResult parse(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns the argument after the option and moves the loop's index onto it, so the loop's own
    // ++i then steps past both. When there is none it sets the error, leaves the index alone and
    // returns null, and the caller breaks out. The pointer refers into args, so no text is copied.
    auto need = [&](size_t& i, const std::string& name) -> const std::string* {
        // With "--level" as the last of three arguments, i is 2 and i + 1 equals the size, so the
        // value is missing.
        if (i + 1 >= args.size()) {
            r.error = name + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    // Testing the error here is what stops the walk after an unknown option, whose branch has no
    // break.
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        // Bound to the element and not to the index, so it still names the option after need has
        // moved i; the error messages rely on that.
        const std::string& a = args[i];
        // Reading goes on after --help, so a bad argument later in the line still gives an error,
        // with help set as well.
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
            const std::string range = "1.." + std::to_string(Level::kMaxLevel);
            auto n = parseInteger(*v, 1, Level::kMaxLevel);
            if (!n) {
                r.error = rangeError(a, "a whole number", range, *v);
                break;
            }
            o.level = static_cast<int>(*n);
        } else if (a == "--frames" || a == "--width" || a == "--height") {
            const std::string* v = need(i, a);
            if (!v) break;
            // Three options share this branch; side picks the range for the parse and for the
            // message alike.
            const bool side = a != "--frames";
            auto n = side ? parseInteger(*v, kMinSide, kMaxSide) : parseInteger(*v, 1, kMaxFrames);
            if (!n) {
                r.error = rangeError(a, "a whole number",
                                     side ? std::to_string(kMinSide) + ".." + std::to_string(kMaxSide) : "1..", *v);
                break;
            }
            // Both ranges end at or below the largest int, so none of these casts loses anything.
            if (a == "--frames") o.frames = static_cast<int>(*n);
            else if (a == "--width") o.width = static_cast<int>(*n);
            else o.height = static_cast<int>(*n);
        } else if (a == "--seed") {
            const std::string* v = need(i, a);
            if (!v) break;
            // The upper bound, 4294967295, does not fit a 32-bit int, but the 64-bit parse holds
            // it. "-1" is spelled correctly and is refused by the range, so it never wraps round
            // to a large seed.
            auto s = parseInteger(*v, 0, std::numeric_limits<uint32_t>::max());
            if (!s) {
                r.error = rangeError(a, "a whole number", "0..4294967295", *v);
                break;
            }
            o.seed = static_cast<uint32_t>(*s);
        } else if (a == "--bot-reaction") {
            const std::string* v = need(i, a);
            if (!v) break;
            // Both ends count: "0", "0.25" and "1" pass, "1.01" is out of range and ".25" is
            // refused for its spelling.
            auto t = parseReal(*v, 0, 1);
            if (!t) {
                r.error = rangeError(a, "a time in seconds", "0..1", *v);
                break;
            }
            o.botReaction = *t;
        } else if (a == "--at") {
            const std::string* v = need(i, a);
            if (!v) break;
            // The bound is the largest finite double, so in practice the range only refuses
            // negative times, and the message shows it as "0..".
            auto t = parseReal(*v, 0, std::numeric_limits<double>::max());
            if (!t) {
                r.error = rangeError(a, "seconds", "0..", *v);
                break;
            }
            o.at = *t;
        } else if (a == "--levels") {
            const std::string* v = need(i, a);
            if (!v) break;
            // The first dash splits the text, so "3-10" gives "3" and "10". In "-3-10" it is the
            // leading sign, which leaves an empty first half that is refused; "3--10" leaves
            // "-10", which is below 1.
            const size_t dash = v->find('-');
            std::optional<int64_t> lo, hi;
            // Without this test a missing dash would make both halves the whole text, because npos
            // + 1 wraps to 0, and "5" would pass as 5-5. Instead lo and hi stay empty and the
            // error below answers it.
            if (dash != std::string::npos) {
                lo = parseInteger(std::string_view(*v).substr(0, dash), 1, Level::kMaxLevel);
                hi = parseInteger(std::string_view(*v).substr(dash + 1), 1, Level::kMaxLevel);
            }
            // The tests for presence come before the values are compared, as an empty optional
            // must not be read. Equal ends are fine: "7-7" plays one level.
            if (!lo || !hi || *hi < *lo) {
                r.error = "--levels: expected A-B with 1 <= A <= B <= " + std::to_string(Level::kMaxLevel) + ": " + *v;
                break;
            }
            o.levels = std::make_pair(static_cast<int>(*lo), static_cast<int>(*hi));
        } else if (a == "--ads") {
            const std::string* v = need(i, a);
            if (!v) break;
            // The match is exact, including case. Leaving the option out is not the same as "off":
            // ads then stays empty and adsMode picks house in a window.
            if (*v == "off") o.ads = AdsMode::Off;
            else if (*v == "house") o.ads = AdsMode::House;
            else if (*v == "test") o.ads = AdsMode::Test;
            else {
                r.error = "--ads: expected off, house or test: " + *v;
                break;
            }
        } else if (a == "--open") {
            const std::string* v = need(i, a);
            if (!v) break;
            bool known = false;
            // The comparison binds tighter than |=, so known turns true at the first match and
            // stays so for the rest of the list.
            for (const std::string& n : openScreens()) known |= n == *v;
            if (!known) {
                r.error = "--open: not a screen (menu, shop, settings, end, selector, tutorial, ranking): " + *v;
                break;
            }
            o.open = *v;
        } else if (a == "--data-dir" || a == "--screenshot") {
            const std::string* v = need(i, a);
            if (!v) break;
            // need only makes sure that an argument is there; an empty one, as "" in a shell
            // gives, gets through it and is refused here.
            if (v->empty()) {
                r.error = a + " needs a non-empty value";
                break;
            }
            if (a == "--data-dir") o.dataDir = *v;
            else o.screenshot = *v;
        } else if (a == "--print-command-tree") {
            o.printCommandTree = true;
        } else if (a == "--remote") {
            const std::string* v = need(i, a);
            if (!v) break;
            std::string why;
            // On refusal checkUrl leaves its reason in why, which becomes the middle of the
            // message.
            if (!WebSocketClient::checkUrl(*v, why)) {
                r.error = "--remote: " + why + ": " + *v;
                break;
            }
            o.remote = *v;
        } else if (a == "--challenge") {
            o.challenge = true;
        } else if (a == "--name") {
            const std::string* v = need(i, a);
            if (!v) break;
            // The result serves only as a check: o.name keeps the text as typed, not the form
            // acceptedName returned.
            if (acceptedName(*v).empty()) {
                // The refused value is left out of this message, since it may hold the very
                // control characters that the message speaks of.
                r.error = "--name: expected 1 to 64 bytes of text without control characters";
                break;
            }
            o.name = *v;
        } else if (a == "--network-time") {
            const std::string* v = need(i, a);
            if (!v) break;
            // Fractions are allowed, so "1.5" passes, while "0.5" is below the lower bound.
            auto t = parseReal(*v, 1, 600);
            if (!t) {
                r.error = rangeError(a, "seconds", "1..600", *v);
                break;
            }
            o.networkTime = *t;
        } else if (a == "--blocks") {
            const std::string* v = need(i, a);
            if (!v) break;
            auto n = parseInteger(*v, 1, Level::kMaxChallengeBlocks);
            if (!n) {
                r.error = rangeError(a, "a whole number", "1.." + std::to_string(Level::kMaxChallengeBlocks), *v);
                break;
            }
            o.blocks = static_cast<int>(*n);
        } else if (a == "--ranking-url" || a == "--ranking-multiplier" || a == "--ranking-ca" || a == "--web-page" ||
                   a == "--package-id" || a == "--render-scale") {
            // Settings of the settings file, checked by its rules.
            const std::string* v = need(i, a);
            if (!v) break;
            // A scratch object: set checks the text and fills the field for that key, which is
            // then copied out. The settings the game runs on are not touched here.
            GameSettings check;
            std::string problem;
            // Dropping the two dashes turns the option into its key in the settings file:
            // "--ranking-url" becomes "ranking-url".
            if (!check.set(a.substr(2), *v, problem)) {
                r.error = "--" + problem;
                break;
            }
            // The final else stands for --package-id, the one name of the outer condition without
            // a test of its own. A name added there without a branch here would end up in
            // packageId. The render scale is kept as its text, while the others are copied from
            // the checked object.
            if (a == "--ranking-url") o.rankingUrl = check.rankingUrl;
            else if (a == "--ranking-multiplier") o.rankingMultiplier = check.rankingMultiplier;
            else if (a == "--ranking-ca") o.rankingCa = check.rankingCa;
            else if (a == "--web-page") o.webPage = check.webPage;
            else if (a == "--render-scale") o.renderScale = *v;
            else o.packageId = check.packageId;
        } else {
            // Stray words land here too, such as a value written after a flag that takes none.
            r.error = "unknown option: " + a;
        }
    }
    return r;
}

}  // namespace zk::app
