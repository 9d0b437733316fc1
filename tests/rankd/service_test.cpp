// The ranking service over HTTP, in process: the documents it writes, what it accepts and
// refuses, the best row per player, the post rate and the change of day.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "rankd_fixture.h"

namespace zk::rankd::test {
namespace {

using nlohmann::json;

// The ranking document with its fresh draws ("rnd", "seed", "blocks") checked and replaced by
// fixed text, so the rest can be compared byte for byte.
std::string withDrawsMasked(const std::string& body, const ServiceSettings& s = testSettings()) {
    // A missing field throws here or in at() and ends the test. The value checks below are
    // EXPECTs, so a bad draw is reported and the masking still runs.
    const json d = json::parse(body);
    EXPECT_TRUE(std::regex_match(d.at("rnd").get<std::string>(), std::regex("[0-9a-f]{32}"))) << body;
    const int64_t seed = d.at("seed").get<int64_t>();
    // A seed must fit a non-negative 32-bit signed integer: 0 to 2^31 - 1.
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 2147483647);
    const int blocks = d.at("blocks").get<int>();
    EXPECT_GE(blocks, s.day.blocksMin);
    EXPECT_LE(blocks, s.day.blocksMax);
    // The patterns fix the spacing and the order of the fields as well. If the text differs from
    // them nothing is replaced, and the caller's comparison fails. The $ ties seed and blocks to
    // the very end of the document.
    std::string out = std::regex_replace(body, std::regex(R"("rnd":"[0-9a-f]{32}")"), R"("rnd":"R")");
    out = std::regex_replace(out, std::regex(R"("seed":[0-9]+, "blocks":[0-9]+\}$)"), R"("seed":S, "blocks":B})");
    // The result is for comparing text only; with a bare S and B in it, it is no longer valid
    // JSON.
    return out;
}

json rowsOf(const std::string& body) { return json::parse(body).at("rows"); }

TEST(RankdDocuments, RankingDocumentIsWrittenInTheGamesWireForm) {
    const RankingInfo r{19783, 2147483647, 18, 50, 25};
    const std::vector<Row> rows = {{"a1", "Zoë \"Z\" 😀", 2'500'000}, {"b2", "Bob/\\", 1000}};
    EXPECT_EQ(rankingDocument(r, rows, "00ff"),
              R"({"id":19783, "rnd":"00ff", "rows":[{"id":"a1", "name":"Zo\u00eb \"Z\" \ud83d\ude00", )"
              R"("speed":2500000}, {"id":"b2", "name":"Bob/\\", "speed":1000}], "cost":50, "try":25, )"
              R"("seed":2147483647, "blocks":18})");
    // The other end of the ranges: no rows gives [] and a seed of 0 is still written out.
    EXPECT_EQ(rankingDocument(RankingInfo{19782, 0, 18, 50, 25}, {}, "ab"),
              R"({"id":19782, "rnd":"ab", "rows":[], "cost":50, "try":25, "seed":0, "blocks":18})");
}

TEST(RankdDocuments, FetchesAnswerTodayAndYesterdayUnderAnyBasePath) {
    RankdHarness h;
    Result ann;
    ann.name = "Zoë";
    // One post before the loop, so each base path must show the same single row for today.
    ASSERT_EQ(h.post(ann).first, 200);

    for (const char* base : {"/", "/zellik/", "/a/b/"}) {
        SCOPED_TRACE(base);
        auto [status, body] = h.get(std::string(base) + "ranking.php?o=0");
        ASSERT_EQ(status, 200);
        EXPECT_EQ(withDrawsMasked(body), R"({"id":19783, "rnd":"R", "rows":[{"id":")" + ann.id +
                                             R"(", "name":"Zo\u00eb", "speed":1500000}], "cost":50, "try":25, )"
                                             R"("seed":S, "blocks":B})");
        // The first day of a database: yesterday's id with no rows.
        std::tie(status, body) = h.get(std::string(base) + "ranking.php?o=1");
        ASSERT_EQ(status, 200);
        EXPECT_EQ(withDrawsMasked(body), R"({"id":19782, "rnd":"R", "rows":[], "cost":50, "try":25, "seed":S, "blocks":B})");
    }
    // Every fetch offers a new player id; the day's draws stay.
    const json a = json::parse(h.get("/ranking.php?o=0").second), b = json::parse(h.get("/ranking.php?o=0").second);
    // Two fetches in a row: "rnd" must differ, while the seed and blocks belong to the day and
    // must repeat.
    EXPECT_NE(a["rnd"], b["rnd"]);
    EXPECT_EQ(a["seed"], b["seed"]);
    EXPECT_EQ(a["blocks"], b["blocks"]);
}

