// The ranking protocol over loopback: the fetch of a day's ranking and the signed post of a run,
// against a scripted service.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "core/zellik.h"
#include "online/ranking.h"
#include "platform/services/http.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/services/sha256.h"
#include "support/http_test_server.h"
#include "ui/menu.h"

namespace zk::test {
namespace {

// Plays the ranking client against an HTTP server in the same process and checks what was sent,
// logged and stored. A test queues replies in Service, starts a coroutine on Zellik or Ranking,
// then runs engine frames until the recorded requests or the log show the step is done. Requests
// are recorded on server threads and read by the test, so the lists of them sit behind one mutex.
// Waits between attempts are measured in game time. The document test skips the network and hands
// parsed JSON straight to Ranking.
constexpr const char* kDocument =
    R"({"id": 20240101.9, "rnd": "r-9", "rows": [{"id": "a", "name": "Ann", "speed": 2500000},
        {"id": "b", "name": "Bo", "speed": 1000}], "cost": 50, "try": 10, "seed": -5.5, "blocks": 30})";

// The service: each endpoint answers from its script, then with its fallback.
class Service {
public:
    // An empty retryAfter means the reply carries no Retry-After header at all.
    struct Reply {
        int status = 200;
        std::string body;
        std::string retryAfter;
    };
    // Queue replies before starting the request they answer: the handlers take them under m_, but
    // a test's push_back does not lock it.
    std::deque<Reply> fetchReplies, postReplies;
    Reply fetchFallback{200, kDocument, ""};
    Reply postFallback{200, "thanks", ""};
    // Atomic because the test clears it while a handler thread is polling it. The handler also
    // gives up once the server is stopping, so a test that fails with the flag still set can shut
    // down.
    std::atomic<bool> holdFetches{false};

    Service() {
        http.server().Get("/ranking.php", [this](const httplib::Request& q, httplib::Response& r) {
            {
                // The lock must end with this block: answer() locks m_ again, which would deadlock
                // on a std::mutex, and a held fetch would block fetches() in the test. Recording
                // before the hold lets a test see that the request has arrived while its answer is
                // still pending.
                std::lock_guard l(m_);
                fetches_.push_back(q.get_param_value("o"));
            }
            while (holdFetches && !http.stopping) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            answer(fetchReplies, fetchFallback, r);
        });
        http.server().Post("/completed.php", [this](const httplib::Request& q, httplib::Response& r) {
            {
                // Recorded before answering, so a test that sees the outcome in the log already
                // finds the post in posts().
                std::lock_guard l(m_);
                posts_.push_back(q.get_param_value("p"));
            }
            answer(postReplies, postFallback, r);
        });
        http.start();
    }
    // Returns a copy, so the test can index and compare it while server threads append.
    std::vector<std::string> fetches() {
        std::lock_guard l(m_);
        return fetches_;
    }
    std::vector<std::string> posts() {
        std::lock_guard l(m_);
        return posts_;
    }
    std::string base() const { return http.base(); }

private:
    // Each scripted reply is used once, in order, and the fallback then serves without end. With
    // one 500 queued for posts, the first attempt gets 500 and the retry gets 200 "thanks".
    void answer(std::deque<Reply>& script, const Reply& fallback, httplib::Response& r) {
        Reply reply;
        {
            std::lock_guard l(m_);
            if (script.empty()) {
                reply = fallback;
            } else {
                reply = script.front();
                script.pop_front();
            }
        }
        r.status = reply.status;
        if (!reply.retryAfter.empty()) r.set_header("Retry-After", reply.retryAfter);
        r.set_content(reply.body, "text/plain");
    }
    std::mutex m_;
    std::vector<std::string> fetches_, posts_;
    TestHttpServer http;  // last: it goes first, before the handlers' state
};

