#pragma once
// The player's preferences store: 32-bit integers and strings under string keys, kept in an
// SQLite file (`prefs.sqlite` in the data folder). Every write is on disk when the call returns,
// so a killed process loses nothing. A file that is not a readable store is moved aside and a
// fresh store is used; a folder that cannot be used at all gives an in-memory store for the run.
// Only a regular file is ever opened (a symbolic link is followed when it leads to one): a FIFO,
// socket or device in the store's place is moved aside like a damaged file, and a folder or a link
// to anything else is left alone while the run keeps its preferences in memory. A store that can
// be read but not written (a read-only folder or file) is copied into memory: the game plays with
// the stored progress and changes last for the run only. Rows this store did not write (another
// type, an integer past 32 bits) read as the default and stay as they are until the game writes
// that key; each is logged once when the store opens.
// Nothing here throws, blocks or crashes on bad files; failures are logged.
//
// Main thread only (the game's logic all runs there); the store keeps prepared statements that
// one caller at a time may use.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zk {

class Prefs {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    enum class Type { Int, String };
    struct Entry {
        std::string key;
        Type type = Type::Int;
        int32_t intValue = 0;     // when type == Int
        std::string stringValue;  // when type == String
        bool operator==(const Entry&) const = default;
    };

    // How far each write is pushed before the call returns. Both survive a killed process (the
    // write-ahead log is in the operating system's hands); Full also survives a power cut, at the
    // cost of one fsync per write.
    enum class Sync { Normal, Full };
    // Normal: writes happen on the main thread at game transitions, and an fsync per write costs
    // several times the write itself (bench_prefs_write), milliseconds on phone flash. With the
    // write-ahead log a power cut can drop the last writes but never damages the file.
    static constexpr Sync kDefaultSync = Sync::Normal;

    // Opens or creates `folder`/prefs.sqlite (the folder too). An empty folder gives an
    // in-memory store.
    explicit Prefs(std::string_view folder, Sync sync = kDefaultSync);
    static std::unique_ptr<Prefs> open(std::string_view folder, Sync sync = kDefaultSync);
    // A store that lives only as long as the object.
    static std::unique_ptr<Prefs> inMemory();
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    bool hasKey(std::string_view key);
    // The stored integer, or `def` when the key is missing or holds a string.
    int32_t getInt(std::string_view key, int32_t def = 0);
    void setInt(std::string_view key, int32_t value);
    // The stored string, or `def` when the key is missing or holds an integer.
    std::string getString(std::string_view key, std::string_view def = "");
    void setString(std::string_view key, std::string_view value);
    // Adds `delta` to the integer under `key` in one statement, saturating at the int32 ends; a
    // missing key, or one holding a string, counts as 0. Being one statement, two copies of the
    // game adding to one file never lose each other's amounts. Returns the stored value (what
    // getInt reads when the write failed).
    int32_t addInt(std::string_view key, int32_t delta);

    // Runs `writes` (calls on this store) as one transaction: a killed process leaves either all
    // of them in the file or none. A call inside another joins the outer transaction. False when
    // nothing was stored (a write failed, or the transaction could not start or commit).
    bool batch(const std::function<void()>& writes);

    // Every key with its type and value, sorted by key (byte order).
    std::vector<Entry> all();
    // All entries as one JSON object, keys sorted:
    // {"cyan":{"type":"int","value":1},"selected":{"type":"string","value":"cyan"}}
    std::string toJson();

    // False when the store lives in memory (no usable folder, or a file that could not be opened).
    bool persistent() const { return !file_.empty(); }
    // The store's file; empty in memory.
    const std::string& file() const { return file_; }

    // The game's store, opened on first use in DataDir::path().
    static Prefs& instance();
    // Replaces the game's store (tests, or a data folder chosen after start-up). nullptr closes
    // it; the next instance() opens it again from DataDir::path().
    static void setInstance(std::unique_ptr<Prefs> prefs);

private:
    enum class OpenResult { Ok, NotAStore, Unavailable };
    OpenResult openDb(const std::string& target, Sync sync, std::string& error);
    OpenResult openReadOnlyCopy(const std::string& target, std::string& error);
    OpenResult checkStore(std::string& error);
    OpenResult prepareStatements(std::string& error);
    void noteForeignRows();
    void closeDb();
    void openMemory();
    void write(std::string_view key, const char* type, int32_t i, const std::string_view* s);
    bool step(sqlite3_stmt* st);

    sqlite3* db_ = nullptr;
    std::string file_;
    sqlite3_stmt* has_ = nullptr;
    sqlite3_stmt* getInt_ = nullptr;
    sqlite3_stmt* getString_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    sqlite3_stmt* add_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    int batchDepth_ = 0;
    bool batchFailed_ = false;  // a write inside the running batch failed
    std::set<std::string, std::less<>> foreign_;  // keys holding rows this store did not write
};

// The game's calls, forwarded to Prefs::instance().
namespace PlayerPrefs {
bool hasKey(std::string_view key);
int32_t getInt(std::string_view key, int32_t def = 0);
void setInt(std::string_view key, int32_t value);
std::string getString(std::string_view key, std::string_view def = "");
void setString(std::string_view key, std::string_view value);
int32_t addInt(std::string_view key, int32_t delta);
bool batch(const std::function<void()>& writes);
}  // namespace PlayerPrefs

}  // namespace zk
