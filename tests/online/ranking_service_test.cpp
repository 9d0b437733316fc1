// The game against the real ranking service: zellik-rankd started beside the test on 127.0.0.1,
// the game's settings pointed at it, and the scene driven headless through the daily ranking and
// the signed posts of challenge runs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <tuple>

#include "content/settings.h"
#include "online/ranking.h"
#include "platform/services/child_process.h"
#include "platform/services/log.h"
#include "support/game_fixture.h"
#include "support/http_test_server.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kMultiplier = 7919;

int64_t daysSinceEpoch() { return static_cast<int64_t>(std::time(nullptr)) / 86400; }

using Row = std::tuple<std::string, std::string, double>;
std::vector<Row> rowsOf(const RankingDocument& d) {
    std::vector<Row> out;
    for (const RankingEntry& r : d.rows) out.emplace_back(r.id, r.name, r.speed);
    return out;
}

class RankingService : public GameFixture {
protected:
    // Each test starts the service with its own options first (open), then the scene.
    void SetUp() override { savedSettings_ = gameSettings(); }
    void TearDown() override {
        GameFixture::TearDown();
        gameSettings() = savedSettings_;
        if (service_.running()) {
            EXPECT_EQ(service_.stop(), 0) << "zellik-rankd after SIGTERM";
        }
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // Starts the service on 127.0.0.1 at a port it picks, sets the game to it and builds the scene.
    void open(std::vector<std::string> extra = {}) {
        std::string tmpl = (fs::temp_directory_path() / "zellik-rankd-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        std::vector<std::string> args = {"--port", "0", "--bind", "127.0.0.1", "--db", (dir_ / "rank.sqlite").string(),
                                         "--multiplier", std::to_string(kMultiplier)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        ASSERT_TRUE(service_.start(std::string(ZK_BINARY_DIR) + "/zellik-rankd", args, error)) << error;
        // Its first line names the address it took: the loopback one, nothing else.
        const std::string first = service_.waitForLine("", 20000);
        const std::string prefix = "listening on 127.0.0.1:";
        ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
        port = std::atoi(first.c_str() + prefix.size());
        ASSERT_GT(port, 0) << first;

        std::string problem;
        ASSERT_TRUE(gameSettings().set("ranking-url", "http://127.0.0.1:" + std::to_string(port) + "/", problem));
        ASSERT_TRUE(gameSettings().set("ranking-multiplier", std::to_string(kMultiplier), problem));
        log.echo = false;
        GameFixture::SetUp();
    }

    // Opens the daily ranking from the menu and waits for today's document.
    void openDaily() {
        gs.menu->dailyClicked();
        awaitFetch();
    }
    void awaitFetch() {
        ASSERT_TRUE(framesUntil(*engine, [&] { return !gs.ranking->requesting(); }));
        ASSERT_TRUE(gs.ranking->today().complete) << gs.ranking->today().stoppedAt;
    }
    void fetch() {
        gs.ranking->startSequence(gs.ranking->requestRanking(0));
        awaitFetch();
    }

    // Posts a run as a completed challenge does and returns the routine's verdict line
    // ("OK ::::: ..." or ": Error: ...").
    std::string post(const std::string& name, float speed, int64_t rankingID = 0) {
        PlayerPrefs::setString("name", name);
        const size_t from = log.lines().size();
        gs.zellik->startSequence(gs.zellik->CoChallengeCompleted(rankingID ? rankingID : gs.ranking->today().id64, speed));
        std::string verdict;
        framesUntil(*engine, [&] {
            for (size_t i = from; i < log.lines().size() && verdict.empty(); ++i)
                if (log.lines()[i].rfind("OK ::::: ", 0) == 0 || log.lines()[i].rfind(": Error: ", 0) == 0)
                    verdict = log.lines()[i];
            return !verdict.empty();
        });
        return verdict;
    }
    size_t linesEqualTo(const std::string& line) const {
        return std::count(log.lines().begin(), log.lines().end(), line);
    }

    LogCapture log;
    int port = 0;

private:
    ChildProcess service_;
    fs::path dir_;
    GameSettings savedSettings_;
};

TEST_F(RankingService, TheDailyRankingIsReadFromTheService) {
    open({"--cost", "70", "--try", "9", "--blocks", "12-12"});
    const int64_t before = daysSinceEpoch();
    openDaily();
    const int64_t after = daysSinceEpoch();
    const RankingDocument& d = gs.ranking->today();
    EXPECT_GE(d.id64, before);
    EXPECT_LE(d.id64, after);
    EXPECT_EQ(d.id, d.id64);
    EXPECT_EQ(d.cost, 70);
    EXPECT_EQ(d.tryPrice, 9);
    EXPECT_EQ(d.blocks, 12);
    EXPECT_TRUE(d.rows.empty());
    // The day's seed as the service keeps it, asked for beside the game.
    httplib::Client c("127.0.0.1", port);
    const auto raw = c.Get("/ranking.php?o=0");
    ASSERT_TRUE(raw && raw->status == 200);
    const auto doc = nlohmann::json::parse(raw->body);
    EXPECT_EQ(d.seed, doc["seed"].get<int64_t>());
    EXPECT_EQ(d.id64, doc["id"].get<int64_t>());
    // The player id offered first is the one kept.
    const std::string first = d.rnd;
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(PlayerPrefs::getString("appid"), first);
    fetch();
    EXPECT_NE(gs.ranking->today().rnd, first) << "a fresh id with every document";
    EXPECT_EQ(PlayerPrefs::getString("appid"), first);
}

TEST_F(RankingService, APostedRunIsInTheNextRanking) {
    open();
    openDaily();
    const std::string appid = PlayerPrefs::getString("appid");
    const std::string verdict = post("Anna", 2.5f);
    EXPECT_EQ(verdict.rfind("OK ::::: ", 0), 0u) << verdict;
    EXPECT_NE(verdict.find("\"best\":2500000"), std::string::npos) << verdict;
    // The shown ranking fetches itself again after a successful post.
    awaitFetch();
    EXPECT_EQ(rowsOf(gs.ranking->today()), (std::vector<Row>{{appid, "Anna", 2'500'000}}));
}

TEST_F(RankingService, RefusedRunsAreLoggedWithTheirReasonAndNothingIsStored) {
    open({"--max-speed", "8"});
    openDaily();
    const std::string appid = PlayerPrefs::getString("appid");
    ASSERT_EQ(post("Anna", 1.5f).rfind("OK ::::: ", 0), 0u);
    awaitFetch();
    const std::vector<Row> kept = {{appid, "Anna", 1'500'000}};
    ASSERT_EQ(rowsOf(gs.ranking->today()), kept);

    const int64_t today = gs.ranking->today().id64;
    struct Case {
        const char* what;
        std::string name;
        float speed;
        int32_t up8;
        int64_t rankingID;
        std::string line;
    };
    // Every one of them faster than the kept run: a leak would replace it.
    const Case cases[] = {
        {"a hash signed with another multiplier", "Anna", 3.0f, kMultiplier + 1, today,
         ": Error: HTTP status 403: refused: the hash does not match the result (not sent again)"},
        {"a speed past the fastest", "Anna", 9.0f, kMultiplier, today,
         ": Error: HTTP status 422: refused: speed 9000000 is outside 1000 to 8000000 (not sent again)"},
        {"a name of 25 characters", "Annabellelouisemargarethe", 3.0f, kMultiplier, today,
         ": Error: HTTP status 422: refused: the name must be 1 to 24 characters of UTF-8 text, no control "
         "characters (not sent again)"},
        {"a control character in the name", "An\x01na", 3.0f, kMultiplier, today,
         ": Error: HTTP status 422: refused: the name must be 1 to 24 characters of UTF-8 text, no control "
         "characters (not sent again)"},
        {"a ranking of days ago", "Anna", 3.0f, kMultiplier, today - 3,
         ": Error: HTTP status 409: refused: ranking " + std::to_string(today - 3) +
             " is not today's or yesterday's (not sent again)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gs.ranking->up8 = c.up8;
        EXPECT_EQ(post(c.name, c.speed, c.rankingID), c.line);
        gs.ranking->up8 = kMultiplier;
        fetch();
        EXPECT_EQ(rowsOf(gs.ranking->today()), kept);
    }
}

TEST_F(RankingService, AFloodOfPostsIsHeldOffAndTriedAgain) {
    open({"--posts-per-minute", "3"});
    openDaily();
    const std::string appid = PlayerPrefs::getString("appid");
    for (float speed : {1.0f, 1.25f, 1.5f}) ASSERT_EQ(post("Anna", speed).rfind("OK ::::: ", 0), 0u) << speed;
    awaitFetch();
    const std::string busy = ": Error: HTTP status 429: refused: too many posts, wait a minute";
    EXPECT_EQ(post("Anna", 4.0f), busy);
    // Not a refusal of the run: it is sent again a second later, and held off again.
    ASSERT_TRUE(framesUntil(*engine, [&] { return linesEqualTo(busy) >= 2; }));
    fetch();
    EXPECT_EQ(rowsOf(gs.ranking->today()), (std::vector<Row>{{appid, "Anna", 1'500'000}}));
}

}  // namespace
}  // namespace zk::test
