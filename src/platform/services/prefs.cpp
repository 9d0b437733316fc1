#include "platform/services/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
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
int execOnce(sqlite3* db, const char* sql, std::string* row) {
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

// One statement, tried again for a while when another connection holds the file: SQLite answers
// "busy" at once, without its busy handler, where waiting could deadlock (two copies switching
// the journal mode or creating the table as they open it at the same moment).
int execRow(sqlite3* db, const char* sql, std::string* row = nullptr) {
    int rc = execOnce(db, sql, row);
    for (int tries = 0; tries < 200 && ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED); ++tries) {
        sqlite3_sleep(10);
        rc = execOnce(db, sql, row);
    }
    return rc;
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

bool isSymlink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// False for a non-empty file that does not start with SQLite's magic string. Checked before SQLite
// touches the folder: opening a file beside a stale -wal already rewrites that -wal. Opened so that
// it cannot block: something swapped in for the file since it was inspected (a FIFO) fails here.
bool looksLikeSqlite(const std::string& file) {
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!isSymlink(file)) flags |= O_NOFOLLOW;
    const int fd = ::open(file.c_str(), flags);
    if (fd < 0) return errno != ELOOP;  // missing (a new store) or unreadable: SQLite reports what is wrong
    struct stat st {};
    char head[16] = {};
    ssize_t n = 0;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        while ((n = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {}
    }
    ::close(fd);
    return regular && (n == 0 || (n == 16 && std::memcmp(head, "SQLite format 3", 16) == 0));
}

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// What is in the store's place, found without opening anything (opening a FIFO blocks).
struct Place {
    enum Kind {
        Missing,  // a new store
        File,     // a regular file, or a symbolic link to one
        Special,  // a FIFO, socket or device (or one among the side files): holds no data, moved aside
        Refused,  // a folder, a link to anything but a regular file, a place that cannot be inspected
    } kind = Missing;
    std::string what;  // for the log: "a FIFO", "a symbolic link to a folder"...
};

Place inspect(const std::string& file) {
    struct stat st {};
    bool missing = false;
    if (lstat(file.c_str(), &st) != 0) {
        if (errno != ENOENT) return {Place::Refused, std::string("not inspectable: ") + std::strerror(errno)};
        missing = true;
    }
    std::string real = file;
    if (missing) {
        // A new store; only its side files need a look.
    } else if (S_ISLNK(st.st_mode)) {
        // A link to a regular file is followed (a store kept on another disk); a dangling link is
        // not, or SQLite would create a file wherever it points.
        struct stat target {};
        if (stat(file.c_str(), &target) != 0)
            return {Place::Refused, std::string("a symbolic link that leads nowhere: ") + std::strerror(errno)};
        if (!S_ISREG(target.st_mode)) return {Place::Refused, "a symbolic link to " + kindOf(target.st_mode)};
        std::error_code ec;
        real = fs::canonical(file, ec).string();
        if (ec) return {Place::Refused, "a symbolic link that cannot be resolved: " + ec.message()};
    } else if (S_ISDIR(st.st_mode)) {
        return {Place::Refused, kindOf(st.st_mode)};
    } else if (!S_ISREG(st.st_mode)) {
        return {Place::Special, kindOf(st.st_mode)};
    }
    // SQLite opens these next to the real file; reading a FIFO there would block as well.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        struct stat ss {};
        if (lstat((real + side).c_str(), &ss) == 0 && !S_ISREG(ss.st_mode)) {
            std::string what = "a store whose " + std::string(side + 1) + " file is " + kindOf(ss.st_mode);
            return {real == file && !missing ? Place::Special : Place::Refused, what};
        }
    }
    return {missing ? Place::Missing : Place::File, ""};
}

// `path` as the path of an SQLite URI ("file:" + this): '%', '?' and '#' would end or change it.
std::string uriPath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// A row as this store writes it: type "int" with an integer in 32 bits, or "string" with text.
bool decodeRow(sqlite3_stmt* st, Prefs::Entry& e) {
    auto text = [&](int col) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
    };
    e.key = text(0);
    const std::string type = text(1);
    const int vt = sqlite3_column_type(st, 2);
    if (type == "int" && vt == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(st, 2);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
        e.type = Prefs::Type::Int;
        e.intValue = static_cast<int32_t>(v);
        return true;
    }
    if (type == "string" && vt == SQLITE_TEXT) {
        e.type = Prefs::Type::String;
        e.stringValue = text(2);
        return true;
    }
    return false;
}