TEST(RankdDocuments, AHouseServiceOnTheSameDatabaseOffersTheSameDayForFree) {
    // Declared before the second harness, so it is destroyed after it: its folder holds the
    // database file they share when the backend is SQLite.
    RankdHarness priced;
    ServiceSettings free = testSettings();
    free.freeTries = true;
    RankdHarness house(free, priced.file());
    Result ann;
    ASSERT_EQ(house.post(ann).first, 200);
    const json a = json::parse(priced.get("/ranking.php?o=0").second);
    const json b = json::parse(house.get("/ranking.php?o=0").second);
    EXPECT_EQ(a["cost"], 50);
    EXPECT_EQ(a["try"], 25);
    EXPECT_EQ(b["cost"], 0);
    EXPECT_EQ(b["try"], 0);
    // "rnd" is left out of the list because it is new on each fetch. The row count below makes
    // sure that the equal rows are not just two empty lists.
    for (const char* key : {"id", "seed", "blocks", "rows"}) EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_EQ(a["rows"].size(), 1u);
}

TEST(RankdDocuments, AcceptedPostAnswersTheStoredBestAndPosition) {
    RankdHarness h;
    Result r;
    // The reply carries the day, the player's stored best and a position counted from 1, compared
    // as exact text.
    auto [status, body] = h.post(r);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, R"({"ranking":19783, "best":1500000, "position":1})");
}

