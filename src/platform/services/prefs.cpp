#include "platform/services/prefs.h"

#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "platform/services/data_dir.h"
#include "platform/services/json_text.h"
#include "platform/services/json_writer.h"
#include "platform/services/log.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A typed column (`type`) keeps integers and strings apart: a key holds the type written last.
// `value` has no declared type, so SQLite stores each value as bound, without conversion.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID";

// The file's bytes are not a database, or the database is damaged: the file must go.
bool damaged(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string localStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Renames the store and its side files to `<file>.corrupt-<stamp>[-n]`; returns the new name of
// the main file, empty when it could not be moved.
std::string moveAside(const std::string& file) {
    std::string base = file + ".corrupt-" + localStamp();
    std::string aside = base;
    std::error_code ec;
    for (int n = 2; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        logLine("Prefs: cannot move \"" + file + "\" aside: " + ec.message());
        return {};
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        if (!fs::exists(file + side, ec)) continue;
        fs::rename(file + side, aside + side, ec);
        if (ec) {
            // A side file left behind would be replayed into the fresh store: remove it.
            fs::remove(file + side, ec);
        }
    }
    return aside;
}

// Runs a statement that returns at most one text row (a pragma); `row` gets that text.
int execRow(sqlite3* db, const char* sql, std::string* row = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        if (row) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            *row = t ? reinterpret_cast<const char*>(t) : "";
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    }
    int fin = sqlite3_finalize(st);
    return rc == SQLITE_DONE ? fin : rc;
}