// Text from a file for a log line: escaped, and cut after a few dozen bytes.
std::string shown(std::string_view s) {
    constexpr size_t kMax = 48;
    return jsonQuote(s.substr(0, kMax)) + (s.size() > kMax ? "..." : "");
}

// A stored value of any kind, as a log line shows it.
std::string describeValue(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER:
            return "the integer " + std::to_string(sqlite3_column_int64(st, col));
        case SQLITE_FLOAT: {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, col));
            return std::string("the real ") + buf;
        }
        case SQLITE_TEXT: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            const auto n = static_cast<size_t>(sqlite3_column_bytes(st, col));
            return "the text " + shown(std::string_view(t ? t : "", n));
        }
        case SQLITE_BLOB: {
            const int n = sqlite3_column_bytes(st, col);
            const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, col));
            std::string hex;
            for (int i = 0; i < std::min(n, 16); ++i) {
                char buf[3];
                std::snprintf(buf, sizeof buf, "%02x", b[i]);
                hex += buf;
            }
            return "a blob of " + std::to_string(n) + " bytes x'" + hex + (n > 16 ? "...'" : "'");
        }
        default:
            return "null";
    }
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
    const std::string quoted = "\"" + target + "\"";
    Place place = inspect(target);
    if (place.kind == Place::Special) {
        std::string aside = moveAside(target);
        if (aside.empty()) {
            logLine("Prefs: cannot use " + quoted + " (it is " + place.what +
                    ", not a store file); preferences are kept in memory for this run");
            openMemory();
            return;
        }
        logLine("Prefs: " + quoted + " is " + place.what + ", not a store file; moved to \"" + aside +
                "\", starting with an empty store");
        place = inspect(target);
    }
    if (place.kind != Place::Missing && place.kind != Place::File) {
        logLine("Prefs: cannot use " + quoted + " (it is " + place.what +
                "; only a regular file or a symbolic link to one is opened); preferences are kept in memory "
                "for this run");
        openMemory();
        return;
    }
    std::string error;
    OpenResult r = OpenResult::Unavailable;
    const std::string dir = fs::path(target).parent_path().string();
    if (place.kind == Place::File && (access(dir.c_str(), W_OK) != 0 || access(target.c_str(), W_OK) != 0))
        error = std::string("read-only: ") + std::strerror(errno);
    else
        r = openDb(target, sync, error);
    if (r == OpenResult::Unavailable && place.kind == Place::File) {
        // Readable but not writable: play with what is stored rather than with nothing.
        std::string why = error;
        r = openReadOnlyCopy(target, error);
        if (r == OpenResult::Ok) {
            logLine("Prefs: " + quoted + " cannot be written (" + why +
                    "); playing with the stored progress, but changes are kept in memory for this run and "
                    "not saved");
            noteForeignRows();
            return;
        }
        if (r == OpenResult::Unavailable) error = why + "; reading it: " + error;
    }
    if (r == OpenResult::NotAStore) {
        std::string aside = moveAside(target);
        if (!aside.empty()) {
            logLine("Prefs: " + quoted + " is not a readable store (" + error + "); moved to \"" + aside +
                    "\", starting with an empty store");
            r = openDb(target, sync, error);
        }
    }
    if (r != OpenResult::Ok) {
        logLine("Prefs: cannot use " + quoted + " (" + error + "); preferences are kept in memory for this run");
        openMemory();
        return;
    }
    file_ = target;
    noteForeignRows();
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
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // Only a link inspected as leading to a regular file may be followed.
    if (!memory && !isSymlink(target)) flags |= SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(target.c_str(), &db_, flags, nullptr);
    auto fail = [&](int code, OpenResult kind) {
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        closeDb();
        return damaged(code) ? OpenResult::NotAStore : kind;
    };
    if (rc != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    if (OpenResult r = checkStore(error); r != OpenResult::Ok) return r;
    if (!memory) {
        std::string mode;
        if ((rc = execRow(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK)
            return fail(rc, OpenResult::Unavailable);
        if (mode != "wal") logLine("Prefs: write-ahead log unavailable, journal mode is " + mode);
        rc = execRow(db_, sync == Sync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        if (rc != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    }
    if ((rc = execRow(db_, kSchema)) != SQLITE_OK) return fail(rc, OpenResult::Unavailable);
    return prepareStatements(error);
}

// Reads the store at `target` without writing anything next to it and keeps a copy in memory.
Prefs::OpenResult Prefs::openReadOnlyCopy(const std::string& target, std::string& error) {
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | (isSymlink(target) ? 0 : SQLITE_OPEN_NOFOLLOW);
    OpenResult r = OpenResult::Unavailable;
    // The file is read as it is on disk (immutable): a reader of a write-ahead-log store would
    // otherwise create its -wal and -shm files beside it, or fail where it cannot. Only writes a
    // killed run left in the log need a real reader, which then also needs the index.
    std::error_code ec;
    const bool logged = fs::file_size(target + "-wal", ec) > 0 && !ec;
    std::vector<const char*> tries{"?mode=ro&immutable=1"};
    if (logged) tries.insert(tries.begin(), "?mode=ro");
    for (const char* params : tries) {
        const std::string uri = "file:" + uriPath(target) + params;
        int rc = sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            closeDb();
            continue;
        }
        r = checkStore(error);
        if (r != OpenResult::Unavailable) break;
    }
    if (r != OpenResult::Ok) return r;
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(copy, "main", db_, "main");
        if (b) {
            sqlite3_backup_step(b, -1);
            rc = sqlite3_backup_finish(b);
        } else {
            rc = sqlite3_errcode(copy);
        }
    }
    if (rc != SQLITE_OK) {
        error = std::string("copying it: ") + (copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc));
        sqlite3_close_v2(copy);
        closeDb();
        return OpenResult::Unavailable;
    }
    closeDb();
    db_ = copy;
    sqlite3_extended_result_codes(db_, 1);
    if ((rc = execRow(db_, kSchema)) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        closeDb();
        return OpenResult::Unavailable;
    }
    return prepareStatements(error);
}

// Whether the open connection holds a store this game can use: readable, intact, and any
// "prefs" object in it is this store's table. Closes the connection when not.
Prefs::OpenResult Prefs::checkStore(std::string& error) {
    auto fail = [&](int code, OpenResult kind) {
        error = sqlite3_errmsg(db_);
        closeDb();
        return damaged(code) ? OpenResult::NotAStore : kind;
    };
    sqlite3_extended_result_codes(db_, 1);
    // Another copy of the game on the same folder holds the write lock only for a moment.
    sqlite3_busy_timeout(db_, 2000);

    int rc;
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
    return OpenResult::Ok;
}

Prefs::OpenResult Prefs::prepareStatements(std::string& error) {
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
        if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            closeDb();
            return OpenResult::Unavailable;
        }
    }
    return OpenResult::Ok;
}