// The three components the protocol touches, wired as the scene wires them.
class RankingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::setInstance(Prefs::inMemory());
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        HttpOptions o;
        o.totalTimeoutMs = 2000;
        engine->addSubsystem<HttpClient>(o);
        Scene& scene = engine->scene();
        zellik = &scene.create("Zellik").addComponent<Zellik>();
        menu = &scene.create("Menu").addComponent<Menu>();
        ranking = &scene.create("Ranking").addComponent<Ranking>();
        // Zellik gets a link to the menu alone, and the menu holds the one to Ranking. All three
        // links are needed before a post is started.
        zellik->menu.reset(menu);
        menu->zellik.reset(zellik);
        menu->ranking.reset(ranking);
        // The server's address is already known here, because Service starts it in its
        // constructor, before SetUp runs.
        ranking->uribase = service.base();
        ranking->up8 = 7;
        // Hidden by default, so a successful post does not set off a fetch. Tests that need the
        // refresh activate it themselves.
        ranking->gameObject().setActive(false);
        log.echo = false;
    }
    // The engine goes first, while the prefs store and the server still exist for whatever its
    // components do on the way out. The raw component pointers dangle from here on.
    void TearDown() override {
        engine.reset();
        Prefs::setInstance(nullptr);
    }
    // Only starts the coroutine. The request, its answer and any retry need frames, so callers
    // follow up with until() or gameSeconds().
    void post(int64_t rankingID, float speed) {
        zellik->startSequence(zellik->CoChallengeCompleted(rankingID, speed));
    }
    // The result is false if the condition was not reached, so callers assert on it.
    bool until(const std::function<bool()>& done) { return framesUntil(*engine, done); }
    void gameSeconds(double s) { engine->runFor(s); }
    double now() const { return engine->time().time; }
    // Counts failed fetches as well as failed posts, over the whole test. A test with several
    // failures has to compare against an earlier count.
    size_t errors() const {
        return std::count_if(log.lines().begin(), log.lines().end(),
                             [](const std::string& l) { return l.rfind(": Error: ", 0) == 0; });
    }

    // Declared ahead of engine, so it is destroyed after it, even if TearDown has not reset the
    // engine.
    Service service;
    LogCapture log;
    std::unique_ptr<Engine> engine;
    Zellik* zellik = nullptr;
    Menu* menu = nullptr;
    Ranking* ranking = nullptr;
};

// The hash covers id, name, ranking, speed, ball and the product of ranking and up8, joined
// without separators. For the first case that is p-1, Anna, 20240101, 1000, cyan and 20240101 * 7
// = 141680707.
TEST_F(RankingTest, PostsTheSignedResult) {
    struct Case {
        const char* what;
        std::string appid, name, ball;
        int64_t rankingID;
        int32_t up8;
        float speed;
        // Speed times 1,000,000, held within 1000 to 10,000,000: 0 becomes 1000, 1.5 becomes
        // 1500000, and 12 would be 12000000 but is cut to 10000000.
        double postedSpeed;
        std::string hashInput;
        std::string fragment;  // as it must appear in the JSON text
    };
    // The hash takes raw UTF-8 and the exact 64-bit integer, while the JSON text escapes the
    // letter and rounds the number. In the last case 2^62 * 3 exceeds the signed range and wraps
    // to -2^62. The split literal after \xA9 is needed because the digits that follow would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"speed 0 is the slowest", "p-1", "Anna", "cyan", 20240101, 7, 0.0f, 1000,
         "p-1Anna202401011000cyan141680707", R"("speed":1000)"},
        {"speed 1.5", "p-1", "Anna", "cyan", 20240101, 7, 1.5f, 1500000,
         "p-1Anna202401011500000cyan141680707", R"("speed":1500000)"},
        {"speed 12 is the fastest", "p-1", "Anna", "cyan", 20240101, 7, 12.0f, 10000000,
         "p-1Anna2024010110000000cyan141680707", R"("speed":10000000)"},
        {"no player id, no ball", "", "Bob", "", 5, 3, 2.0f, 2000000, "Bob5200000015", R"("ball":"")"},
        {"a quote and a non-ASCII letter", "x", "Zo\"\xC3\xA9", "cyan", 1, 1, 1.0f, 1000000,
         "xZo\"\xC3\xA9" "11000000cyan1", R"("name":"Zo\"\u00e9")"},
        {"a negative product", "p-1", "Anna", "cyan", 20240101, -3, 1.0f, 1000000,
         "p-1Anna202401011000000cyan-60720303", R"("ranking":20240101)"},
        {"a product that wraps", "p-1", "Anna", "cyan", int64_t{1} << 62, 3, 1.0f, 1000000,
         "p-1Anna46116860184273879041000000cyan-4611686018427387904", R"("ranking":4.61168601842739e+18)"},
    };
    // The service keeps the posts of all cases in one list, so this is both the count already
    // checked and the index of the next one.
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::setString("appid", c.appid);
        PlayerPrefs::setString("name", c.name);
        PlayerPrefs::setString("selected", c.ball);
        ranking->up8 = c.up8;
        const size_t oks = log.lines().size();
        post(c.rankingID, c.speed);
        // A post adds at least two log lines, the text sent and the verdict. Waiting for the
        // request alone could reach the checks below before the verdict is logged.
        ASSERT_TRUE(until([&] { return service.posts().size() == sent + 1 && log.lines().size() > oks + 1; }));
        const std::string text = service.posts()[sent++];
        const auto doc = parseJson(text);
        ASSERT_TRUE(doc && doc->isObject()) << text;
        // The six are id, name, ball, ranking, speed and hash; an extra member fails here.
        EXPECT_EQ(doc->asObject()->size(), 6u);
        EXPECT_EQ(jsonString(*doc, "id"), c.appid);
        EXPECT_EQ(jsonString(*doc, "name"), c.name);
        EXPECT_EQ(jsonString(*doc, "ball"), c.ball);
        // Through a 64-bit float with 15 significant digits, as every number of the text.
        const double postedRanking = c.rankingID > 1e15 ? 4.61168601842739e+18 : static_cast<double>(c.rankingID);
        EXPECT_EQ(jsonNumber(*doc, "ranking"), postedRanking);
        EXPECT_EQ(jsonNumber(*doc, "speed"), c.postedSpeed);
        EXPECT_EQ(jsonString(*doc, "hash"), sha256Hex(c.hashInput));
        // Checked on the raw text, since parsing hides how a character was escaped or a number
        // written.
        EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
        EXPECT_NE(text.find("\", \""), std::string::npos) << "members are separated by a comma and a space";
        EXPECT_TRUE(log.contains(text));
        EXPECT_EQ(log.lines().back(), "OK ::::: thanks");
    }
    EXPECT_EQ(errors(), 0u);
}