int bindText(sqlite3_stmt* st, int index, std::string_view s) {
    // SQLITE_TRANSIENT: SQLite copies the bytes, so the view may die after the call.
    return sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Resets a statement when it goes out of scope, so every path leaves it reusable and unlocked.
struct Reset {
    sqlite3_stmt* st;
    ~Reset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// False for a non-empty file that does not start with SQLite's magic string. Checked before SQLite
// touches the folder: opening a file beside a stale -wal already rewrites that -wal.
bool looksLikeSqlite(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return true;  // missing (a new store) or unreadable: SQLite reports what is wrong
    char head[16] = {};
    in.read(head, sizeof head);
    std::streamsize n = in.gcount();
    return n == 0 || (n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0);
}

std::unique_ptr<Prefs>& instanceSlot() {
    static std::unique_ptr<Prefs> p;
    return p;
}

// Keys longer than SQLite's int length cannot be bound; no real key comes close.
bool bindable(std::string_view s) { return s.size() <= static_cast<size_t>(std::numeric_limits<int>::max()); }

}  // namespace

Prefs::Prefs(std::string_view folder, Sync sync) {
    if (folder.empty()) {
        openMemory();
        return;
    }
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    std::string target = (fs::path(folder) / kFileName).string();
    std::string error;
    OpenResult r = openDb(target, sync, error);
    if (r == OpenResult::NotAStore) {
        std::string aside = moveAside(target);
        if (!aside.empty()) {
            logLine("Prefs: \"" + target + "\" is not a readable store (" + error + "); moved to \"" +
                    aside + "\", starting with an empty store");
            r = openDb(target, sync, error);
        }
    }
    if (r != OpenResult::Ok) {
        logLine("Prefs: cannot use \"" + target + "\" (" + error +
                "); preferences are kept in memory for this run");
        openMemory();
        return;
    }
    file_ = target;
}

std::unique_ptr<Prefs> Prefs::open(std::string_view folder, Sync sync) {
    return std::make_unique<Prefs>(folder, sync);
}

std::unique_ptr<Prefs> Prefs::inMemory() { return std::make_unique<Prefs>(std::string_view{}); }

Prefs::~Prefs() { closeDb(); }

Prefs::OpenResult Prefs::openDb(const std::string& target, Sync sync, std::string& error) {
    bool memory = target == ":memory:";
    if (!memory && !looksLikeSqlite(target)) {
        error = "no database header";
        return OpenResult::NotAStore;
    }
    int rc = sqlite3_open_v2(target.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code, OpenResult kind) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        closeDb();
        return damaged(code) ? OpenResult::NotAStore : kind;
    };
    if (rc != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game on the same folder holds the write lock only for a moment.
    sqlite3_busy_timeout(db_, 2000);

    // Opening never reads the file; the first query does, and a garbage file fails there.
    if ((rc = execRow(db_, "SELECT count(*) FROM sqlite_master")) != SQLITE_OK)
        return fail(rc, OpenResult::Unavailable);
    std::string check;
    if ((rc = execRow(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    if (check != "ok") {
        error = "integrity check: " + check;
        closeDb();
        return OpenResult::NotAStore;
    }
    // Nothing is written before the file is known to be ours (or new): a foreign database with
    // another "prefs" object must leave here untouched.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT type FROM sqlite_master WHERE name = 'prefs'", -1, &probe, nullptr);
    if (rc != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    rc = sqlite3_step(probe);
    std::string existing = rc == SQLITE_ROW && sqlite3_column_text(probe, 0)
                               ? reinterpret_cast<const char*>(sqlite3_column_text(probe, 0))
                               : "";
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, OpenResult::Unavailable);
    if (!existing.empty()) {
        rc = existing == "table" ? execRow(db_, "SELECT key, type, value FROM prefs LIMIT 0") : SQLITE_ERROR;
        if (rc != SQLITE_OK) {
            error = existing == "table" ? std::string(sqlite3_errmsg(db_)) : "\"prefs\" is a " + existing;
            closeDb();
            return OpenResult::NotAStore;
        }
    }
    if (!memory) {
        std::string mode;
        if ((rc = execRow(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK)
            return fail(rc, OpenResult::Unavailable);
        if (mode != "wal") logLine("Prefs: write-ahead log unavailable, journal mode is " + mode);
        rc = execRow(db_, sync == Sync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        if (rc != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    }
    if ((rc = execRow(db_, kSchema)) != SQLITE_OK) return fail(rc, OpenResult::Unavailable);

    struct {
        sqlite3_stmt** st;
        const char* sql;
    } statements[] = {
        {&has_, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&getInt_, "SELECT value FROM prefs WHERE key = ?1 AND type = 'int'"},
        {&getString_, "SELECT value FROM prefs WHERE key = ?1 AND type = 'string'"},
        {&set_,
         "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&all_, "SELECT key, type, value FROM prefs ORDER BY key"},
        // The sum is taken inside SQLite, so no other writer can slip in between read and write.
        // A value this store would not read as an int (a string, a foreign one) counts as 0.
        {&add_,
         "INSERT INTO prefs(key, type, value) VALUES(?1, 'int', ?2) "
         "ON CONFLICT(key) DO UPDATE SET type = 'int', value = max(-2147483648, min(2147483647, "
         "CASE WHEN prefs.type = 'int' AND typeof(prefs.value) = 'integer' "
         "AND prefs.value BETWEEN -2147483648 AND 2147483647 THEN prefs.value ELSE 0 END "
         "+ excluded.value)) RETURNING value"},
        // IMMEDIATE takes the write lock at once: a batch never fails half-way on a busy file.
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
    };
    for (auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr);
        if (rc != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    }
    return OpenResult::Ok;
}

void Prefs::closeDb() {
    for (sqlite3_stmt** st : {&has_, &getInt_, &getString_, &set_, &all_, &add_, &begin_, &commit_, &rollback_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Prefs::openMemory() {
    file_.clear();
    std::string error;
    if (openDb(":memory:", Sync::Normal, error) != OpenResult::Ok)
        logLine("Prefs: no in-memory store either (" + error + "); nothing is kept");
}

bool Prefs::hasKey(std::string_view key) {
    if (!has_ || !bindable(key)) return false;
    Reset reset{has_};
    bindText(has_, 1, key);
    int rc = sqlite3_step(has_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) logLine(std::string("Prefs: read failed: ") + sqlite3_errmsg(db_));
    return rc == SQLITE_ROW;
}

int32_t Prefs::getInt(std::string_view key, int32_t def) {
    if (!getInt_ || !bindable(key)) return def;
    Reset reset{getInt_};
    bindText(getInt_, 1, key);
    int rc = sqlite3_step(getInt_);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) logLine(std::string("Prefs: read failed: ") + sqlite3_errmsg(db_));
        return def;
    }
    if (sqlite3_column_type(getInt_, 0) != SQLITE_INTEGER) return def;
    sqlite3_int64 v = sqlite3_column_int64(getInt_, 0);
    // Only this store writes the file, but a value from outside must not wrap around.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return def;
    return static_cast<int32_t>(v);
}

std::string Prefs::getString(std::string_view key, std::string_view def) {
    if (!getString_ || !bindable(key)) return std::string(def);
    Reset reset{getString_};
    bindText(getString_, 1, key);
    int rc = sqlite3_step(getString_);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) logLine(std::string("Prefs: read failed: ") + sqlite3_errmsg(db_));
        return std::string(def);
    }
    if (sqlite3_column_type(getString_, 0) != SQLITE_TEXT) return std::string(def);
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(getString_, 0));
    return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(getString_, 0)));
}

void Prefs::write(std::string_view key, const char* type, int32_t i, const std::string_view* s) {
    if (!set_) return;
    if (!bindable(key) || (s && !bindable(*s))) {
        logLine("Prefs: value too long, not stored");
        return;
    }
    Reset reset{set_};
    bindText(set_, 1, key);
    sqlite3_bind_text(set_, 2, type, -1, SQLITE_STATIC);
    if (s) bindText(set_, 3, *s);
    else sqlite3_bind_int(set_, 3, i);
    // One statement is one transaction: committed (and so durable) when step returns.
    int rc = sqlite3_step(set_);
    if (rc != SQLITE_DONE) {
        batchFailed_ = true;
        std::string shownKey = jsonQuote(key.substr(0, 64));
        logLine("Prefs: cannot store " + shownKey + ": " + sqlite3_errmsg(db_));
    }
}

int32_t Prefs::addInt(std::string_view key, int32_t delta) {
    if (!add_ || !bindable(key)) {
        batchFailed_ = true;
        return getInt(key);
    }
    int32_t stored = 0;
    bool ok = false;
    {
        Reset reset{add_};
        bindText(add_, 1, key);
        sqlite3_bind_int(add_, 2, delta);
        int rc = sqlite3_step(add_);
        if (rc == SQLITE_ROW) {
            stored = static_cast<int32_t>(sqlite3_column_int64(add_, 0));
            rc = sqlite3_step(add_);
        }
        ok = rc == SQLITE_DONE;
        if (!ok) {
            batchFailed_ = true;
            logLine("Prefs: cannot add to " + jsonQuote(key.substr(0, 64)) + ": " + sqlite3_errmsg(db_));
        }
    }
    return ok ? stored : getInt(key);
}

bool Prefs::step(sqlite3_stmt* st) {
    Reset reset{st};
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) logLine(std::string("Prefs: ") + sqlite3_sql(st) + " failed: " + sqlite3_errmsg(db_));
    return rc == SQLITE_DONE;
}

bool Prefs::batch(const std::function<void()>& writes) {
    if (batchDepth_ > 0) {
        ++batchDepth_;
        writes();
        --batchDepth_;
        return !batchFailed_;
    }
    if (!begin_ || !step(begin_)) return false;
    batchDepth_ = 1;
    batchFailed_ = false;
    try {
        writes();
    } catch (...) {
        batchDepth_ = 0;
        step(rollback_);
        throw;
    }
    batchDepth_ = 0;
    if (!batchFailed_ && step(commit_)) return true;
    // A failed COMMIT may leave the transaction open; nothing of it may stay.
    if (!sqlite3_get_autocommit(db_)) step(rollback_);
    logLine("Prefs: a batch of writes was not stored");
    return false;
}

void Prefs::setInt(std::string_view key, int32_t value) { write(key, "int", value, nullptr); }

void Prefs::setString(std::string_view key, std::string_view value) { write(key, "string", 0, &value); }

std::vector<Prefs::Entry> Prefs::all() {
    std::vector<Entry> out;
    if (!all_) return out;
    Reset reset{all_};
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
        Entry e;
        auto text = [&](int col) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(all_, col));
            return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all_, col)));
        };
        e.key = text(0);
        std::string type = text(1);
        int vt = sqlite3_column_type(all_, 2);
        if (type == "int" && vt == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(all_, 2);
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) continue;
            e.type = Type::Int;
            e.intValue = static_cast<int32_t>(v);
        } else if (type == "string" && vt == SQLITE_TEXT) {
            e.type = Type::String;
            e.stringValue = text(2);
        } else {
            continue;  // a row this store did not write; the getters ignore it too
        }
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) logLine(std::string("Prefs: read failed: ") + sqlite3_errmsg(db_));
    return out;
}

