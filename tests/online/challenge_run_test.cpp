// The game binary fetches the daily ranking from the configured service: the settings file, the
// command line over it, and the player id it stores.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/local_ranking.h"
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

}  // namespace
}  // namespace zk::test
