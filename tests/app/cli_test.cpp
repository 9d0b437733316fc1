// The command line's contracts: options, exit codes and the JSON other tools read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <iterator>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "platform/services/prefs.h"
#include "support/ws_test_server.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;  // 124: killed for taking longer than allowed
    std::string out;
    std::string err;
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the game with `args`, `env` put before it (variables or a wrapper command), killed after
// `seconds`.
Result run(const std::string& args, const std::string& env = "", int seconds = 600, const std::string& binary = "") {
    const fs::path err = fs::temp_directory_path() / ("zellik-cli-err-" + std::to_string(::getpid()));
    const std::string exe = binary.empty() ? std::string(ZK_BINARY_DIR) + "/zellik" : binary;
    const std::string cmd = env + " timeout -k 2 " + std::to_string(seconds) + " " + exe + " " + args + " 2>" + err.string();
    Result r;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) r.out.append(buf, n);
        const int st = pclose(f);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    r.err = readFile(err);
    fs::remove(err);
    return r;
}

TEST(CommandLine, ParsesAndRejects) {
    using zk::app::parse;
    struct Case { std::vector<std::string> args; bool ok; };
    const Case cases[] = {
        {{"--headless", "--frames", "10"}, true},
        // Numbers: plain decimals in each option's range, nothing else.
        {{"--frames", "1"}, true},
        {{"--frames", "0"}, false},
        {{"--frames", "+5"}, false},
        {{"--frames", "5x"}, false},
        {{"--frames", "1.5"}, false},
        {{"--frames", " 5"}, false},
        {{"--frames", "99999999999"}, false},
        {{"--level", "1"}, true},
        {{"--level", "0"}, false},
        {{"--level", "+5"}, false},
        {{"--level", "0x10"}, false},
        {{"--level", "-1"}, false},
        {{"--seed", "0"}, true},
        {{"--seed", "-1"}, false},
        {{"--seed", "4294967296"}, false},
        {{"--seed", "1e3"}, false},
        {{"--width", "64"}, true},
        {{"--height", "16384"}, true},
        {{"--width", "16385"}, false},
        {{"--height", "63"}, false},
        {{"--at", "0"}, true},
        {{"--at", "3.25"}, true},
        {{"--at", "1000000"}, true},
        {{"--at", "nan"}, false},
        {{"--at", "inf"}, false},
        {{"--at", "0x10"}, false},
        {{"--at", "1e3"}, false},
        {{"--at", "+3"}, false},
        {{"--at", "-1"}, false},
        {{"--at", "-0.5"}, false},
        {{"--at", "3."}, false},
        {{"--at", ".5"}, false},
        {{"--at", "3,5"}, false},
        {{"--at", std::string(400, '9')}, false},  // not finite
        {{"--levels", "1-1"}, true},
        {{"--levels", "+1-5"}, false},
        {{"--levels", "1-+5"}, false},
        {{"--levels", "-1-5"}, false},
        {{"--levels", "1-"}, false},
        {{"--levels", "0x1-5"}, false},
        {{"--dump-column", "--level", "13", "--seed", "4294967295"}, true},
        {{"--autoplay", "--levels", "3-7"}, true},
        {{"--levels", "7-3"}, false},
        {{"--levels", "0-3"}, false},
        {{"--frames"}, false},
        {{"--frames", "-1"}, false},
        {{"--seed", "abc"}, false},
        {{"--at", "nan?"}, false},
        {{"--data-dir", ""}, false},
        {{"--width", "10"}, false},
        {{"--bogus"}, false},
        // Numbered levels go up to 1000000.
        {{"--dump-column", "--level", "1000000"}, true},
        {{"--dump-column", "--level", "1000001"}, false},
        {{"--dump-column", "--level", "2000000000"}, false},
        {{"--dump-column", "--level", "99999999999"}, false},
        {{"--autoplay", "--levels", "999999-1000000"}, true},
        {{"--autoplay", "--levels", "1-1000001"}, false},
        {{"--autoplay", "--levels", "2147483647-2147483647"}, false},
        // Seeds are unsigned 32-bit.
        {{"--seed", "0"}, true},
        {{"--seed", "-1"}, false},
        {{"--seed", "4294967296"}, false},
        // Reaction times from 0 to 1 s.
        {{"--autoplay", "--bot-reaction", "0"}, true},
        {{"--autoplay", "--bot-reaction", "0.25"}, true},
        {{"--autoplay", "--bot-reaction", "1"}, true},
        {{"--bot-reaction", "1.01"}, false},
        {{"--bot-reaction", "-0.1"}, false},
        {{"--bot-reaction", "nan"}, false},
        {{"--bot-reaction", "soon"}, false},
        {{"--bot-reaction"}, false},
        {{"--headless", "--challenge"}, true},
        {{"--ranking-url", "https://ranking.example/zellik/"}, true},
        {{"--ranking-url", "http://127.0.0.1:9"}, false},
        {{"--ranking-url", "127.0.0.1:9/"}, false},
        {{"--ranking-url"}, false},
        {{"--ranking-multiplier", "-48271"}, true},
        {{"--ranking-multiplier", "2147483648"}, false},
        {{"--ranking-multiplier", "12x"}, false},
        {{"--web-page", "https://zellik.example.net/play/"}, true},
        {{"--web-page", "http://zellik.example.net"}, true},
        {{"--web-page", "ftp://zellik.example.net/"}, false},
        {{"--web-page", "https://zellik.example.net/?ref=1"}, false},
        {{"--web-page"}, false},
        {{"--package-id", "net.example.zellik_2"}, true},
        {{"--package-id", "net.example/zellik"}, false},
        {{"--package-id", "net.example.zellik&x=1"}, false},
        {{"--package-id", ""}, false},
        {{"--ranking-ca", ZK_SOURCE_DIR "/README.md"}, true},  // any readable file; curl judges its contents
        {{"--ranking-ca", "/no/such/ca.pem"}, false},
        {{"--ranking-ca", ZK_SOURCE_DIR}, false},
        {{"--render-scale", "auto"}, true},
        {{"--render-scale", "0.5"}, true},
        {{"--render-scale", "1"}, true},
        {{"--render-scale", "0.2"}, false},
        {{"--render-scale", "1.5"}, false},
        {{"--render-scale", "+0.5"}, false},
        {{"--render-scale", "Auto"}, false},
        {{"--render-scale"}, false},
        {{"--open", "shop"}, true},
        {{"--open", "end"}, true},
        {{"--open", "tutorial"}, true},
        {{"--open", "Shop"}, false},
        {{"--open", "ranking"}, true},
        {{"--open", "rankings"}, false},
        {{"--open"}, false},
        // The challenge run's name, length and wait for the service.
        {{"--challenge", "--name", "House Ann"}, true},
        {{"--name", "   "}, false},
        {{"--name", ""}, false},
        {{"--name", std::string(65, 'a')}, false},
        {{"--name", "Ann\nBob"}, false},
        {{"--name"}, false},
        {{"--dump-column", "--blocks", "1"}, true},
        {{"--dump-column", "--blocks", "100"}, true},
        {{"--dump-column", "--blocks", "0"}, false},
        {{"--dump-column", "--blocks", "101"}, false},
        {{"--network-time", "2.5"}, true},
        {{"--network-time", "0"}, false},
        {{"--network-time", "601"}, false},
        {{"--headless", "--remote", "ws://127.0.0.1:9/"}, true},
        {{"--remote", "wss://peer.example/zellik"}, true},
        {{"--remote", "http://127.0.0.1:9/"}, false},
        {{"--remote", "ws://127.0.0.1:9/?d=1"}, false},
        {{"--remote", "ws://127.0.0.1:0/"}, false},
        {{"--remote"}, false},
        {{"--print-command-tree"}, true},
    };
    for (const Case& c : cases) {
        auto r = parse(c.args);
        EXPECT_EQ(r.error.empty(), c.ok) << c.args.front() << " " << r.error;
    }
    for (const char* bad : {"--level", "--levels"}) {
        const std::string e = parse({bad, bad == std::string("--level") ? "1000001" : "5-1000001"}).error;
        EXPECT_NE(e.find("1000000"), std::string::npos) << e;
    }
    // Each refusal names the range the option takes.
    for (auto [opt, value, range] : {std::tuple{"--frames", "0", "1.."}, std::tuple{"--width", "10", "64..16384"},
                                     std::tuple{"--seed", "-1", "0..4294967295"}, std::tuple{"--at", "nan", "0.."}}) {
        const std::string e = parse({opt, value}).error;
        EXPECT_NE(e.find(range), std::string::npos) << e;
    }
    EXPECT_EQ(*parse({"--at", "3.25"}).options.at, 3.25);
    EXPECT_EQ(parse({"--width", "64"}).options.width, 64);
    EXPECT_EQ(*parse({"--seed", "4294967295"}).options.seed, 4294967295u);
    auto r = parse({"--autoplay", "--levels", "3-7", "--seed", "9"});
    ASSERT_TRUE(r.options.levels);
    EXPECT_EQ(r.options.levels->first, 3);
    EXPECT_EQ(r.options.levels->second, 7);
    EXPECT_EQ(*r.options.seed, 9u);
    EXPECT_EQ(parse({}).options.botReaction, 0.0);
    EXPECT_EQ(parse({"--bot-reaction", "0.25"}).options.botReaction, 0.25);
    auto links = parse({"--web-page", "https://zellik.example.net/", "--package-id", "net.example.zellik"});
    EXPECT_EQ(links.options.webPage, "https://zellik.example.net/");
    EXPECT_EQ(links.options.packageId, "net.example.zellik");
}