TEST(RankdDocuments, WrongQueriesPathsAndBodiesGetAReason) {
    RankdHarness h;
    // The requests are sent while this table is being built; the loop below only checks the
    // answers. The oversized body is "p=" plus kMaxBody + 1 letters, so it passes the cap by three
    // bytes.
    struct Case {
        const char* what;
        int status;
        std::pair<int, std::string> got;
    } cases[] = {
        {"offset 2", 400, h.get("/ranking.php?o=2")},
        {"no offset", 400, h.get("/ranking.php")},
        {"unknown path", 404, h.get("/rankings.php?o=0")},
        {"not a form", 415, h.post(Result{}.json(), "/completed.php", "application/json")},
        {"body over the cap", 413, h.post("p=" + std::string(Service::kMaxBody + 1, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.first, c.status);
        // The whole body must be one line: "refused: ", a reason that is not empty, and a final
        // newline.
        EXPECT_TRUE(std::regex_match(c.got.second, std::regex("refused: [^\n]+\n"))) << c.got.second;
    }
}

// The digests are written out because Result::hash() calls the same resultHash() the tests post
// with: a change to the hash could keep client and server in agreement here and still break games
// already in use. A negative multiplier and a product beyond 64 bits are covered too.
TEST(RankdHash, KnownInputsGiveKnownDigests) {
    struct Case {
        const char *id, *name;
        int64_t ranking, speed;
        const char* ball;
        int32_t multiplier;
        const char* digest;
    } cases[] = {
        {"a1b2", "Zoë", 19876, 1500000, "cyan", 7919, "ae4a3aace105090b2398df8701d69938442c407a4f677d0eb3781e2fdf43cf0c"},
        {"a1b2", "Zoë", 19876, 1500000, "cyan", -7919, "cc87fdd9a29f1eb0516d832855b7e8f21b10119a37eb537b8f447b947b7d9f24"},
        // The product wraps around at 2^64.
        {"p", "", INT64_MAX, 1000, "", 2, "59a285a58ca20dc73b4035e01b29891025983569ccebb34f8a7b7a09c557bb01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultHash(c.id, c.name, c.ranking, c.speed, c.ball, c.multiplier), c.digest) << c.ranking;
}

TEST(RankdPosts, EveryRefusalHasAReasonAndStoresNothing) {
    RankdHarness h;
    // Yesterday was published, so a result for it is accepted; the day before was not looked at.
    h.now = kMorning - kDayMs;
    ASSERT_EQ(h.get("/ranking.php?o=0").first, 200);
    h.now = kMorning;

    // The hash is computed in form(), after the change, so an altered field is still signed
    // correctly and the refusal comes from the field itself. Setting signedHash first, as the
    // second case does, freezes the old signature instead.
    auto with = [](auto change) {
        Result r;
        change(r);
        return r.form();
    };
    // Text that is not valid UTF-8 cannot come through the game's writer: built by hand.
    auto rawName = [](const std::string& name) {
        // The name goes into the JSON unescaped, and the hash covers the same bytes, so the broken
        // text is the one thing wrong with the post.
        Result r;
        r.name = name;
        return "p=" + formEncode(R"({"id":")" + r.id + R"(", "name":")" + name + R"(", "ranking":19783, )" +
                                 R"("speed":1500000, "ball":"cyan", "hash":")" + r.hash() + R"("})");
    };
    // Statuses fall into groups: 403 for a wrong signature, 409 for a day that takes no results,
    // 422 for readable values out of range, 400 for a post that cannot be read as a result. In the
    // UTF-8 cases, c3 announces two bytes but 28 cannot continue it, and e2 82 lacks its third
    // byte. The C1 literal is split because \x85b would read as one longer hex escape.
    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"forged hash", with([](Result& r) { r.multiplier = kMultiplier + 1; }), 403},
        {"speed changed after signing", with([](Result& r) { r.signedHash = r.hash(); r.speed = 2'000'000; }), 403},
        {"ranking of two days ago", with([](Result& r) { r.ranking = kDay - 2; }), 409},
        {"ranking of tomorrow", with([](Result& r) { r.ranking = kDay + 1; }), 409},
        {"speed above the fastest climb", with([](Result& r) { r.speed = 8'000'001; }), 422},
        {"speed below the game's least", with([](Result& r) { r.speed = 999; }), 422},
        {"empty name", with([](Result& r) { r.name = ""; }), 422},
        {"25 characters", with([](Result& r) { r.name = std::string(25, 'a'); }), 422},
        {"tab in the name", with([](Result& r) { r.name = "a\tb"; }), 422},
        {"C1 control in the name", with([](Result& r) { r.name = "a\xc2\x85" "b"; }), 422},
        {"invalid UTF-8 name", rawName("a\xc3\x28"), 400},
        {"cut UTF-8 sequence", rawName("ab\xe2\x82"), 400},
        {"no player id", with([](Result& r) { r.id = ""; }), 400},
        {"control character in the ball", with([](Result& r) { r.ball = "cy\x01an"; }), 400},
        {"no field p", "q=1", 400},
        {"p not JSON", "p=" + formEncode("{\"id\":"), 400},
        {"speed as text", "p=" + formEncode(R"({"id":"x", "name":"A", "ranking":19783, "speed":"1", "ball":"", "hash":""})"), 400},
    };
    // These posts share one address, and most share one player id, but testSettings() allows 1000
    // posts a minute, so no case is refused for its rate.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [status, body] = h.post(c.body);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(std::regex_match(body, std::regex("refused: [^\n]+\n"))) << body;
    }
    // Checked after all the refusals and for both days, since a result for a wrong day might
    // otherwise have landed in yesterday's rows.
    EXPECT_EQ(rowsOf(h.get("/ranking.php?o=0").second), json::array());
    EXPECT_EQ(rowsOf(h.get("/ranking.php?o=1").second), json::array());

    // What is accepted: yesterday's ranking, 24 characters of any script, the fastest allowed.
    struct Ok {
        // Each entry has its own player id, so it gets its own row. The speeds 1000 and 8000000
        // are the inclusive limits, one step inside the refused 999 and 8000001. Twenty-four "é"
        // take 48 bytes, which shows that the name limit counts characters and not bytes.
        Result r;
    } accepted[] = {
        {[] { Result r; r.id = "y"; r.ranking = kDay - 1; return r; }()},
        {[] { Result r; r.id = "e"; r.name = ""; for (int i = 0; i < 24; ++i) r.name += "é"; return r; }()},
        {[] { Result r; r.id = "f"; r.speed = 8'000'000; r.name = "😀"; return r; }()},
        {[] { Result r; r.id = "s"; r.speed = 1000; r.name = "a b"; return r; }()},
    };
    for (const auto& a : accepted) EXPECT_EQ(h.post(a.r).first, 200) << a.r.json();
    // "e", "f" and "s" are in today's ranking, "y" alone in yesterday's.
    EXPECT_EQ(rowsOf(h.get("/ranking.php?o=0").second).size(), 3u);
    EXPECT_EQ(rowsOf(h.get("/ranking.php?o=1").second).size(), 1u);
}

TEST(RankdPosts, OneRowPerPlayerKeepsTheBestRun) {
    RankdHarness h;
    Result ann, bob, cid, abe;
    ann.id = "ann", bob.id = "bob", cid.id = "cid", abe.id = "abe";
    bob.name = "Bob", cid.name = "Cid";
    // Best and position describe the stored row, not the run just posted. In the third step ann
    // posts 1500000 but keeps 2000000, and with bob at 3000000 she is second. In the last step
    // 3500000 beats her stored run, so speed, name and position all change.
    struct Step {
        Result r;
        int64_t speed;
        const char* name;
        int64_t best, position;
    } steps[] = {
        {ann, 2'000'000, "Ann", 2'000'000, 1},
        {bob, 3'000'000, "Bob", 3'000'000, 1},
        {ann, 1'500'000, "Ann the slow", 2'000'000, 2},  // worse: the row keeps run and name
        {cid, 2'000'000, "Cid", 2'000'000, 3},           // a tie goes to who got there first
        {abe, 2'000'000, "Abe", 2'000'000, 4},
        {ann, 3'500'000, "Ann again", 3'500'000, 1},
    };
    for (auto& s : steps) {
        s.r.speed = s.speed;
        s.r.name = s.name;
        // Each post gets a later time, so the tie at 2000000 has a definite order: cid posts a
        // second before abe and stays ahead. Without the step the two would share one timestamp.
        h.now += 1000;
        auto [status, body] = h.post(s.r);
        ASSERT_EQ(status, 200) << body;
        const json reply = json::parse(body);
        EXPECT_EQ(reply["best"], s.best) << s.name;
        EXPECT_EQ(reply["position"], s.position) << s.name;
    }
    EXPECT_EQ(rowsOf(h.get("/ranking.php?o=0").second),
              json::parse(R"([{"id":"ann", "name":"Ann again", "speed":3500000},
                              {"id":"bob", "name":"Bob", "speed":3000000},
                              {"id":"cid", "name":"Cid", "speed":2000000},
                              {"id":"abe", "name":"Abe", "speed":2000000}])"));

    // At most --rows rows, the best ones.
    ServiceSettings two = testSettings();
    two.rows = 2;
    // No database is named, so this harness starts on an empty one of its own and the rows above
    // do not count here.
    RankdHarness small(two);
    ann.speed = 2'000'000, bob.speed = 3'000'000, cid.speed = 1'000'000;
    // The slowest run is posted first, so returning the first two rows stored would give cid and
    // bob; the expected bob and ann need sorting by speed before the cut.
    for (const Result* r : {&cid, &bob, &ann}) ASSERT_EQ(small.post(*r).first, 200);
    const json rows = rowsOf(small.get("/ranking.php?o=0").second);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], "bob");
    EXPECT_EQ(rows[1]["id"], "ann");
}

