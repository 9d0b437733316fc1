// Both storage backends against one suite: the day's row created once however many stores race
// for it, the best run kept per player, and post counts shared by every store on the database.
// Two stores on one database stand for two service processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "pg_cluster.h"
#include "rankd_fixture.h"

namespace zk::rankd::test {
namespace {

enum class Backend { Sqlite, Postgres };
void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

class StoreSuite : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            db = (dir.path / "rank.sqlite").string();
        } else {
            PgCluster* pg = PgCluster::shared();
            if (!pg) GTEST_SKIP() << PgCluster::skipReason();
            db = pg->createDatabase();
        }
        a = openStore();
        b = openStore();
    }
    std::unique_ptr<Store> openStore() {
        std::string error;
        auto s = Store::open(db, error);
        if (!s) ADD_FAILURE() << "open " << db << ": " << error;
        return s;
    }
    Store& storeOf(int i) { return i % 2 ? *b : *a; }

    TempDir dir;
    std::string db;
    std::unique_ptr<Store> a, b;
};

const DaySettings kDaySettings{50, 25, 18, 30};

TEST_P(StoreSuite, TheDaysRowIsCreatedOnceHoweverManyStoresRace) {
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->findRanking(kDay));
    std::vector<RankingInfo> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = storeOf(i).ensureRanking(kDay, kDaySettings); });
    for (auto& t : threads) t.join();
    for (const RankingInfo& r : got) {
        EXPECT_EQ(r.id, kDay);
        EXPECT_EQ(r.seed, got[0].seed);
        EXPECT_EQ(r.blocks, got[0].blocks);
        EXPECT_EQ(r.cost, 50);
        EXPECT_EQ(r.tryPrice, 25);
    }
    EXPECT_GE(got[0].blocks, 18);
    EXPECT_LE(got[0].blocks, 30);
    const auto found = b->findRanking(kDay);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seed, got[0].seed);
    EXPECT_FALSE(b->findRanking(kDay - 1));
}

TEST_P(StoreSuite, EachPlayerKeepsTheBestRunInOrderedRows) {
    ASSERT_TRUE(a && b);
    struct Step {
        const char* player;
        const char* name;
        int64_t speed, atMs;
        int64_t best, position;
    } steps[] = {
        {"ann", "Ann", 2'000'000, 1, 2'000'000, 1},
        {"bob", "Bob", 3'000'000, 2, 3'000'000, 1},
        {"ann", "Ann the slow", 1'500'000, 3, 2'000'000, 2},  // worse: the row keeps run and name
        {"cid", "Cid", 2'000'000, 4, 2'000'000, 3},           // a tie goes to who got there first
        {"abe", "Abe", 2'000'000, 4, 2'000'000, 3},           // same time too: by player id, bytewise
        {"Zed", "Zed", 2'000'000, 4, 2'000'000, 3},           // upper case sorts first bytewise
        {"ann", "Ann again", 3'500'000, 5, 3'500'000, 1},
    };
    int i = 0;
    for (const Step& s : steps) {
        const Standing st = storeOf(i++).keepBest(kDay, s.player, s.name, s.speed, "cyan", s.atMs);
        EXPECT_EQ(st.best, s.best) << s.name;
        EXPECT_EQ(st.position, s.position) << s.name;
    }
    const std::vector<Row> want = {{"ann", "Ann again", 3'500'000}, {"bob", "Bob", 3'000'000},
                                   {"Zed", "Zed", 2'000'000},       {"abe", "Abe", 2'000'000},
                                   {"cid", "Cid", 2'000'000}};
    EXPECT_EQ(a->topRows(kDay, 50), want);
    EXPECT_EQ(b->topRows(kDay, 2), std::vector<Row>(want.begin(), want.begin() + 2));
    EXPECT_TRUE(a->topRows(kDay - 1, 50).empty());

    // Racing posts of one player through both stores: the fastest stands, whatever the order.
    std::vector<int64_t> speeds(64);
    for (size_t k = 0; k < speeds.size(); ++k) speeds[k] = 1'000'000 + static_cast<int64_t>((k * 7919) % 64) * 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int k = t; k < 64; k += 8) storeOf(t).keepBest(kDay + 1, "racer", "R", speeds[k], "", 10 + k);
        });
    for (auto& t : threads) t.join();
    const std::vector<Row> raced = b->topRows(kDay + 1, 50);
    ASSERT_EQ(raced.size(), 1u);
    EXPECT_EQ(raced[0].speed, *std::max_element(speeds.begin(), speeds.end()));
}