// The queued 500 makes the post fail once and then succeed, so the log lines of both outcomes are
// searched. The product 7 * 918273 = 6427911 does not contain the digits looked for, so it cannot
// cause a hit.
TEST_F(RankingTest, TheMultiplierNeverReachesTheLog) {
    ranking->up8 = 918273;
    service.postReplies.push_back({500, "", ""});
    post(7, 0.5f);
    ASSERT_TRUE(until([&] { return service.posts().size() == 2; }));
    ASSERT_TRUE(until([&] { return log.contains("OK ::::: "); }));
    for (const std::string& l : log.lines()) EXPECT_EQ(l.find("918273"), std::string::npos) << l;
}

TEST_F(RankingTest, AFailedPostIsSignedAgainWithWhatIsStoredThen) {
    PlayerPrefs::setString("appid", "p-1");
    PlayerPrefs::setString("name", "Anna");
    PlayerPrefs::setString("selected", "cyan");
    service.postReplies.push_back({500, "down", ""});
    post(20240101, 1.0f);
    // The first attempt is over at this point and the retry is still waiting, so the change below
    // falls between the two signatures.
    ASSERT_TRUE(until([&] { return errors() == 1; }));
    PlayerPrefs::setString("selected", "pink");  // the player changes balls before the retry
    ASSERT_TRUE(until([&] { return service.posts().size() == 2 && log.contains("OK ::::: "); }));
    const auto first = parseJson(service.posts()[0]), second = parseJson(service.posts()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(jsonString(*first, "ball"), "cyan");
    EXPECT_EQ(jsonString(*second, "ball"), "pink");
    // Only the ball differs from the first input. Ranking and speed are the coroutine's arguments
    // and stay fixed across attempts, while the stored values are read again.
    EXPECT_EQ(jsonString(*second, "hash"), sha256Hex("p-1Anna202401011000000pink141680707"));
    EXPECT_EQ(jsonNumber(*second, "speed"), 1000000);
    // The ranking screen is hidden: a successful post fetches nothing.
    gameSeconds(0.5);
    EXPECT_EQ(service.fetches().size(), 0u);
}

// Unlike a plain retry-everything loop, a refusal (a 4xx other than 429) is not sent again: it
// would be refused every second for the rest of the session.
TEST_F(RankingTest, RefusedPostsStopAndBusyOnesWait) {
    struct Case {
        Service::Reply reply;
        bool retried;
        double gap;  // least game time between the failure and the next attempt
    };
    // A Retry-After of 3 sets the wait for the 429; the 503 has no such header and gets the usual
    // one second.
    const Case cases[] = {
        {{400, R"({"reason": "stale ranking"})", ""}, false, 0},
        {{403, "bad hash", ""}, false, 0},
        {{429, "slow down", "3"}, true, 3},
        {{503, "", ""}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.status);
        const size_t before = service.posts().size();
        const size_t errorsBefore = errors();
        service.postReplies.push_back(c.reply);
        post(1, 1.0f);
        ASSERT_TRUE(until([&] { return errors() > errorsBefore; }));
        // Taken in game time on the frame where the error shows up, so the gap measured from it is
        // not longer than the real one.
        const double failedAt = now();
        if (!c.retried) {
            // Three seconds is well past the one-second retry, so a resend would have been
            // counted.
            gameSeconds(3);
            EXPECT_EQ(service.posts().size(), before + 1);
            const std::string body = c.reply.status == 400 ? "stale ranking" : c.reply.body;
            EXPECT_TRUE(log.contains(body));
            continue;
        }
        ASSERT_TRUE(until([&] { return service.posts().size() == before + 2; }));
        // The small tolerance absorbs rounding in the summed frame times.
        EXPECT_GE(now() - failedAt, c.gap - 1e-9);
        // The retry is answered by the fallback. Waiting for the routine to end keeps its requests
        // and log lines out of the next case's counts.
        ASSERT_TRUE(until([&] { return zellik->runningSequences() == 0; }));
    }
}

TEST_F(RankingTest, ASuccessfulPostRefreshesAShownRanking) {
    ranking->gameObject().setActive(true);
    post(1, 1.0f);
    ASSERT_TRUE(until([&] { return service.fetches().size() == 1; }));
    // The value is the day offset given to requestRanking: 0 for today, 1 for yesterday.
    EXPECT_EQ(service.fetches()[0], "0");
}

TEST_F(RankingTest, OneFetchAtATime) {
    ranking->gameObject().setActive(true);
    // Keeps the first fetch in flight, so the second request certainly overlaps it.
    service.holdFetches = true;
    ranking->startSequence(ranking->requestRanking(0));
    ranking->startSequence(ranking->requestRanking(1));  // ends at once, sends nothing
    // Checked without running a frame: the second routine has to find the fetch under way and
    // finish inside startSequence.
    EXPECT_EQ(ranking->runningSequences(), 1);
    ASSERT_TRUE(until([&] { return service.fetches().size() == 1; }));
    EXPECT_TRUE(ranking->requesting());
    service.holdFetches = false;
    // The list of fetches is compared right after this, so requesting() has to stay true from
    // today's answer until yesterday's fetch is done as well.
    ASSERT_TRUE(until([&] { return !ranking->requesting(); }));
    // Yesterday's ranking is fetched once today's is in; the fetch of it started while today's
    // was under way sent nothing.
    EXPECT_EQ(service.fetches(), (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(ranking->today().complete);
    EXPECT_EQ(PlayerPrefs::getString("appid"), "r-9");
}

TEST_F(RankingTest, AFailedFetchWaitsAndTriesAgainAndAGarbledOneIsDropped) {
    ranking->gameObject().setActive(true);
    service.fetchReplies.push_back({500, "", ""});
    service.fetchReplies.push_back({200, "{\"id\": 3, \"rnd\": ", ""});  // cut short
    ranking->startSequence(ranking->requestRanking(0));
    ASSERT_TRUE(until([&] { return errors() == 1; }));
    const double failedAt = now();
    EXPECT_TRUE(ranking->requesting());  // through the wait
    ASSERT_TRUE(until([&] { return service.fetches().size() == 2; }));
    // A failed fetch waits two seconds, against one for a failed post.
    EXPECT_GE(now() - failedAt, 2.0 - 1e-9);
    ASSERT_TRUE(until([&] { return !ranking->requesting(); }));
    // Longer than the retry wait. It would also reveal a fetch of yesterday's ranking, which does
    // not follow when today's cannot be parsed.
    gameSeconds(3);
    EXPECT_EQ(service.fetches().size(), 2u) << "a garbled answer is not fetched again";
    // The text was cut after a readable id, yet nothing of it is applied, because parsing fails as
    // a whole.
    EXPECT_FALSE(ranking->today().hasId);
    EXPECT_EQ(PlayerPrefs::getString("appid"), "");
}

// Keys are taken in the order id, rnd, rows, cost, try, and reading stops at the first one that is
// missing or has the wrong type. What came before it stays: a bad rows still leaves the player id
// stored, and a bad second row leaves the first in place.
TEST_F(RankingTest, ADocumentIsReadUpToItsFirstUnreadableKey) {
    struct Case {
        const char* text;
        bool yesterdays;
        std::string stoppedAt;
        bool appidStored;
        size_t rows;
    };
    const Case cases[] = {
        {kDocument, false, "", true, 2},
        {R"([1, 2])", false, "(not an object)", false, 0},
        {R"({"id": "20240101", "rnd": "r-9"})", false, "id", false, 0},
        {R"({"id": 1, "rows": []})", false, "rnd", false, 0},
        {R"({"id": 1, "rnd": "r-9", "rows": {}})", false, "rows", true, 0},
        {R"({"id": 1, "rnd": "r-9", "rows": [{"id": "a", "name": "A", "speed": 1}, {"id": "b", "name": 2,
            "speed": 1}], "cost": 1, "try": 1, "seed": 1, "blocks": 1})", false, "rows[].name", true, 1},
        {R"({"id": 1, "rnd": "r-9", "rows": [], "try": 1, "seed": 1, "blocks": 1})", false, "cost", true, 0},
        {R"({"id": 1, "rnd": "r-9", "rows": [], "cost": 1, "try": "1", "seed": 1, "blocks": 1})", false, "try", true, 0},
        // Yesterday's document is read for its id and rows only.
        {R"({"id": 1, "rows": [{"id": "a", "name": "A", "speed": 1}]})", true, "", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, since an id that is already stored would not be replaced and
        // would hide whether this document stored one.
        PlayerPrefs::setString("appid", "");
        const auto doc = parseJson(c.text);
        ASSERT_TRUE(doc);
        if (c.yesterdays) ranking->onYesterdays(*doc);
        else ranking->onRanking(*doc);
        const RankingDocument& d = c.yesterdays ? ranking->yesterday() : ranking->today();
        EXPECT_EQ(d.stoppedAt, c.stoppedAt);
        EXPECT_EQ(d.complete, c.stoppedAt.empty());
        EXPECT_EQ(d.rows.size(), c.rows);
        EXPECT_EQ(PlayerPrefs::getString("appid"), c.appidStored ? "r-9" : "");
        // Only a whole document of today is kept for the challenge.
        EXPECT_EQ(ranking->todayDocument() == *doc, !c.yesterdays && c.stoppedAt.empty());
    }
    // Whole values where integers are meant; the first offered player id is kept.
    ranking->onRanking(*parseJson(kDocument));
    const RankingDocument& d = ranking->today();
    EXPECT_EQ(d.id, 20240101);
    EXPECT_EQ(d.id64, 20240101);
    // Fractions are cut toward zero, not rounded down: -5.5 gives -5, and the id 20240101.9 gives
    // 20240101.
    EXPECT_EQ(d.seed, -5);
    EXPECT_EQ(d.rows[0].name, "Ann");
    EXPECT_EQ(d.rows[0].speed, 2500000);
    EXPECT_EQ(ranking->todayDocument(), *parseJson(kDocument));
    // A complete document with a different rnd, so the stored r-9 survives because it came first
    // and not because reading stopped early.
    ranking->onRanking(*parseJson(R"({"id": 2, "rnd": "r-10", "rows": [], "cost": 1, "try": 1, "seed": 1, "blocks": 1})"));
    EXPECT_EQ(PlayerPrefs::getString("appid"), "r-9");
}

}  // namespace
}  // namespace zk::test