TEST(RankdPosts, PostsPastTheRateAreRefusedPerPlayerAndPerAddress) {
    ServiceSettings s = testSettings();
    s.postsPerMinute = 3;
    RankdHarness h(s);
    auto from = [&](const char* player, const char* address) {
        Result r;
        r.id = player;
        return h.service().completed(r.form(), address).status;
    };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(from("ann", "10.0.0.1"), 200);
    EXPECT_EQ(from("ann", "10.0.0.1"), 429);
    EXPECT_EQ(from("ann", "10.0.0.2"), 429);  // the player's limit, from anywhere
    EXPECT_EQ(from("bob", "10.0.0.1"), 429);  // the address's limit, for anyone
    EXPECT_EQ(from("bob", "10.0.0.2"), 200);
    // Forged posts count too.
    Result forged;
    forged.id = "eve";
    forged.multiplier = 1;
    // Three wrong signatures are answered with 403 and the fourth with 429, so a post counts
    // against the rate even when its hash is refused, and the rate is decided before the hash.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.service().completed(forged.form(), "10.0.0.3").status, 403);
    EXPECT_EQ(h.service().completed(forged.form(), "10.0.0.3").status, 429);

    // The counts live in the database: a second service on the same file agrees.
    std::string error;
    auto other = Store::open(h.file(), error);
    ASSERT_TRUE(other) << error;
    Service twin(*other, s, [&] { return h.now.load(); });
    Result r;
    r.id = "ann";
    EXPECT_EQ(twin.completed(r.form(), "10.0.0.9").status, 429);

    // A minute later the player may post again.
    h.now += 61'000;
    // 61000 ms puts the earlier posts more than a minute back for the player and the address
    // alike.
    EXPECT_EQ(from("ann", "10.0.0.1"), 200);

    // Over HTTP: a flood from one address.
    int refused = 0;
    for (int i = 0; i < 6; ++i) {
        Result f;
        f.id = "flood" + std::to_string(i);
        auto [status, body] = h.post(f);
        if (status == 429) {
            ++refused;
            EXPECT_EQ(body, "refused: too many posts, wait a minute\n");
        }
    }
    EXPECT_EQ(refused, 3);
}