TEST(CommandLine, BinaryContracts) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string data = " --data-dir " + dir.string();

    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--frames", "--data-dir", "--print-prefs", "--screenshot", "--at",
                            "--dump-column", "--level", "--seed", "--autoplay", "--levels", "--bot-reaction",
                            "--challenge", "--ranking-url", "--ranking-multiplier", "--ranking-ca", "--web-page",
                            "--package-id", "settings.conf", "--open", "--render-scale",
                            "--remote", "--print-command-tree"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    EXPECT_EQ(run("--no-such-option").status, 2);
    Result plus = run("--headless --frames +5" + data);
    EXPECT_EQ(plus.status, 2);
    EXPECT_NE(plus.err.find("Usage: zellik"), std::string::npos);
    EXPECT_EQ(run("--dump-column --level 0" + data).status, 2);
    EXPECT_EQ(run("--headless --frames 1 --open shelves" + data).status, 2);
    for (const char* screen : {"menu", "shop", "settings", "end"})
        EXPECT_EQ(run(std::string("--headless --frames 2 --open ") + screen + data + "/open").status, 0) << screen;
    EXPECT_EQ(run("--dump-column --level 2000000000" + data).status, 2);
    EXPECT_EQ(run("--headless --autoplay --levels 2147483647-2147483647" + data).status, 2);
    EXPECT_EQ(run("--headless --autoplay --levels 1-1 --bot-reaction 2" + data).status, 2);
    EXPECT_EQ(run("--headless --frames 30" + data).status, 0);

    // The first run stored the fresh-install keys.
    Result prefs = run("--print-prefs" + data);
    EXPECT_EQ(prefs.status, 0);
    EXPECT_EQ(prefs.out, "{\"cyan\":{\"type\":\"int\",\"value\":1},\"selected\":{\"type\":\"string\",\"value\":\"cyan\"}}\n");

    Result a = run("--dump-column --level 13 --seed 77" + data);
    Result b = run("--dump-column --level 13 --seed 77" + data);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out) << "same seed, same column";
    for (const char* field : {"\"level\":13", "\"totalBlocks\":22", "\"timeScale\":", "\"zone\":4", "\"blocks\":[",
                              "\"template\":", "\"name\":", "\"blop\":true", "\"turn\":", "\"rewards\":", "\"y\":",
                              "\"connectorY\":", "\"materials\":[", "\"gadgets\":[", "\"endTube\":{", "\"initialBlock\":{"})
        EXPECT_NE(a.out.find(field), std::string::npos) << field;
    EXPECT_NE(run("--dump-column --level 13 --seed 78" + data).out, a.out);
    // The gadgets come after every older field of a block.
    EXPECT_LT(a.out.find("\"materials\":"), a.out.find("\"gadgets\":"));

    Result play = run("--headless --autoplay --levels 1-2" + data);
    EXPECT_EQ(play.status, 0);
    EXPECT_EQ(std::count(play.out.begin(), play.out.end(), '\n'), 2);
    for (const char* field : {"\"level\":1,", "\"level\":2,", "\"blocks\":5", "\"timeScale\":", "\"completed\":true",
                              "\"seconds\":", "\"speed\":", "\"arrows\":", "\"total\":", "\"last\":2",
                              "\"seed\":", "\"spent\":"})
        EXPECT_NE(play.out.find(field), std::string::npos) << field;
    // The new fields come last, after the ones other tools read.
    EXPECT_LT(play.out.find("\"last\":"), play.out.find("\"seed\":"));
    EXPECT_LT(play.out.find("\"seed\":"), play.out.find("\"spent\":"));
    fs::remove_all(dir);
}