TEST_P(StoreSuite, PostCountsAreSharedByEveryStoreAndForgottenAfterAMinute) {
    ASSERT_TRUE(a && b);
    const int64_t t0 = kMorning;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(storeOf(i).admitPost({"addr 1", "player ann"}, t0 + i, 3)) << i;
    EXPECT_FALSE(b->admitPost({"addr 2", "player ann"}, t0 + 10, 3));  // the player's limit
    EXPECT_FALSE(a->admitPost({"addr 1"}, t0 + 10, 3));                // the address's limit
    EXPECT_TRUE(b->admitPost({"addr 2", "player bob"}, t0 + 10, 3));   // a refusal counted nothing
    EXPECT_TRUE(a->admitPost({"addr 1", "player ann"}, t0 + 60'003, 3));

    // Racing posts of one key through both stores, all let go at once, round after round:
    // exactly the limit gets in each time.
    constexpr int kThreads = 16, kRounds = 6, kLimit = 5;
    std::vector<int> admitted(kRounds);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                start.arrive_and_wait();
                const std::string key = "player flood " + std::to_string(round);
                if (storeOf(t).admitPost({key, "addr " + std::to_string(t)}, t0 + 100'000 + round, kLimit))
                    __atomic_fetch_add(&admitted[round], 1, __ATOMIC_RELAXED);
            }
        });
    for (auto& t : threads) t.join();
    // The first round also opens every connection; the others race on warm ones.
    for (int round = 0; round < kRounds; ++round) EXPECT_EQ(admitted[round], kLimit) << "round " << round;
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreSuite, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

TEST(RankdStoreOpen, APasswordInTheUriNeverShowsInLogs) {
    struct Case {
        const char *db, *logged;
    } cases[] = {
        {"/var/lib/zellik/rank.sqlite", "/var/lib/zellik/rank.sqlite"},
        {"postgresql://rankd:s3cret@db.example:5432/zellik", "postgresql://rankd:***@db.example:5432/zellik"},
        {"postgres://rankd:p@ss@db/zellik?sslmode=require", "postgres://rankd:***@db/zellik?sslmode=require"},
        {"postgresql://rankd@db/zellik?password=s3cret&sslmode=require",
         "postgresql://rankd@db/zellik?password=***&sslmode=require"},
        {"postgresql:///zellik?host=/run/postgresql", "postgresql:///zellik?host=/run/postgresql"},
    };
    for (const auto& c : cases) EXPECT_EQ(redactedDb(c.db), c.logged);

    // Nothing listens there: the error names the problem, not the password.
    std::string error;
    const int port = [] {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }();
    EXPECT_FALSE(Store::open("postgresql://rankd:s3cret@127.0.0.1:" + std::to_string(port) + "/zellik", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

TEST(RankdStorePostgres, ARestartOfTheDatabaseServerFailsNoRequest) {
    PgCluster* pg = PgCluster::shared();
    if (!pg) GTEST_SKIP() << PgCluster::skipReason();
    std::string error;
    auto store = Store::open(pg->createDatabase(), error);
    ASSERT_TRUE(store) << error;
    // Two pooled connections, both to die with the server.
    std::thread other([&] { store->keepBest(kDay, "ann", "Ann", 2'000'000, "", 1); });
    const RankingInfo before = store->ensureRanking(kDay, kDaySettings);
    other.join();
    ASSERT_TRUE(pg->restart());
    const auto after = store->findRanking(kDay);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->seed, before.seed);
    EXPECT_EQ(store->keepBest(kDay, "ann", "Ann", 3'000'000, "", 2).best, 3'000'000);
}

TEST(RankdStoreOpen, APostgresDatabaseWithTablesOfAnotherKindIsRefused) {
    PgCluster* pg = PgCluster::shared();
    if (!pg) GTEST_SKIP() << PgCluster::skipReason();
    const std::string db = pg->createDatabase();
    {
        pqxx::connection c(db);
        pqxx::work tx(c);
        tx.exec("CREATE TABLE results(ranking TEXT, who TEXT)");
        tx.exec("INSERT INTO results VALUES('keep', 'me')");
        tx.commit();
    }
    std::string error;
    EXPECT_FALSE(Store::open(db, error));
    EXPECT_FALSE(error.empty());
    pqxx::connection c(db);
    pqxx::nontransaction tx(c);
    EXPECT_EQ(tx.exec("SELECT who FROM results")[0][0].as<std::string>(), "me");
}

}  // namespace
}  // namespace zk::rankd::test
