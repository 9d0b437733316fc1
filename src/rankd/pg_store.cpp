// The service's storage on PostgreSQL, for any number of service processes on one database.
// Every statement is prepared once per connection and takes its values as parameters.
#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "rankd/random_source.h"
#include "rankd/store.h"

namespace zk::rankd {
namespace {

// Processes that start together must not race each other's CREATE TABLE: the first one creates,
// the others wait for it on this lock and find the tables there.
constexpr const char* kSchema =
    "SELECT pg_advisory_xact_lock(74061);"
    "CREATE TABLE IF NOT EXISTS rankings("
    " id BIGINT PRIMARY KEY, seed BIGINT NOT NULL, blocks INTEGER NOT NULL,"
    " cost INTEGER NOT NULL, try INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS results("
    " ranking BIGINT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, speed BIGINT NOT NULL,"
    " ball TEXT NOT NULL, at_ms BIGINT NOT NULL, PRIMARY KEY(ranking, player));"
    "CREATE INDEX IF NOT EXISTS results_order ON results(ranking, speed DESC, at_ms, player COLLATE \"C\");"
    "CREATE TABLE IF NOT EXISTS posts(who TEXT NOT NULL, at_ms BIGINT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS posts_who ON posts(who, at_ms);"
    "CREATE INDEX IF NOT EXISTS posts_time ON posts(at_ms);";

// Player ids compare byte by byte, as in the SQLite file, whatever the database's locale.
const struct {
    const char* name;
    const char* sql;
} kStatements[] = {
    {"insert_ranking",
     "INSERT INTO rankings(id, seed, blocks, cost, try) VALUES($1, $2, $3, $4, $5) ON CONFLICT(id) DO NOTHING"},
    {"select_ranking", "SELECT id, seed, blocks, cost, try FROM rankings WHERE id = $1"},
    {"top_rows",
     "SELECT player, name, speed FROM results WHERE ranking = $1 "
     "ORDER BY speed DESC, at_ms, player COLLATE \"C\" LIMIT $2"},
    {"forget_posts", "DELETE FROM posts WHERE at_ms <= $1"},
    // Posts of one key are counted and added one transaction at a time, across processes.
    {"lock_key", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"},
    {"count_posts", "SELECT count(*) FROM posts WHERE who = $1 AND at_ms > $2"},
    {"count_post", "INSERT INTO posts(who, at_ms) VALUES($1, $2)"},
    // A worse run leaves the row as it is, name and ball included: the row is the best run.
    {"keep_best",
     "INSERT INTO results(ranking, player, name, speed, ball, at_ms) VALUES($1, $2, $3, $4, $5, $6) "
     "ON CONFLICT(ranking, player) DO UPDATE SET name = excluded.name, speed = excluded.speed, "
     "ball = excluded.ball, at_ms = excluded.at_ms WHERE excluded.speed > results.speed"},
    {"select_row", "SELECT speed, at_ms FROM results WHERE ranking = $1 AND player = $2"},
    {"count_ahead",
     "SELECT count(*) FROM results WHERE ranking = $1 AND (speed > $2 OR (speed = $2 AND "
     "(at_ms < $3 OR (at_ms = $3 AND player COLLATE \"C\" < $4))))"},
};

// libpq waits for a connection without end unless told: a database that went away would hold
// every request thread. The URI's own connect_timeout wins.
std::string withConnectTimeout(std::string uri) {
    if (uri.find("connect_timeout=") != std::string::npos) return uri;
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "connect_timeout=5";
}

constexpr int64_t kRateWindowMs = 60'000;
// Old post counts are swept by one process at a time, at most this often.
constexpr int64_t kForgetEveryMs = 5'000;

class PostgresStore final : public Store {
public:
    explicit PostgresStore(std::string uri) : uri_(withConnectTimeout(std::move(uri))) {}

    // Connects once, creates the tables when missing and proves every statement prepares.
    bool start(std::string& error) {
        try {
            auto c = connect();
            giveBack(std::move(c));
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }

    RankingInfo ensureRanking(int64_t id, const DaySettings& day) override {
        return again([&] { return doEnsureRanking(id, day); });
    }
    std::optional<RankingInfo> findRanking(int64_t id) override {
        return again([&] { return doFindRanking(id); });
    }
    std::vector<Row> topRows(int64_t id, int limit) override {
        return again([&] { return doTopRows(id, limit); });
    }
    bool admitPost(const std::vector<std::string>& keys, int64_t nowMs, int limit) override {
        return again([&] { return doAdmitPost(keys, nowMs, limit); });
    }
    Standing keepBest(int64_t ranking, const std::string& player, const std::string& name, int64_t speed,
                      const std::string& ball, int64_t nowMs) override {
        return again([&] { return doKeepBest(ranking, player, name, speed, ball, nowMs); });
    }

private:
    // After the database server restarted, every pooled connection is dead: the request that
    // finds out drops them all and tries once more on a new one, so no player sees the restart.
    // Every operation may run twice: the upsert keeps the best either way, and a post counted
    // twice only brings its sender's limit one post nearer.
    template <class F>
    auto again(F&& f) -> decltype(f()) {
        try {
            return f();
        } catch (const pqxx::broken_connection&) {
            std::lock_guard lock(mu_);
            idle_.clear();
        }
        return f();
    }

    RankingInfo doEnsureRanking(int64_t id, const DaySettings& day) {
        if (auto r = doFindRanking(id)) return *r;
        {
            Lease c = lease();
            pqxx::nontransaction tx(*c);
            tx.exec_prepared("insert_ranking", id, randomBetween(0, 2147483647),
                             randomBetween(day.blocksMin, day.blocksMax), day.cost, day.tryPrice);
        }
        // Whoever inserted first, this reads the row that stands.
        if (auto r = doFindRanking(id)) return *r;
        throw StoreError("ranking row missing after insert");
    }

    std::optional<RankingInfo> doFindRanking(int64_t id) {
        Lease c = lease();
        pqxx::nontransaction tx(*c);
        const pqxx::result r = tx.exec_prepared("select_ranking", id);
        if (r.empty()) return std::nullopt;
        return RankingInfo{r[0][0].as<int64_t>(), r[0][1].as<int64_t>(), r[0][2].as<int>(), r[0][3].as<int>(),
                           r[0][4].as<int>()};
    }

    std::vector<Row> doTopRows(int64_t id, int limit) {
        Lease c = lease();
        pqxx::nontransaction tx(*c);
        std::vector<Row> rows;
        for (const auto& row : tx.exec_prepared("top_rows", id, limit))
            rows.push_back(Row{row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<int64_t>()});
        return rows;
    }

    bool doAdmitPost(const std::vector<std::string>& keys, int64_t nowMs, int limit) {
        Lease c = lease();
        forgetOldPosts(*c, nowMs);
        // Locked in one order everywhere, so two posts sharing keys never wait on each other in a circle.
        std::vector<std::string> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        pqxx::work tx(*c);
        for (const std::string& k : sorted) tx.exec_prepared("lock_key", k);
        bool admitted = true;
        for (const std::string& k : sorted)
            if (tx.exec_prepared1("count_posts", k, nowMs - kRateWindowMs)[0].as<int64_t>() >= limit) admitted = false;
        if (admitted)
            for (const std::string& k : keys) tx.exec_prepared("count_post", k, nowMs);
        tx.commit();
        return admitted;
    }

    Standing doKeepBest(int64_t ranking, const std::string& player, const std::string& name, int64_t speed,
                        const std::string& ball, int64_t nowMs) {
        Lease c = lease();
        pqxx::work tx(*c);
        tx.exec_prepared("keep_best", ranking, player, name, speed, ball, nowMs);
        const pqxx::row row = tx.exec_prepared1("select_row", ranking, player);
        Standing out;
        out.best = row[0].as<int64_t>();
        const int64_t at = row[1].as<int64_t>();
        out.position = tx.exec_prepared1("count_ahead", ranking, out.best, at, player)[0].as<int64_t>() + 1;
        tx.commit();
        return out;
    }

    // A connection taken from the pool for one request; it goes back when the lease ends, unless
    // it broke (the server restarted): the next request connects afresh.
    class Lease {
    public:
        Lease(PostgresStore& s, std::unique_ptr<pqxx::connection> c) : store_(s), conn_(std::move(c)) {}
        ~Lease() {
            if (conn_ && conn_->is_open()) store_.giveBack(std::move(conn_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        pqxx::connection& operator*() { return *conn_; }

    private:
        PostgresStore& store_;
        std::unique_ptr<pqxx::connection> conn_;
    };

    std::unique_ptr<pqxx::connection> connect() {
        auto c = std::make_unique<pqxx::connection>(uri_);
        {
            pqxx::work tx(*c);
            tx.exec("SET client_encoding = 'UTF8'");
            // A request waits for the database a bounded time, like the game waits for us.
            tx.exec("SET statement_timeout = '10s'");
            tx.exec("SET lock_timeout = '5s'");
            tx.exec(kSchema);
            tx.commit();
        }
        for (const auto& s : kStatements) c->prepare(s.name, s.sql);
        // Preparing is lazy in this library: make the server check every statement now, so a
        // database with tables of another kind is refused at start.
        for (const auto& s : kStatements) c->prepare_now(s.name);
        return c;
    }

    Lease lease() {
        {
            std::lock_guard lock(mu_);
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(c));
            }
        }
        try {
            return Lease(*this, connect());
        } catch (const std::exception& e) {
            throw StoreError(std::string("connect: ") + e.what());
        }
    }

    void giveBack(std::unique_ptr<pqxx::connection> c) {
        std::lock_guard lock(mu_);
        idle_.push_back(std::move(c));
    }

    void forgetOldPosts(pqxx::connection& c, int64_t nowMs) {
        int64_t last = lastForget_.load();
        if (nowMs - last < kForgetEveryMs && nowMs >= last) return;
        if (!lastForget_.compare_exchange_strong(last, nowMs)) return;  // another thread sweeps
        pqxx::nontransaction tx(c);
        tx.exec_prepared("forget_posts", nowMs - kRateWindowMs);
    }

    std::string uri_;
    std::mutex mu_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::atomic<int64_t> lastForget_{INT64_MIN / 2};
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri, std::string& error) {
    auto s = std::make_unique<PostgresStore>(uri);
    if (!s->start(error)) return nullptr;
    return s;
}

}  // namespace zk::rankd
