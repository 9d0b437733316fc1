#include "rankd/store.h"

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "rankd/random_source.h"

namespace zk::rankd {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS rankings("
    " id INTEGER PRIMARY KEY, seed INTEGER NOT NULL, blocks INTEGER NOT NULL,"
    " cost INTEGER NOT NULL, try INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS results("
    " ranking INTEGER NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, speed INTEGER NOT NULL,"
    " ball TEXT NOT NULL, at_ms INTEGER NOT NULL, PRIMARY KEY(ranking, player)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS results_order ON results(ranking, speed DESC, at_ms, player);"
    "CREATE TABLE IF NOT EXISTS posts(who TEXT NOT NULL, at_ms INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS posts_who ON posts(who, at_ms);"
    "CREATE INDEX IF NOT EXISTS posts_time ON posts(at_ms);";

// Every statement the service runs; preparing them all at open proves the file's tables are ours.
constexpr const char* kInsertRanking =
    "INSERT INTO rankings(id, seed, blocks, cost, try) VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(id) DO NOTHING";
constexpr const char* kSelectRanking = "SELECT id, seed, blocks, cost, try FROM rankings WHERE id = ?1";
constexpr const char* kTopRows =
    "SELECT player, name, speed FROM results WHERE ranking = ?1 ORDER BY speed DESC, at_ms, player LIMIT ?2";
constexpr const char* kForgetPosts = "DELETE FROM posts WHERE at_ms <= ?1";
constexpr const char* kCountPosts = "SELECT count(*) FROM posts WHERE who = ?1 AND at_ms > ?2";
constexpr const char* kCountPost = "INSERT INTO posts(who, at_ms) VALUES(?1, ?2)";
// A worse run leaves the row as it is, name and ball included: the row is the best run.
constexpr const char* kKeepBest =
    "INSERT INTO results(ranking, player, name, speed, ball, at_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(ranking, player) DO UPDATE SET name = excluded.name, speed = excluded.speed, "
    "ball = excluded.ball, at_ms = excluded.at_ms WHERE excluded.speed > results.speed";
constexpr const char* kSelectRow = "SELECT speed, at_ms FROM results WHERE ranking = ?1 AND player = ?2";
constexpr const char* kCountAhead =
    "SELECT count(*) FROM results WHERE ranking = ?1 AND (speed > ?2 OR (speed = ?2 AND "
    "(at_ms < ?3 OR (at_ms = ?3 AND player < ?4))))";

constexpr const char* kAllStatements[] = {kInsertRanking, kSelectRanking, kTopRows, kForgetPosts, kCountPosts,
                                          kCountPost,     kKeepBest,      kSelectRow, kCountAhead};

constexpr int64_t kRateWindowMs = 60'000;
// Another process or thread holds the write lock only for a statement or two.
constexpr int kBusyMs = 5000;

// False for a non-empty file that does not start with SQLite's magic string: refuse it before
// SQLite writes anything beside it.
bool looksLikeSqlite(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;  // missing (created) or unreadable: SQLite says what is wrong
    char head[16] = {};
    in.read(head, sizeof head);
    const std::streamsize n = in.gcount();
    return n == 0 || (n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0);
}

}  // namespace

// One SQLite file in write-ahead-log mode, shared by every request thread (one connection each,
// from a pool) and by any other process on the same file.
class SqliteStore final : public Store {
public:
    static std::unique_ptr<SqliteStore> open(const std::string& file, std::string& error);

    RankingInfo ensureRanking(int64_t id, const DaySettings& day) override;
    std::optional<RankingInfo> findRanking(int64_t id) override;
    std::vector<Row> topRows(int64_t id, int limit) override;
    bool admitPost(const std::vector<std::string>& keys, int64_t nowMs, int limit) override;
    Standing keepBest(int64_t ranking, const std::string& player, const std::string& name, int64_t speed,
                      const std::string& ball, int64_t nowMs) override;

private:
    struct Conn;
    class Lease;
    explicit SqliteStore(std::string file);
    std::unique_ptr<Conn> connect(std::string& error);
    Lease lease();
    void giveBack(std::unique_ptr<Conn> c);

