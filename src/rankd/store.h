#pragma once
// The ranking service's database: one SQLite file in write-ahead-log mode, shared by every
// request thread (one connection each, from a pool) and by any other process on the same file.
// All state lives here, so the service keeps nothing between requests.
//
// Failures of the database while serving throw StoreError; the HTTP layer turns them into 500.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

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

class Store {
public:
    // Opens or creates `file`; null with `error` set when it cannot be used.
    static std::unique_ptr<Store> open(const std::string& file, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The ranking `id`, created first with a fresh seed and block count when absent. Concurrent
    // first calls, from any process, all get the one row that was inserted.
    RankingInfo ensureRanking(int64_t id, const DaySettings& day);
    std::optional<RankingInfo> findRanking(int64_t id);

    // The best `limit` rows of a ranking: fastest first, then whoever got there first, then by id.
    std::vector<Row> topRows(int64_t id, int limit);

    // Counts one post against every key, unless a key already had `limit` counted posts in the
    // 60 seconds before `nowMs`; then nothing is counted and the post is refused (false).
    bool admitPost(const std::vector<std::string>& keys, int64_t nowMs, int limit);

    // Keeps the player's best result of a ranking: inserts the row, or replaces it when `speed` is
    // faster than the stored one. One statement, so concurrent posts cannot lose the best.
    Standing keepBest(int64_t ranking, const std::string& player, const std::string& name, int64_t speed,
                      const std::string& ball, int64_t nowMs);

private:
    struct Conn;
    class Lease;
    explicit Store(std::string file);
    std::unique_ptr<Conn> connect(std::string& error);
    Lease lease();
    void giveBack(std::unique_ptr<Conn> c);

    std::string file_;
    std::mutex mu_;
    std::vector<std::unique_ptr<Conn>> idle_;
};

}  // namespace zk::rankd