TEST(RankdPosts, BehindATrustedProxyThePlayersOwnAddressCounts) {
    ServiceSettings s = testSettings();
    s.postsPerMinute = 2;
    RankdHarness proxied(s, "", "127.0.0.1"), direct(s);
    int n = 0;
    auto post = [&](RankdHarness& h, const char* forwardedFor) {
        Result r;
        r.id = "p" + std::to_string(++n);  // a new player each time: only the address limit bites
        auto c = h.client();
        auto res = c.Post("/completed.php", {{"X-Forwarded-For", forwardedFor}}, r.form(),
                          "application/x-www-form-urlencoded");
        return res ? res->status : -1;
    };
    struct Step {
        const char* forwardedFor;
        int proxiedStatus, directStatus;
    } steps[] = {
        {"10.0.0.1", 200, 200},
        {"10.0.0.1", 200, 200},
        {"10.0.0.1", 429, 429},
        {"10.0.0.2", 200, 429},                // a player of its own behind the proxy
        {"10.0.0.9, 10.0.0.2", 200, 429},      // what the player claims first is not believed...
        {"10.0.0.2, 10.0.0.1", 429, 429},      // ...the proxy's last entry is
        {"not an address", 200, 429},          // a broken header counts as the proxy itself...
        {"not, an address", 200, 429},
        {"10.0.0.1,", 429, 429},               // ...which has its limit too
    };
    // The same header goes to both servers, each with its own database, so their counts do not
    // mix.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.forwardedFor);
        EXPECT_EQ(post(proxied, st.forwardedFor), st.proxiedStatus);
        EXPECT_EQ(post(direct, st.forwardedFor), st.directStatus);
    }
}