    std::string file_;
    std::mutex mu_;
    std::vector<std::unique_ptr<Conn>> idle_;
};

struct SqliteStore::Conn {
    sqlite3* db = nullptr;
    std::map<const char*, sqlite3_stmt*> statements;

    ~Conn() {
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        if (db) sqlite3_close_v2(db);
    }

    [[noreturn]] void fail(const char* what) const {
        throw StoreError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
    }

    // The cached statement for one of the constants above, reset and unbound.
    sqlite3_stmt* statement(const char* sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            fail("prepare");
        statements.emplace(sql, st);
        return st;
    }

    void exec(const char* sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            std::string m = msg ? msg : sqlite3_errmsg(db);
            sqlite3_free(msg);
            throw StoreError(m);
        }
    }

    // Runs a statement to its end; the value of the first column of its first row, if any.
    std::optional<int64_t> step(sqlite3_stmt* st) {
        std::optional<int64_t> first;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!first) first = sqlite3_column_int64(st, 0);
        if (rc != SQLITE_DONE) fail("step");
        return first;
    }
};

namespace {

void bind(sqlite3_stmt* st, int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
void bind(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* st, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
}

}  // namespace

// A connection taken from the pool for one request; it goes back when the lease ends.
class SqliteStore::Lease {
public:
    Lease(SqliteStore& s, std::unique_ptr<Conn> c) : store_(s), conn_(std::move(c)) {}
    Lease(Lease&&) = default;
    ~Lease() {
        if (!conn_) return;
        // A transaction cut short by an error must not hold the lock while the connection idles.
        // Nor may a statement left mid-way keep its read snapshot.
        for (auto& [sql, st] : conn_->statements) sqlite3_reset(st);
        if (!sqlite3_get_autocommit(conn_->db)) sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        store_.giveBack(std::move(conn_));
    }
    Conn* operator->() { return conn_.get(); }

private:
    SqliteStore& store_;
    std::unique_ptr<Conn> conn_;
};

std::unique_ptr<SqliteStore::Conn> SqliteStore::connect(std::string& error) {
    auto c = std::make_unique<Conn>();
    int rc = sqlite3_open_v2(file_.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        error = c->db ? sqlite3_errmsg(c->db) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_timeout(c->db, kBusyMs);
    try {
        // An accepted result is answered as stored: it must survive a power cut too.
        c->exec("PRAGMA synchronous=FULL");
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
    return c;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& file, std::string& error) {
    if (!looksLikeSqlite(file)) {
        error = "not an SQLite database";
        return nullptr;
    }
    std::unique_ptr<SqliteStore> s(new SqliteStore(file));
    std::unique_ptr<Conn> c = s->connect(error);
    if (!c) return nullptr;
    try {
        // Opening reads nothing; the first query does, and a damaged file fails here.
        std::string check;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c->db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) c->fail("read");
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) check = columnText(st, 0);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) c->fail("read");
        if (check != "ok") throw StoreError("integrity check: " + check);

        if (sqlite3_prepare_v2(c->db, "PRAGMA journal_mode=WAL", -1, &st, nullptr) != SQLITE_OK) c->fail("WAL");
        rc = sqlite3_step(st);
        const std::string mode = rc == SQLITE_ROW ? columnText(st, 0) : "";
        sqlite3_finalize(st);
        if (mode != "wal") throw StoreError("cannot switch to write-ahead logging (journal mode: " + mode + ")");

        c->exec(kSchema);
        for (const char* sql : kAllStatements) {
            sqlite3_stmt* probe = nullptr;
            if (sqlite3_prepare_v2(c->db, sql, -1, &probe, nullptr) != SQLITE_OK)
                throw StoreError(std::string("tables of another kind: ") + sqlite3_errmsg(c->db));
            sqlite3_finalize(probe);
        }
    } catch (const StoreError& e) {
        error = e.what();
        return nullptr;
    }
    s->giveBack(std::move(c));
    return s;
}

SqliteStore::SqliteStore(std::string file) : file_(std::move(file)) {}

std::unique_ptr<Store> openSqliteStore(const std::string& file, std::string& error) {
    return SqliteStore::open(file, error);
}

