#pragma once
// The ranking service's database. All state lives here, so the service keeps nothing between
// requests and several processes may serve one database.
//
// Failures of the database while serving throw StoreError; the HTTP layer turns them into 500.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk::rankd {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a day's ranking is created with; `blocks` is drawn in [blocksMin, blocksMax].
struct DaySettings {
    int cost = 0;
    int tryPrice = 0;
    int blocksMin = 1;
    int blocksMax = 1;
};

// One day's ranking as it was created; never changes afterwards.
struct RankingInfo {
    int64_t id = 0;
    int64_t seed = 0;
    int blocks = 0;
    int cost = 0;
    int tryPrice = 0;
};

struct Row {
    std::string player;
    std::string name;
    int64_t speed = 0;
    bool operator==(const Row&) const = default;
};

// A player's row after a result was kept: its best speed and its position (1 = first).
struct Standing {
    int64_t best = 0;
    int64_t position = 0;
};

// The service's storage. Two kinds stand behind it: an SQLite file (the embedded default, one
// machine) and a PostgreSQL database that any number of service processes share. Every method is
// safe to call from many threads at once, and from many processes on the same database.
class Store {
public:
    // Opens `db`: a postgresql:// (or postgres://) URI, or else the name of an SQLite file, which
    // is created when missing. Null with `error` set when it cannot be used.
    static std::unique_ptr<Store> open(const std::string& db, std::string& error);
    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The ranking `id`, created first with a fresh seed and block count when absent. Concurrent
    // first calls, from any process, all get the one row that was inserted.
    virtual RankingInfo ensureRanking(int64_t id, const DaySettings& day) = 0;
    virtual std::optional<RankingInfo> findRanking(int64_t id) = 0;

    // The best `limit` rows of a ranking: fastest first, then whoever got there first, then by id.
    virtual std::vector<Row> topRows(int64_t id, int limit) = 0;

    // Counts one post against every key, unless a key already had `limit` counted posts in the
    // 60 seconds before `nowMs`; then nothing is counted and the post is refused (false).
    virtual bool admitPost(const std::vector<std::string>& keys, int64_t nowMs, int limit) = 0;

    // Keeps the player's best result of a ranking: inserts the row, or replaces it when `speed` is
    // faster than the stored one. One statement, so concurrent posts cannot lose the best.
    virtual Standing keepBest(int64_t ranking, const std::string& player, const std::string& name, int64_t speed,
                              const std::string& ball, int64_t nowMs) = 0;

protected:
    Store() = default;
};

// True when `db` names a PostgreSQL database rather than an SQLite file.
bool isPostgresUri(const std::string& db);

// `db` as it may be logged: a URI's password (in its user part or a password= parameter) is
// replaced by "***".
std::string redactedDb(const std::string& db);

std::unique_ptr<Store> openSqliteStore(const std::string& file, std::string& error);
std::unique_ptr<Store> openPostgresStore(const std::string& uri, std::string& error);

}  // namespace zk::rankd