// The dump lists the gadgets of every block: each family shows up once its template is unlocked
// (template i at level 2i) and not before, and faces count from the front, turning with the
// blocks.
TEST(CommandLine, DumpedColumnsListTheirGadgetsOnTheirFaces) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-gadgets-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A family's first template, by name, and the class it brings.
    const std::map<std::string, std::string> families = {{"Fan", "Fan"},          {"PoperRay", "Ray"},    {"PoperWay", "Stair"},
                                                                {"Hammer", "Hammer"},    {"Teleport", "Rocket"}, {"Cannon", "Cannon"},
                                                                {"ElasticBed", "ElasticBed"}};
    std::map<std::string, int> firstSeen, templateOf;
    for (const char* seed : {"1", "2", "3"})
        for (int level = 1; level <= 100; ++level) {
            const Result r = run("--dump-column --seed " + std::string(seed) + " --level " + std::to_string(level) +
                                 " --data-dir " + dir.string());
            ASSERT_EQ(r.status, 0);
            const auto column = nlohmann::json::parse(r.out);
            int face = 0;  // where the next block's entry stands, while only steps are stacked
            for (const auto& b : column["blocks"]) {
                if (!b["template"].is_null()) templateOf[b["name"]] = b["template"];
                const auto& gadgets = b["gadgets"];
                for (const auto& g : gadgets) {
                    const std::string type = g["type"];
                    if (!firstSeen.count(type)) firstSeen[type] = level;
                    EXPECT_GE(g["face"].get<int>(), 0);
                    EXPECT_LT(g["face"].get<int>(), 8);
                }
                // Level 1 is all one-storey steps with a single sign: each sign is on the face the
                // turns of its block and those below have brought round.
                face = ((face + b["turn"].get<int>()) % 8 + 8) % 8;
                if (level == 1) {
                    ASSERT_EQ(b["name"], "Step");
                    ASSERT_EQ(gadgets.size(), 1u);
                    EXPECT_EQ(gadgets[0]["type"], "Sign");
                    EXPECT_EQ(gadgets[0]["face"], face) << "seed " << seed;
                }
                // The fan stands one face on from its entry sign, the way a right tap turns.
                if (b["name"] == "Fan") {
                    ASSERT_EQ(gadgets.size(), 2u);
                    EXPECT_EQ(gadgets[1]["type"], "Fan");
                    EXPECT_EQ(gadgets[1]["face"], (gadgets[0]["face"].get<int>() + 1) % 8);
                }
            }
        }
    for (const auto& [type, name] : families) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(templateOf.count(name));
        ASSERT_TRUE(firstSeen.count(type)) << "never in levels 1-100";
        EXPECT_GE(firstSeen[type], 2 * templateOf[name]) << "before its template is unlocked";
    }
    for (const char* type : {"Sign", "Stoper", "WallDown", "Poper", "Blop"}) EXPECT_TRUE(firstSeen.count(type)) << type;
    fs::remove_all(dir);
}