SqliteStore::Lease SqliteStore::lease() {
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    std::string error;
    auto c = connect(error);
    if (!c) throw StoreError("connect: " + error);
    return Lease(*this, std::move(c));
}

void SqliteStore::giveBack(std::unique_ptr<Conn> c) {
    std::lock_guard lock(mu_);
    idle_.push_back(std::move(c));
}

std::optional<RankingInfo> SqliteStore::findRanking(int64_t id) {
    Lease c = lease();
    sqlite3_stmt* st = c->statement(kSelectRanking);
    bind(st, 1, id);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) c->fail("read ranking");
    RankingInfo r;
    r.id = sqlite3_column_int64(st, 0);
    r.seed = sqlite3_column_int64(st, 1);
    r.blocks = sqlite3_column_int(st, 2);
    r.cost = sqlite3_column_int(st, 3);
    r.tryPrice = sqlite3_column_int(st, 4);
    sqlite3_reset(st);
    return r;
}

RankingInfo SqliteStore::ensureRanking(int64_t id, const DaySettings& day) {
    if (auto r = findRanking(id)) return *r;
    {
        Lease c = lease();
        sqlite3_stmt* st = c->statement(kInsertRanking);
        bind(st, 1, id);
        bind(st, 2, randomBetween(0, 2147483647));
        bind(st, 3, randomBetween(day.blocksMin, day.blocksMax));
        bind(st, 4, day.cost);
        bind(st, 5, day.tryPrice);
        c->step(st);
    }
    // Whoever inserted first, this reads the row that stands.
    if (auto r = findRanking(id)) return *r;
    throw StoreError("ranking row missing after insert");
}

std::vector<Row> SqliteStore::topRows(int64_t id, int limit) {
    Lease c = lease();
    sqlite3_stmt* st = c->statement(kTopRows);
    bind(st, 1, id);
    bind(st, 2, limit);
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows.push_back(Row{columnText(st, 0), columnText(st, 1), sqlite3_column_int64(st, 2)});
    if (rc != SQLITE_DONE) c->fail("read rows");
    return rows;
}

bool SqliteStore::admitPost(const std::vector<std::string>& keys, int64_t nowMs, int limit) {
    Lease c = lease();
    // IMMEDIATE takes the write lock first, so two processes cannot both count the last free post.
    c->exec("BEGIN IMMEDIATE");
    sqlite3_stmt* st = c->statement(kForgetPosts);
    bind(st, 1, nowMs - kRateWindowMs);
    c->step(st);
    bool admitted = true;
    for (const std::string& k : keys) {
        st = c->statement(kCountPosts);
        bind(st, 1, k);
        bind(st, 2, nowMs - kRateWindowMs);
        if (c->step(st).value_or(0) >= limit) admitted = false;
    }
    if (admitted) {
        for (const std::string& k : keys) {
            st = c->statement(kCountPost);
            bind(st, 1, k);
            bind(st, 2, nowMs);
            c->step(st);
        }
    }
    c->exec("COMMIT");
    return admitted;
}

Standing SqliteStore::keepBest(int64_t ranking, const std::string& player, const std::string& name, int64_t speed,
                         const std::string& ball, int64_t nowMs) {
    Lease c = lease();
    c->exec("BEGIN IMMEDIATE");
    sqlite3_stmt* st = c->statement(kKeepBest);
    bind(st, 1, ranking);
    bind(st, 2, player);
    bind(st, 3, name);
    bind(st, 4, speed);
    bind(st, 5, ball);
    bind(st, 6, nowMs);
    c->step(st);

    st = c->statement(kSelectRow);
    bind(st, 1, ranking);
    bind(st, 2, player);
    if (sqlite3_step(st) != SQLITE_ROW) c->fail("read row");
    Standing out;
    out.best = sqlite3_column_int64(st, 0);
    const int64_t at = sqlite3_column_int64(st, 1);
    sqlite3_reset(st);

    st = c->statement(kCountAhead);
    bind(st, 1, ranking);
    bind(st, 2, out.best);
    bind(st, 3, at);
    bind(st, 4, player);
    out.position = c->step(st).value_or(0) + 1;
    c->exec("COMMIT");
    return out;
}

}  // namespace zk::rankd