// Rows some other program (or a hand edit) left: the getters cannot return them, so they read as
// the default. Each is named once, and left as it is until the game stores that key itself.
void Prefs::noteForeignRows() {
    if (!all_) return;
    Reset reset{all_};
    while (sqlite3_step(all_) == SQLITE_ROW) {
        Entry e;
        if (decodeRow(all_, e)) continue;
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(all_, 1));
        const std::string type(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(all_, 1)));
        const std::string expected = type == "int"      ? "an integer of 32 bits"
                                     : type == "string" ? "a text"
                                                        : "a known type";
        logLine("Prefs: " + shown(e.key) + " is of type " + shown(type) + " but holds " + describeValue(all_, 2) +
                ", not " + expected + " as this game writes; it reads as the default and is kept until the "
                "game stores that key");
        foreign_.insert(e.key);
    }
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
    foreign_.clear();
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
    } else if (!foreign_.empty()) {
        if (auto it = foreign_.find(key); it != foreign_.end()) {
            logLine("Prefs: " + shown(key) + " now holds the game's value; the value it held, not written by "
                    "this store, is replaced");
            foreign_.erase(it);
        }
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
        // A row this store did not write is skipped; the getters ignore it too.
        if (decodeRow(all_, e)) out.push_back(std::move(e));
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