// The value of "key" in the first JSON line of s, as text.
std::string field(const std::string& s, const std::string& key) {
    const size_t at = s.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 3;
    return s.substr(from, s.find_first_of(",}", from) - from);
}

// A run is repeated by its seed; a launch without one plays other columns.
TEST(CommandLine, SeedRepeatsARunAndEveryLaunchHasItsOwn) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-seed-" + std::to_string(::getpid()));
    int n = 0;
    auto play = [&](const std::string& args) {
        const fs::path d = dir / std::to_string(n++);  // a fresh player for every run
        fs::create_directories(d);
        return run("--headless --autoplay --levels 2-3 --bot-reaction 0.25 --data-dir " + d.string() + args);
    };
    const Result a = play(" --seed 4000000000");
    const Result b = play(" --seed 4000000000");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(field(a.out, "seed"), "4000000000");
    EXPECT_EQ(a.out, b.out) << "same seed, same climb";
    const Result c = play("");
    const Result d = play("");
    EXPECT_EQ(c.status, 0);
    EXPECT_FALSE(field(c.out, "seed").empty());
    EXPECT_NE(field(c.out, "seed"), field(d.out, "seed"));
    EXPECT_NE(c.out, d.out);
    // The seed a launch reports repeats it.
    EXPECT_EQ(play(" --seed " + field(c.out, "seed")).out, c.out);
    fs::remove_all(dir);
}

