// The game binary fetches the daily ranking from the configured service: the settings file, the
// command line over it, and the player id it stores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <set>

#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "app/local_ranking.h"
#include "platform/services/child_process.h"
#include "platform/services/json_value.h"
#include "support/http_test_server.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

std::string runGame(const std::string& args) {
    const std::string cmd = std::string(ZK_BINARY_DIR) + "/zellik " + args + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        pclose(f);
    }
    return out;
}

TEST(ChallengeRun, FetchesFromTheConfiguredServiceAndKeepsThePlayerId) {
    TestHttpServer http;
    std::atomic<int> fetches{0};
    http.server().Get("/daily/ranking.php", [&](const httplib::Request& q, httplib::Response& r) {
        if (q.get_param_value("o") == "0") ++fetches;
        r.set_content(R"({"id": 9, "rnd": "given-id", "rows": [], "cost": 1, "try": 1, "seed": 1, "blocks": 5})",
                      "application/json");
    });
    http.start();
    const std::string good = http.base() + "daily/";
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    struct Case {
        std::string file, args;
        bool fetched;
    };
    const Case cases[] = {
        {"ranking-url = " + good + "\n", "", true},
        {"ranking-url = " + nobody + "\n", "--ranking-url " + good, true},
        {"ranking-url = " + good + "\n", "--ranking-url " + nobody, false},
        {"ranking-url = " + good + "\n", "--no-challenge-here", false},  // a bad command line runs nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + c.args);
        const fs::path dir = fs::temp_directory_path() / ("zellik-challenge-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "settings.conf") << c.file;
        const int before = fetches;
        runGame("--headless --challenge --frames 1 --data-dir " + dir.string() + " " + c.args);
        EXPECT_EQ(fetches > before, c.fetched);
        const std::string prefs = runGame("--print-prefs --data-dir " + dir.string());
        EXPECT_EQ(prefs.find("given-id") != std::string::npos, c.fetched) << prefs;
        fs::remove_all(dir);
    }
}

TEST(ChallengeRun, TheLocalServiceListensOnTheLoopbackPortOfItsAddress) {
    struct Case { const char* url; int port; };
    const Case cases[] = {
        {"http://127.0.0.1:47800/", 47800},
        {"http://127.0.0.1:1/x/", 1},
        {"http://127.0.0.1:70000/", 0},
        {"http://127.0.0.1/", 0},
        {"http://127.0.0.1:80", 0},
        {"https://127.0.0.1:443/", 0},
        {"http://ranking.example:47800/", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(app::loopbackPort(c.url), c.port) << c.url;
}

// The game's output and exit status.
struct GameRun {
    std::string out;
    int status = -1;
};

GameRun runGameStatus(const std::string& args) {
    GameRun r;
    const std::string cmd = std::string(ZK_BINARY_DIR) + "/zellik " + args + " 2>/dev/null";
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) r.out.append(buf, n);
        const int w = pclose(f);
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    }
    return r;
}

// A zellik-rankd of the build on 127.0.0.1, at a port it picks, on a database of its own.
class RankdProcess {
public:
    explicit RankdProcess(const fs::path& dir, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--port", "0", "--db", (dir / "ranking.sqlite").string(),
                                         "--multiplier", "7919", "--bind", "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        if (!child_.start(std::string(ZK_BINARY_DIR) + "/zellik-rankd", args, error)) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (port_ == 0 && std::chrono::steady_clock::now() < end) {
            for (const std::string& line : child_.readLines())
                if (line.rfind("listening on 127.0.0.1:", 0) == 0) port_ = std::stoi(line.substr(23));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~RankdProcess() { child_.stop(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int port() const { return port_; }
    // Today's document as the service gives it.
    JsonValue today() const {
        httplib::Client c("127.0.0.1", port_);
        auto r = c.Get("/ranking.php?o=0");
        auto d = r ? parseJson(r->body) : std::nullopt;
        return d ? *d : JsonValue();
    }

private:
    ChildProcess child_;
    int port_ = 0;
};

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string t = (fs::temp_directory_path() / "zellik-run-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempFolder() { fs::remove_all(path); }
};

std::string challengeArgs(const std::string& url, const fs::path& data, const std::string& name) {
    return "--headless --autoplay --challenge --ranking-url " + url + " --ranking-multiplier 7919 --name '" + name +
           "' --network-time 8 --data-dir " + data.string();
}

TEST(ChallengeRun, TwoPlayersRaceEachOthersGhostsThroughARealService) {
    TempFolder tmp;
    RankdProcess rankd(tmp.path, {"--cost", "0", "--try", "0"});
    ASSERT_GT(rankd.port(), 0);
    fs::create_directories(tmp.path / "ann");
    fs::create_directories(tmp.path / "bob");

    const GameRun ann = runGameStatus(challengeArgs(rankd.url(), tmp.path / "ann", "House Ann"));
    ASSERT_EQ(ann.status, 0) << ann.out;
    const auto a = parseJson(ann.out);
    ASSERT_TRUE(a && a->isObject()) << ann.out;
    EXPECT_EQ(jsonNumber(*a, "ghosts"), 0.0);
    EXPECT_EQ(a->find("posted")->asBool() ? *a->find("posted")->asBool() : false, true);
    EXPECT_EQ(a->find("completed")->asBool() ? *a->find("completed")->asBool() : false, true);
    const JsonValue first = rankd.today();
    ASSERT_EQ(jsonNumber(*a, "ranking"), jsonNumber(first, "id"));
    ASSERT_EQ(jsonNumber(*a, "seed"), jsonNumber(first, "seed"));
    const double level = 100 + static_cast<int64_t>(*jsonNumber(first, "id")) * 3 % 30;
    EXPECT_EQ(jsonNumber(*a, "level"), level);
    EXPECT_EQ(jsonNumber(*a, "blocks"), jsonNumber(first, "blocks"));
    ASSERT_EQ(jsonArray(first, "rows")->size(), 1u);
    const double annSpeed = *jsonNumber(jsonArray(first, "rows")->front(), "speed");
    EXPECT_EQ(annSpeed, std::floor(static_cast<float>(*jsonNumber(*a, "speed")) * 1000000.0f));

    // The second player races the first one's ghost, at the first one's speed. Like the first, a
    // bot that reacts at once: a slow one does not complete every day's column (the service draws
    // a new one each time it starts), and a run that does not complete posts nothing.
    const GameRun bob = runGameStatus(challengeArgs(rankd.url(), tmp.path / "bob", "House Bob"));
    ASSERT_EQ(bob.status, 0) << bob.out;
    const auto b = parseJson(bob.out);
    ASSERT_TRUE(b && b->isObject()) << bob.out;
    EXPECT_EQ(jsonNumber(*b, "ghosts"), 1.0);
    EXPECT_EQ(jsonNumber(*b, "ranking"), jsonNumber(*a, "ranking"));

    // Each one's run is in the other's next ranking; the first one's again builds one ghost for
    // each of them, and a replay of the same climb is not posted a second time.
    const JsonValue both = rankd.today();
    ASSERT_EQ(jsonArray(both, "rows")->size(), 2u);
    std::set<std::string> names;
    for (const JsonValue& row : *jsonArray(both, "rows")) names.insert(*jsonString(row, "name"));
    EXPECT_EQ(names, (std::set<std::string>{"House Ann", "House Bob"}));
    const GameRun again = runGameStatus(challengeArgs(rankd.url(), tmp.path / "ann", "House Ann"));
    ASSERT_EQ(again.status, 0) << again.out;
    const auto c = parseJson(again.out);
    ASSERT_TRUE(c && c->isObject()) << again.out;
    EXPECT_EQ(jsonNumber(*c, "ghosts"), 2.0);
    EXPECT_EQ(jsonNumber(*c, "seed"), jsonNumber(*a, "seed"));
    EXPECT_EQ(jsonNumber(*c, "blocks"), jsonNumber(*a, "blocks"));
    // The same column. The bot's climb of it is not always the same: the frames the menu ran
    // while the service answered depend on the machine's load, and they shift the game clock the
    // climb starts at, which can move a tap by a frame. Posted exactly when it beats the row as
    // posted (the equal, slower and faster cases are pinned down in the challenge tests).
    const float replay = static_cast<float>(*jsonNumber(*c, "speed"));
    EXPECT_EQ(*c->find("posted")->asBool(), std::floor(replay * 1000000.0f) > annSpeed) << replay;
}

TEST(ChallengeRun, HouseRunsFillTheDayThroughAHouseServiceOnThePublicDatabase) {
    TempFolder tmp;
    RankdProcess publicService(tmp.path, {"--cost", "50", "--try", "25"});
    RankdProcess house(tmp.path, {"--free-tries", "yes", "--posts-per-minute", "1000"});
    ASSERT_GT(publicService.port(), 0);
    ASSERT_GT(house.port(), 0);
    const std::string cmd = std::string("bash ") + ZK_SOURCE_DIR + "/scripts/house-runs " + house.url() +
                            " 3 -m 7919 -b " + ZK_BINARY_DIR + "/zellik 2>/dev/null";
    std::string out;
    int status = -1;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        const int w = pclose(f);
        status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    }
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    // The players' service shows the house's rows at the day's own price: one for each run that
    // posted (lines in the order Ann, Bob, Cid). A run the bot does not complete posts nothing,
    // and whether a slow-reacting bot completes the day's column can change with the machine's
    // load (the menu's frames shift the clock the climb starts at).
    std::set<std::string> posted;
    size_t at = 0;
    for (const char* who : {"House Ann", "House Bob", "House Cid"}) {
        const size_t end = out.find('\n', at);
        if (end == std::string::npos) break;
        const auto line = parseJson(out.substr(at, end - at));
        at = end + 1;
        ASSERT_TRUE(line && line->isObject()) << out;
        const JsonValue* p = line->find("posted");
        ASSERT_TRUE(p && p->asBool()) << out;
        if (*p->asBool()) posted.insert(who);
    }
    ASSERT_FALSE(posted.empty()) << "no house run posted: " << out;
    const JsonValue today = publicService.today();
    EXPECT_EQ(jsonNumber(today, "cost"), 50.0);
    std::set<std::string> names;
    for (const JsonValue& row : *jsonArray(today, "rows")) names.insert(*jsonString(row, "name"));
    EXPECT_EQ(names, posted);
}

TEST(ChallengeRun, NoServiceNoPaymentNoNameEachEndTheRunWithItsOwnStatus) {
    TempFolder tmp;
    RankdProcess priced(tmp.path, {"--cost", "10", "--try", "5"});
    ASSERT_GT(priced.port(), 0);
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    struct Case { const char* what; std::string url, name; int status; };
    const Case cases[] = {
        {"no service", nobody, "Ann", 3},
        {"no arrows for the try", priced.url(), "Ann", 4},
        {"a blank name", priced.url(), "   ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = tmp.path / "player";
        fs::create_directories(data);
        std::string args = challengeArgs(c.url, data, c.name);
        args.replace(args.find("--network-time 8"), 16, "--network-time 2");
        const GameRun r = runGameStatus(args);
        EXPECT_EQ(r.status, c.status) << r.out;
        // No run was played: no line.
        EXPECT_EQ(r.out, "");
        fs::remove_all(data);
    }
}

}  // namespace
}  // namespace zk::test