TEST(RankdPosts, ThePreviousMultiplierIsTakenWhileGamesUpdate) {
    ServiceSettings s = testSettings();
    // Results signed with either multiplier are accepted while this is set; 2222 is neither, so
    // its signature fails with 403.
    s.previousMultiplier = 1111;
    RankdHarness h(s);
    struct Case {
        int32_t multiplier;
        int status;
    } cases[] = {{kMultiplier, 200}, {1111, 200}, {2222, 403}};
    for (const Case& c : cases) {
        Result r;
        r.multiplier = c.multiplier;
        // The same player posts the same run again under the second multiplier; repeating a stored
        // best is still answered with 200.
        EXPECT_EQ(h.post(r).first, c.status) << c.multiplier;
    }
}

TEST(RankdDays, TheDayChangesAtMidnightUtcAndYesterdayStaysPostable) {
    RankdHarness h;
    const json first = json::parse(h.get("/ranking.php?o=0").second);
    EXPECT_EQ(first["id"], kDay);
    Result ann;
    ann.id = "ann";
    ASSERT_EQ(h.post(ann).first, 200);

    // The day is the time divided by 86400000, rounded down: 1709337599999 still gives 19783, and
    // one millisecond later it is 19784.
    h.now = (kDay + 1) * kDayMs - 1;  // the day's last millisecond
    EXPECT_EQ(json::parse(h.get("/ranking.php?o=0").second)["id"], kDay);
    h.now = (kDay + 1) * kDayMs;
    const json today = json::parse(h.get("/ranking.php?o=0").second);
    EXPECT_EQ(today["id"], kDay + 1);
    EXPECT_EQ(today["rows"], json::array());
    const json yesterday = json::parse(h.get("/ranking.php?o=1").second);
    EXPECT_EQ(yesterday["id"], kDay);
    // The seed fetched while the day was current must come back unchanged once that day is
    // yesterday, so it is kept and not drawn again.
    EXPECT_EQ(yesterday["seed"], first["seed"]);
    EXPECT_EQ(yesterday["rows"].size(), 1u);

    // Yesterday still takes results; the day before no longer.
    Result late = ann;
    // A faster run by the same player, so it is a real improvement and would be stored wherever
    // the day is open.
    late.speed = 2'000'000;
    EXPECT_EQ(h.post(late).first, 200);
    h.now = (kDay + 2) * kDayMs;
    late.speed = 3'000'000;
    EXPECT_EQ(h.post(late).first, 409);
    // Yesterday is now kDay + 1, which received no results. Ann's rows belong to kDay, which can
    // no longer be fetched.
    EXPECT_EQ(json::parse(h.get("/ranking.php?o=1").second)["rows"].size(), 0u);

    // A new database on the same day gives the same id: ids count days, not rows.
    RankdHarness fresh;
    // The clock is set before the first request, so this database never sees kDay or kDay + 1 and
    // still answers with kDay + 2.
    fresh.now = h.now.load();
    EXPECT_EQ(json::parse(fresh.get("/ranking.php?o=0").second)["id"], kDay + 2);
}

TEST(RankdDays, ConcurrentFirstFetchesAgreeOnTheDaysDraws) {
    RankdHarness h;
    // Sized before the threads start and not resized after, so the references they hold stay
    // valid. Each thread writes its own element, so no lock is needed.
    std::vector<std::string> bodies(8);
    std::vector<std::thread> threads;
    for (auto& b : bodies) threads.emplace_back([&h, &b] { b = h.get("/ranking.php?o=0").second; });
    // Joining comes before reading: it makes the threads' writes visible here and ensures that no
    // body is still being written.
    for (auto& t : threads) t.join();
    // Equal pairs collapse in the set, so a size of 1 means that eight simultaneous first fetches
    // got the same seed and blocks. A failed request leaves an empty body, which throws in parse
    // instead of passing unnoticed.
    std::set<std::pair<int64_t, int64_t>> draws;
    for (const auto& b : bodies) {
        const json d = json::parse(b);
        draws.emplace(d["seed"].get<int64_t>(), d["blocks"].get<int64_t>());
    }
    EXPECT_EQ(draws.size(), 1u);
}

}  // namespace
}  // namespace zk::rankd::test