// Two copies on one data folder would each add their arrows to what they read and write back:
// the second copy must not start. Reading the store stays open to anyone.
TEST(CommandLine, SecondCopyOnOneDataFolderExitsWithItsMessage) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-lock-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string data = " --data-dir " + dir.string();

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string binary = std::string(ZK_BINARY_DIR) + "/zellik";
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(binary.c_str(), binary.c_str(), "--headless", "--autoplay", "--levels", "1-60", "--data-dir",
              dir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // The first level's line: the first copy holds the folder. Stopped, it holds it while we look.
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
    ASSERT_NE(line.find("\"level\":1,"), std::string::npos) << line;
    kill(first, SIGSTOP);

    Result second = run("--headless --frames 1" + data);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "data folder in use: " + dir.string() + "\n");
    Result prefs = run("--print-prefs" + data);
    EXPECT_EQ(prefs.status, 0);
    EXPECT_NE(prefs.out.find("\"last\":{\"type\":\"int\",\"value\":1}"), std::string::npos) << prefs.out;

    // Killed, the first copy leaves the folder free.
    kill(first, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, 0), first);
    close(out[0]);
    EXPECT_EQ(run("--headless --frames 1" + data).status, 0);
    fs::remove_all(dir);
}

// Without a display the window would run invisibly on SDL's off-screen driver: the game says
// so and stops. A driver chosen on purpose still opens the window.
TEST(CommandLine, WindowNeedsADisplay) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-nodisplay-" + std::to_string(::getpid()));
    const std::string args = "--frames 3 --data-dir " + dir.string();
    const std::string clean = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    Result none = run(args, clean, 20);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no display; use --headless or set SDL_VIDEODRIVER"), std::string::npos) << none.err;
    EXPECT_EQ(run(args, clean + " SDL_VIDEODRIVER=offscreen", 120).status, 0);
    EXPECT_EQ(run("--headless " + args, clean, 120).status, 0);
    fs::remove_all(dir);
}

// A window's run ends without tearing the scene down, but what the store took is on disk and the
// store closed cleanly: SQLite folds its log back into the file and removes it on a clean close.
TEST(CommandLine, WindowRunLeavesTheStoreClosed) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-windowend-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string data = " --data-dir " + dir.string();
    const Result window = run("--frames 2" + data, "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0", 120);
    ASSERT_EQ(window.status, 0) << window.err;
    for (const char* left : {"prefs.sqlite-wal", "prefs.sqlite-shm"}) EXPECT_FALSE(fs::exists(dir / left)) << left;
    const Result prefs = run("--print-prefs" + data);
    ASSERT_EQ(prefs.status, 0) << prefs.err;
    const nlohmann::json stored = nlohmann::json::parse(prefs.out);
    EXPECT_EQ(stored.value("selected", nlohmann::json::object()).value("value", ""), "cyan") << prefs.out;
    fs::remove_all(dir);
}