std::string Prefs::toJson() {
    std::string out;
    JsonWriter w = JsonWriter::compact(out, JsonText::Utf8);
    w.beginObject();
    for (const Entry& e : all()) {
        w.key(e.key).beginObject();
        if (e.type == Type::Int) w.key("type").value("int").key("value").value(e.intValue);
        else w.key("type").value("string").key("value").value(e.stringValue);
        w.endObject();
    }
    w.endObject();
    return out;
}

Prefs& Prefs::instance() {
    auto& p = instanceSlot();
    if (!p) {
        std::string folder = DataDir::path();
        if (folder.empty()) logLine("Prefs: no data folder; preferences are kept in memory for this run");
        p = open(folder);
    }
    return *p;
}

void Prefs::setInstance(std::unique_ptr<Prefs> prefs) { instanceSlot() = std::move(prefs); }

namespace PlayerPrefs {
bool hasKey(std::string_view key) { return Prefs::instance().hasKey(key); }
int32_t getInt(std::string_view key, int32_t def) { return Prefs::instance().getInt(key, def); }
void setInt(std::string_view key, int32_t value) { Prefs::instance().setInt(key, value); }
std::string getString(std::string_view key, std::string_view def) { return Prefs::instance().getString(key, def); }
void setString(std::string_view key, std::string_view value) { Prefs::instance().setString(key, value); }
int32_t addInt(std::string_view key, int32_t delta) { return Prefs::instance().addInt(key, delta); }
bool batch(const std::function<void()>& writes) { return Prefs::instance().batch(writes); }
}  // namespace PlayerPrefs

}  // namespace zk