// A window's run ends without tearing the scene down; a local ranking service it started (the
// ranking screen finds nothing at the default address) is stopped all the same, not left running.
TEST(CommandLine, WindowRunStopsTheLocalRankingServiceItStarted) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-windowrankd-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const Result r = run("--open ranking --frames 90 --data-dir " + dir.string(),
                         "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0", 120);
    ASSERT_EQ(r.status, 0) << r.err;
    if (r.err.find("zellik-rankd: started") == std::string::npos)
        GTEST_SKIP() << "no local service was started (something answers at the default address?): " << r.err;
    EXPECT_NE(r.err.find("zellik-rankd: stopping"), std::string::npos) << r.err;
    // No process is left with this run's ranking database on its command line.
    const std::string db = (dir / "ranking.sqlite").string();
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream in(e.path() / "cmdline", std::ios::binary);
        const std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(cmd.find(db), std::string::npos) << e.path() << " still runs";
    }
    fs::remove_all(dir);
}

// A headless run needs no window, sound, text or network: those libraries are not even loaded.
// The window run beside it loads them, so the check can fail.
TEST(CommandLine, HeadlessRunLoadsNoWindowSoundTextOrNetworkLibrary) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-loads-" + std::to_string(::getpid()));
    const std::string args = "--frames 1 --data-dir " + dir.string();
    // Mesa keeps allocations until exit: a sanitizer build's leak check would fail the window.
    const std::string env = "LD_DEBUG=files ASAN_OPTIONS=detect_leaks=0";
    const Result headless = run("--headless " + args, env, 120);
    const Result window = run(args, env + " SDL_VIDEODRIVER=offscreen", 120);
    ASSERT_EQ(headless.status, 0) << headless.err;
    ASSERT_EQ(window.status, 0) << window.err;
    const auto loads = [](const Result& r, const std::string& soname) {
        return r.err.find("file=" + soname + " ") != std::string::npos;
    };
    for (const char* soname : {"libSDL2-2.0.so.0", "libSDL2_ttf-2.0.so.0", "libfontconfig.so.1", "libopenal.so.1"}) {
        EXPECT_FALSE(loads(headless, soname)) << soname;
        EXPECT_TRUE(loads(window, soname)) << soname;
    }
    EXPECT_FALSE(loads(headless, "libcurl.so.4"));
    fs::remove_all(dir);
}

// Whatever is found in the store's place, the game starts, says what it found, and either keeps
// the thing as it was or sets it aside; it never hangs (each run is killed after a few seconds).
TEST(CommandLine, DamagedStoresNeverStopTheGame) {
    const fs::path root = fs::temp_directory_path() / ("zellik-stores-" + std::to_string(::getpid()));
    // Run as a user the read-only folder stops: permissions do not stop root.
    const std::string asPlayer = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    auto store = [](const fs::path& dir, const char* sql) {
        { zk::Prefs p(dir.string()); p.setInt("last", 5); p.setString("selected", "red"); }
        if (!sql) return;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / zk::Prefs::kFileName).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    enum Fate { Kept, SetAside };
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& file)> prepare;
        const char* logged;
        const char* printed;  // --print-prefs before the game runs
        Fate fate;
        bool readOnly = false;
    };
    const std::string stored = R"({"last":{"type":"int","value":5},"selected":{"type":"string","value":"red"}})";
    const Case cases[] = {
        {"garbage", [](auto&, auto& f) { std::ofstream(f) << std::string(5000, 'Z'); }, "not a readable store", "{}",
         SetAside},
        {"truncated",
         [&](auto& d, auto& f) {
             store(d, nullptr);
             fs::resize_file(f, 100);
         },
         "not a readable store", "{}", SetAside},
        {"fifo", [](auto&, auto& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "is a FIFO", "{}", SetAside},
        {"folder", [](auto&, auto& f) { fs::create_directories(f); }, "is a folder", "{}", Kept},
        {"read-only folder",
         [&](auto& d, auto&) {
             store(d, nullptr);
             fs::permissions(d, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
             fs::permissions(d, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         "not saved", stored.c_str(), Kept, true},
        {"foreign values",
         [&](auto& d, auto&) { store(d, "INSERT INTO prefs VALUES('best', 'int', '12'), ('speed', 'int', 2.5)"); },
         "\"best\" is of type \"int\" but holds the text \"12\"", stored.c_str(), Kept},
        {"int range",
         [&](auto& d, auto&) { store(d, "INSERT INTO prefs VALUES('best', 'int', 4294967296)"); },
         "holds the integer 4294967296", stored.c_str(), Kept},
    };
    // The other user may not reach the build folder (a checkout in a private temporary folder):
    // it runs a copy of the game from the test's own folder, which it can read.
    fs::create_directories(root);
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path copy = root / "zellik";
    fs::copy_file(fs::path(ZK_BINARY_DIR) / "zellik", copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string playerBinary = copy.string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        const fs::path file = dir / zk::Prefs::kFileName;
        fs::create_directories(dir);
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        c.prepare(dir, file);
        const auto type = fs::symlink_status(file).type();
        const std::string bytes = type == fs::file_type::regular ? readFile(file) : "";
        const std::string data = " --data-dir '" + dir.string() + "'";
        const std::string env = c.readOnly ? asPlayer : "";
        const std::string exe = c.readOnly ? playerBinary : "";

        Result printed = run("--print-prefs" + data, env, 20, exe);
        ASSERT_EQ(printed.status, 0) << "124: hung";
        EXPECT_NE(printed.err.find(c.logged), std::string::npos) << printed.err;
        EXPECT_EQ(printed.out, std::string(c.printed) + "\n");
        EXPECT_EQ(run("--headless --frames 30" + data, env, 60, exe).status, 0) << "124: hung";

        size_t aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            aside += e.path().filename().string().find(".corrupt-") != std::string::npos &&
                     e.path().extension() != ".sqlite-wal";
        if (c.fate == SetAside) {
            EXPECT_GE(aside, 1u);
            EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular) << "a fresh store";
        } else {
            EXPECT_EQ(aside, 0u);
            EXPECT_EQ(fs::symlink_status(file).type(), type);
            if (c.readOnly) {
                EXPECT_TRUE(readFile(file) == bytes) << "a read-only store changed";
            }
            if (c.printed == stored) {
                // The game played with the stored progress; the foreign rows are still there.
                Result again = run("--print-prefs" + data, env, 20, exe);
                EXPECT_NE(again.out.find(R"("last":{"type":"int","value":5})"), std::string::npos) << again.out;
                EXPECT_NE(again.err.find(c.logged), std::string::npos) << again.err;
            }
        }
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(root);
}

}  // namespace

// Ads: off unless asked for without a window; the test network's ads come after levels 6, 9
// and 12 and close themselves, so an autoplayed run still completes.
TEST(CommandLine, AdsOption) {
    using zk::app::AdsMode;
    using zk::app::parse;
    EXPECT_EQ(parse({"--ads", "off"}).options.adsMode(true), AdsMode::Off);
    EXPECT_EQ(parse({"--ads", "house"}).options.adsMode(false), AdsMode::House);
    EXPECT_EQ(parse({"--ads", "test"}).options.adsMode(false), AdsMode::Test);
    EXPECT_EQ(parse({}).options.adsMode(true), AdsMode::House);
    EXPECT_EQ(parse({"--headless"}).options.adsMode(false), AdsMode::Off);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--ads"}, {"--ads", "on"}, {"--ads", "House"}})
        EXPECT_FALSE(parse(bad).error.empty()) << bad.back();

    const fs::path dir = fs::temp_directory_path() / ("zellik-ads-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string data = " --data-dir " + dir.string();
    EXPECT_NE(run("--help").out.find("--ads"), std::string::npos);
    auto count = [](const std::string& s, const std::string& what) {
        size_t n = 0;
        for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    };
    Result plain = run("--headless --autoplay --levels 5-6" + data);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(count(plain.err, "HandleInterstitial"), 0u) << plain.err;

    Result ads = run("--headless --autoplay --levels 1-12 --ads test" + data);
    EXPECT_EQ(ads.status, 0) << ads.err;
    EXPECT_EQ(std::count(ads.out.begin(), ads.out.end(), '\n'), 12);
    EXPECT_NE(ads.out.find("\"level\":12,"), std::string::npos);
    EXPECT_EQ(count(ads.err, "HandleInterstitialOpened event received"), 3u) << ads.err;
    EXPECT_EQ(count(ads.err, "HandleInterstitialClosed event received"), 3u) << ads.err;
    // One ad asked for at start-up and one after every level (after the last, the run goes on
    // until the way to level 13 has passed its interstitial).
    EXPECT_EQ(count(ads.err, "HandleInterstitialLoaded event received"), 13u) << ads.err;
    fs::remove_all(dir);
}

namespace {

// The remote command channel from the command line: the tree it prints, and a headless run that
// lasts as long as the peer keeps the connection.
TEST(CommandLine, RemoteChannel) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-remote-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string data = " --data-dir " + dir.string();

    Result tree = run("--print-command-tree");
    ASSERT_EQ(tree.status, 0);
    const auto t = nlohmann::json::parse(tree.out);
    EXPECT_EQ(t["name"], "Remote");
    std::vector<std::string> top;
    std::function<void(const nlohmann::json&)> check = [&](const nlohmann::json& n) {
        for (const auto& op : n["operations"]) EXPECT_EQ(op["parameter"], "object") << n["name"];
        for (const auto& c : n["children"]) check(c);
    };
    check(t);
    for (const auto& c : t["children"]) top.push_back(c["name"]);
    EXPECT_EQ(top, (std::vector<std::string>{"Zellik", "Menu", "Ranking", "Level", "Settings", "Echo"}));
    EXPECT_EQ(t["children"][5]["operations"],
              nlohmann::json::parse(R"([{"name":"command","parameter":"object"},{"name":"onCommand","parameter":"object"}])"));
    EXPECT_EQ(t["children"][0]["operations"][0]["name"], "playChallenge");

    // Nothing listening: the connection cannot open.
    int closed = 0;
    {
        zk::test::WsTestServer gone([](zk::test::WsTestServer::Ws&, const zk::test::WsTestServer::Request&, int) {});
        closed = gone.port();
    }
    EXPECT_EQ(run("--headless --remote ws://127.0.0.1:" + std::to_string(closed) + "/" + data, "", 60).status, 1);

    // A peer that has the Echo node send up, then closes: exit 0 once the close is answered.
    std::mutex m;
    std::string reply;
    int code = -1;
    {
        zk::test::WsTestServer peer([&](zk::test::WsTestServer::Ws& ws, const zk::test::WsTestServer::Request&, int) {
            ws.text(true);
            ws.write(boost::asio::buffer(std::string(R"({"Echo": {"command": {"ping": 1}}})")));
            boost::beast::flat_buffer b;
            ws.read(b);
            {
                std::lock_guard<std::mutex> l(m);
                reply = boost::beast::buffers_to_string(b.data());
            }
            ws.close(boost::beast::websocket::close_code::going_away);
            std::lock_guard<std::mutex> l(m);
            code = ws.reason().code;
        });
        Result r = run("--headless --remote " + peer.url() + data, "", 60);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("Connected :::::: :)"), std::string::npos);
    }
    EXPECT_EQ(reply, R"({"Echo":{"ping":1}})");
    EXPECT_EQ(code, 1000);

    // --frames ends the run first, closing the connection as a peer expects.
    code = -1;
    {
        zk::test::WsTestServer peer([&](zk::test::WsTestServer::Ws& ws, const zk::test::WsTestServer::Request&, int) {
            boost::beast::flat_buffer b;
            boost::beast::error_code ec;
            ws.read(b, ec);
            std::lock_guard<std::mutex> l(m);
            code = ws.reason().code;
        });
        EXPECT_EQ(run("--headless --frames 20 --remote " + peer.url() + data, "", 60).status, 0);
    }
    EXPECT_EQ(code, 1000);
    fs::remove_all(dir);
}

}  // namespace
