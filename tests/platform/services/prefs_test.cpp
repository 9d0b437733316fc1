#include "platform/services/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/data_dir.h"
#include "platform/services/json_text.h"
#include "platform/services/log.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using zk::Prefs;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Files in `dir` whose names start with `prefix`.
std::vector<fs::path> filesStarting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The store files moved aside in `dir` (their side files excluded).
std::vector<fs::path> movedAside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& p : filesStarting(dir, std::string(zk::Prefs::kFileName) + ".corrupt-")) {
        std::string n = p.string();
        if (!endsWith(n, "-wal") && !endsWith(n, "-shm") && !endsWith(n, "-journal")) out.push_back(p);
    }
    return out;
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zk-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        file = dir / Prefs::kFileName;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    fs::path file;
};

// Values that a careless store mangles: the int32 ends, strings that look like numbers (column
// affinity would turn them into integers), embedded NUL bytes, non-ASCII text, a long string.
const std::vector<std::pair<std::string, int32_t>> kInts = {
    {"zero", 0}, {"one", 1}, {"minus", -1}, {"min", INT32_MIN}, {"max", INT32_MAX},
    {"last", 42}, {"k\0ey"s, 7}, {"ключ", 9}, {"", 5}, {"x'); DROP TABLE prefs; --", 6}, {"?1", 8},
};
const std::vector<std::pair<std::string, std::string>> kStrings = {
    {"empty", ""},
    {"selected", "cyan"},
    {"digits", "12"},
    {"spaced", " 7 "},
    {"nul", "a\0b"s},
    {"name", "Zoë \"the\" 😀 \\ / \n"},
    {"stamp", "03/14/2024 09:26:53"},
    {"quote", "it's'; DELETE FROM prefs; --"},
    {"long", std::string(100000, 'x')},
};

TEST_F(PrefsTest, ValuesRoundTripThroughTheFile) {
    {
        Prefs p(dir.string());
        ASSERT_TRUE(p.persistent());
        for (auto& [k, v] : kInts) p.setInt(k, v);
        for (auto& [k, v] : kStrings) p.setString(k, v);
    }
    Prefs p(dir.string());
    for (auto& [k, v] : kInts) {
        EXPECT_TRUE(p.hasKey(k)) << k;
        EXPECT_EQ(p.getInt(k, -99), v) << k;
        EXPECT_EQ(p.getString(k, "def"), "def") << k;
    }
    for (auto& [k, v] : kStrings) {
        EXPECT_TRUE(p.hasKey(k)) << k;
        EXPECT_EQ(p.getString(k, "def"), v) << k;
        EXPECT_EQ(p.getInt(k, -99), -99) << k;
    }
    EXPECT_EQ(p.all().size(), kInts.size() + kStrings.size());
}

TEST_F(PrefsTest, KeyHoldsTheTypeWrittenLast) {
    Prefs p(dir.string());
    p.setInt("cyan", 1);
    p.setString("cyan", "2024-01-01 10:00:00");
    EXPECT_EQ(p.getInt("cyan", -1), -1);
    EXPECT_EQ(p.getString("cyan"), "2024-01-01 10:00:00");
    p.setInt("cyan", 3);
    EXPECT_EQ(p.getString("cyan", "none"), "none");
    EXPECT_EQ(p.getInt("cyan"), 3);
    ASSERT_EQ(p.all().size(), 1u);
    EXPECT_EQ(p.all()[0], (Prefs::Entry{"cyan", Prefs::Type::Int, 3, ""}));

    // Overwriting with the same type replaces the value; it does not add a row.
    p.setInt("cyan", 4);
    p.setString("s", "a");
    p.setString("s", "b");
    EXPECT_EQ(p.getInt("cyan"), 4);
    EXPECT_EQ(p.getString("s"), "b");
    EXPECT_EQ(p.all().size(), 2u);
}

TEST_F(PrefsTest, MissingKeysReadTheirDefaults) {
    Prefs p(dir.string());
    p.setInt("last", 3);
    p.setString("name", "ann");
    // Keys are exact: case, prefixes and extensions are other keys.
    for (std::string k : {"LAST", "Last", "las", "last ", "lastx", "nam", "", "vibration"}) {
        EXPECT_FALSE(p.hasKey(k)) << k;
        EXPECT_EQ(p.getInt(k), 0) << k;
        EXPECT_EQ(p.getInt(k, 1), 1) << k;
        EXPECT_EQ(p.getInt(k, INT32_MIN), INT32_MIN) << k;
        EXPECT_EQ(p.getString(k), "") << k;
        EXPECT_EQ(p.getString(k, "cyan"), "cyan") << k;
    }
}

// A child process writes and is killed without closing the store; the parent must read every
// write back. Run for both sync modes.
class PrefsKillTest : public PrefsTest, public ::testing::WithParamInterface<Prefs::Sync> {};

TEST_P(PrefsKillTest, WritesSurviveAKilledProcess) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Prefs p(dir.string(), GetParam());
        if (!p.persistent()) _exit(3);
        for (int i = 1; i <= 50; ++i) p.setInt("last", i);
        p.setString("name", "Zoë");
        p.setString("cyan", "bought");
        p.setInt("cyan", 1);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The store was never closed: its writes sit in the write-ahead log, not yet in the file.
    EXPECT_TRUE(fs::exists(dir / (std::string(Prefs::kFileName) + "-wal")));

    Prefs p(dir.string());
    EXPECT_EQ(p.getInt("last"), 50);
    EXPECT_EQ(p.getString("name"), "Zoë");
    EXPECT_EQ(p.getInt("cyan", -1), 1);
    EXPECT_EQ(p.getString("cyan", "none"), "none");
}

INSTANTIATE_TEST_SUITE_P(SyncModes, PrefsKillTest, ::testing::Values(Prefs::Sync::Normal, Prefs::Sync::Full),
                         [](const auto& info) { return info.param == Prefs::Sync::Full ? "Full" : "Normal"; });

// Ways a store file goes bad. Each case damages `file` (a store holding data, closed).
struct Damage {
    const char* name;
    void (*apply)(const fs::path& file);
};

void fillStore(const fs::path& dir) {
    Prefs p(dir.string());
    for (int i = 0; i < 400; ++i) p.setString("key" + std::to_string(i), std::string(60, char('a' + i % 26)));
}

const Damage kDamages[] = {
    {"GarbageBytes",
     [](const fs::path& f) {
         std::string junk;
         for (int i = 0; i < 9000; ++i) junk += char(i * 7 + 3);
         writeFile(f, junk);
     }},
    {"TextFile", [](const fs::path& f) { writeFile(f, "{\"last\": 3}\n"); }},
    {"TruncatedToHalf",
     [](const fs::path& f) {
         fillStore(f.parent_path());
         fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"TruncatedInsideHeader",
     [](const fs::path& f) {
         fillStore(f.parent_path());
         fs::resize_file(f, 60);
     }},
    {"PagesOverwritten",
     [](const fs::path& f) {
         fillStore(f.parent_path());
         std::string bytes = readFile(f);
         for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = char(0xA5);
         writeFile(f, bytes);
     }},
    {"GarbageFileWithSideFiles",
     [](const fs::path& f) {
         writeFile(f, std::string(5000, 'Z'));
         writeFile(f.string() + "-wal", "not a wal");
         writeFile(f.string() + "-shm", "not a shm");
     }},
};

class PrefsDamageTest : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefsDamageTest, DamagedFileIsMovedAsideAndAFreshStoreIsUsed) {
    GetParam().apply(file);
    std::string damagedBytes = readFile(file);
    bool hadWal = fs::exists(file.string() + "-wal");
    std::string walBytes = hadWal ? readFile(file.string() + "-wal") : "";

    zk::LogCapture log;
    log.echo = false;
    {
        Prefs p(dir.string());
        EXPECT_TRUE(p.persistent());
        EXPECT_TRUE(p.all().empty());
        p.setInt("last", 2);
    }
    EXPECT_TRUE(log.contains("is not a readable store")) << (log.lines().empty() ? "" : log.lines()[0]);

    // The damaged bytes are kept, untouched, beside the fresh store.
    auto mains = movedAside(dir);
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_TRUE(readFile(mains[0]) == damagedBytes) << "moved file differs from the damaged one";
    if (hadWal) {
        EXPECT_EQ(readFile(mains[0].string() + "-wal"), walBytes);
    }

    // The fresh store works and persists.
    Prefs again(dir.string());
    EXPECT_EQ(again.getInt("last"), 2);
    EXPECT_EQ(again.all().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Damages, PrefsDamageTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, RepeatedDamageKeepsEveryOldFile) {
    zk::LogCapture log;
    log.echo = false;
    for (int round = 0; round < 3; ++round) {
        writeFile(file, "garbage round " + std::to_string(round) + std::string(4000, '#'));
        Prefs p(dir.string());
        EXPECT_TRUE(p.persistent());
    }
    std::vector<std::string> heads;
    for (auto& a : movedAside(dir)) heads.push_back(readFile(a).substr(0, 15));
    std::sort(heads.begin(), heads.end());
    EXPECT_EQ(heads, (std::vector<std::string>{"garbage round 0", "garbage round 1", "garbage round 2"}));
}

TEST_F(PrefsTest, EmptyFileIsAFreshStoreNotDamage) {
    writeFile(file, "");
    zk::LogCapture log;
    log.echo = false;
    Prefs p(dir.string());
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(movedAside(dir).empty());
    EXPECT_FALSE(log.contains("not a readable store"));
}

// Folders that cannot hold a store give an in-memory store for the run, and nothing is moved or
// deleted (the problem is the place, not the file).
TEST_F(PrefsTest, UnusableFolderRunsInMemory) {
    struct Case {
        const char* name;
        fs::path folder;
        void (*prepare)(const fs::path& folder);
    };
    const Case cases[] = {
        {"folder is a file", dir / "plain", [](const fs::path& f) { writeFile(f, "x"); }},
        {"store is a folder", dir / "nested", [](const fs::path& f) { fs::create_directories(f / Prefs::kFileName); }},
        {"folder under a file", dir / "plain2" / "sub", [](const fs::path& f) { writeFile(f.parent_path(), "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(c.folder);
        zk::LogCapture log;
        log.echo = false;
        Prefs p(c.folder.string());
        EXPECT_FALSE(p.persistent());
        EXPECT_TRUE(log.contains("kept in memory"));
        EXPECT_FALSE(log.contains("not a readable store"));
        p.setInt("last", 4);
        p.setString("name", "x");
        EXPECT_EQ(p.getInt("last"), 4);
        EXPECT_EQ(p.getString("name"), "x");
    }
    EXPECT_TRUE(fs::is_directory(dir / "nested" / Prefs::kFileName));
    EXPECT_EQ(readFile(dir / "plain"), "x");
}

// A healthy SQLite file that some other program made, with its own "prefs" table: not ours to
// write into, and not to be deleted either.
TEST_F(PrefsTest, ForeignDatabaseIsMovedAside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('x', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string original = readFile(file);

    zk::LogCapture log;
    log.echo = false;
    Prefs p(dir.string());
    EXPECT_TRUE(p.persistent());
    EXPECT_TRUE(log.contains("is not a readable store"));
    p.setInt("last", 1);
    EXPECT_EQ(p.getInt("last"), 1);
    auto aside = movedAside(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(readFile(aside[0]) == original) << "the foreign database was modified";
}

// Only regular files are opened: a special file in the store's place would block the open (a
// FIFO) or hold nothing. Special files are moved aside like damaged ones; folders and links to
// anything but a regular file are left alone and the run keeps its preferences in memory.
TEST_F(PrefsTest, OnlyRegularFilesAreOpened) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& file);
        bool persistent;  // a fresh store on disk after setting the thing aside
        bool setAside;
        const char* logged;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, true, true, "is a FIFO"},
        {"socket",
         [](const fs::path& f) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             ASSERT_LT(f.string().size(), sizeof addr.sun_path);
             std::strcpy(addr.sun_path, f.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             close(fd);
         },
         true, true, "is a socket"},
        {"fifo as the write-ahead log",
         [](const fs::path& f) {
             { Prefs p(f.parent_path().string()); p.setInt("last", 9); }
             ASSERT_EQ(mkfifo((f.string() + "-wal").c_str(), 0600), 0);
         },
         true, true, "wal file is a FIFO"},
        {"fifo as the log of a new store",
         [](const fs::path& f) { ASSERT_EQ(mkfifo((f.string() + "-wal").c_str(), 0600), 0); }, false, false,
         "wal file is a FIFO"},
        {"folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, false, false, "is a folder"},
        {"link to a folder", [](const fs::path& f) { fs::create_directory_symlink(f.parent_path(), f); }, false,
         false, "symbolic link to a folder"},
        {"link to a fifo",
         [](const fs::path& f) {
             ASSERT_EQ(mkfifo((f.string() + ".pipe").c_str(), 0600), 0);
             fs::create_symlink(f.string() + ".pipe", f);
         },
         false, false, "symbolic link to a FIFO"},
        {"dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone" / "x", f); }, false,
         false, "leads nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.prepare(file);
        const auto before = fs::symlink_status(file).type();
        zk::LogCapture log;
        log.echo = false;
        {
            Prefs p(dir.string());
            EXPECT_EQ(p.persistent(), c.persistent);
            EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? "" : log.lines()[0]);
            p.setInt("last", 4);
            EXPECT_EQ(p.getInt("last"), 4);
        }
        EXPECT_EQ(movedAside(dir).size(), c.setAside ? 1u : 0u);
        if (c.setAside) {
            EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
            EXPECT_EQ(Prefs(dir.string()).getInt("last"), 4);
        } else {
            EXPECT_EQ(fs::symlink_status(file).type(), before) << "refused, yet changed";
            EXPECT_FALSE(fs::exists(dir / "gone"));
        }
    }
}

// A link to a regular file is followed: the store lives where it points.
TEST_F(PrefsTest, LinkToAStoreIsFollowed) {
    const fs::path real = dir / "elsewhere";
    fs::create_directories(real);
    { Prefs(real.string()).setInt("last", 7); }
    fs::create_symlink(real / Prefs::kFileName, file);
    {
        Prefs p(dir.string());
        EXPECT_TRUE(p.persistent());
        EXPECT_EQ(p.getInt("last"), 7);
        p.setInt("last", 8);
    }
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Prefs(real.string()).getInt("last"), 8);
}

// A store the player can read but not write (a read-only folder or file): the game plays with the
// stored progress, says once that nothing is saved, and never touches the file. Run in a child
// that cannot write there (as root, permissions do not stop writes: the child drops to nobody).
TEST_F(PrefsTest, ReadOnlyStoreIsPlayedFromMemory) {
    {
        Prefs p(dir.string());
        p.setInt("last", 12);
        p.setString("selected", "red");
    }
    struct Case {
        const char* name;
        mode_t folderMode, fileMode;
    };
    for (const Case c : {Case{"read-only folder", 0555, 0644}, Case{"read-only file", 0777, 0444}}) {
        SCOPED_TRACE(c.name);
        const std::string before = readFile(file);
        ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.folderMode), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
            zk::LogCapture log;
            log.echo = false;
            Prefs p(dir.string());
            if (p.getInt("last") != 12 || p.getString("selected") != "red") _exit(11);
            if (p.toJson() != R"({"last":{"type":"int","value":12},"selected":{"type":"string","value":"red"}})")
                _exit(12);
            p.setInt("last", 13);
            if (p.getInt("last") != 13) _exit(13);  // the run goes on with its own progress
            int said = 0;
            for (const auto& l : log.lines()) said += l.find("not saved") != std::string::npos;
            _exit(said == 1 && log.lines().size() == 1 ? 0 : 14);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        chmod(dir.c_str(), 0700);
        chmod(file.c_str(), 0644);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 0) << "10 no user switch, 11 values, 12 json, 13 writes, 14 log";
        EXPECT_TRUE(readFile(file) == before) << "a read-only store was changed";
        EXPECT_TRUE(movedAside(dir).empty());
        EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    }
    EXPECT_EQ(Prefs(dir.string()).getInt("last"), 12);
}

// Rows another program left (types or ranges this store never writes) read as the default, are
// named once with their value shown safely, and stay untouched until the game writes that key.
TEST_F(PrefsTest, ForeignRowsAreNamedOnceAndKeptUntilWritten) {
    { Prefs(dir.string()).setInt("last", 3); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string longText = "\x1b[31m" + std::string(500, 'q');
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('big', 'int', 9999999999), ('low', 'int', -2147483649),"
                           "('digits', 'int', '12'), ('real', 'int', 2.5), ('blob', 'string', x'00ff'),"
                           "('num', 'string', 7), ('odd', 'float', 1.5)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO prefs VALUES('ctl', 'int', ?1)", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, longText.data(), int(longText.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    auto raw = [&](const char* key) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT type || ':' || typeof(value) || ':' || quote(value) FROM prefs WHERE key = ?1",
                           -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
        std::string out = sqlite3_step(q) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "";
        sqlite3_finalize(q);
        return out;
    };
    const std::vector<std::pair<const char*, const char*>> shownValues = {
        {"big", "9999999999"}, {"low", "-2147483649"}, {"digits", "\"12\""}, {"real", "2.5"},
        {"blob", "x'00ff'"},   {"num", "integer 7"},   {"odd", "1.5"},       {"ctl", "\\u001b[31mqqq"},
    };
    std::vector<std::string> before;
    for (auto& [k, v] : shownValues) before.push_back(raw(k));

    auto countNaming = [](const zk::LogCapture& log, const std::string& key) {
        int n = 0;
        for (const auto& l : log.lines()) n += l.rfind("Prefs: \"" + key + "\" is of type", 0) == 0;
        return n;
    };
    {
        zk::LogCapture log;
        log.echo = false;
        Prefs p(dir.string());
        EXPECT_EQ(p.getInt("big", -5), -5);
        EXPECT_EQ(p.getInt("digits", -5), -5);
        EXPECT_EQ(p.getInt("real", -5), -5);
        EXPECT_EQ(p.getString("blob", "d"), "d");
        EXPECT_EQ(p.getString("num", "d"), "d");
        EXPECT_EQ(p.getInt("last"), 3);
        EXPECT_EQ(p.toJson(), R"({"last":{"type":"int","value":3}})");
        for (auto& [k, v] : shownValues) {
            EXPECT_EQ(countNaming(log, k), 1) << k;
            EXPECT_TRUE(log.contains(v)) << k << " shown as " << v;
        }
        EXPECT_FALSE(log.contains("\x1b")) << "control bytes reach the terminal";
        EXPECT_FALSE(log.contains(std::string(100, 'q'))) << "long values are cut";
        for (size_t i = 0; i < shownValues.size(); ++i) EXPECT_EQ(raw(shownValues[i].first), before[i]);

        p.setInt("big", 4);
        EXPECT_TRUE(log.contains("\"big\" now holds the game's value"));
        EXPECT_EQ(raw("big"), "int:integer:4");
    }
    zk::LogCapture log;
    log.echo = false;
    Prefs p(dir.string());
    EXPECT_EQ(countNaming(log, "big"), 0);
    EXPECT_EQ(countNaming(log, "digits"), 1);
    EXPECT_EQ(raw("digits"), before[2]);
    sqlite3_close(db);
}

TEST_F(PrefsTest, JsonListsEveryKeySortedWithTypeAndValue) {
    Prefs p(dir.string());
    EXPECT_EQ(p.toJson(), "{}");

    p.setString("selected", "cyan");
    p.setInt("cyan", 1);
    EXPECT_EQ(p.toJson(), R"({"cyan":{"type":"int","value":1},"selected":{"type":"string","value":"cyan"}})");

    Prefs q(dir.string() + "/other");
    q.setInt("b", -2147483648);
    q.setInt("a", 0);
    q.setInt("B", 2147483647);
    q.setString("ä", "é 😀 a/b");
    q.setString("q\"k\\", "line\nx\ty\r\x01\x1f\x7f\b\f");
    q.setString("bad", "\xff\xc3");
    q.setString("nul", "a\0b"s);
    EXPECT_EQ(q.toJson(),
              "{\"B\":{\"type\":\"int\",\"value\":2147483647},"
              "\"a\":{\"type\":\"int\",\"value\":0},"
              "\"b\":{\"type\":\"int\",\"value\":-2147483648},"
              "\"bad\":{\"type\":\"string\",\"value\":\"\xEF\xBF\xBD\xEF\xBF\xBD\"},"
              "\"nul\":{\"type\":\"string\",\"value\":\"a\\u0000b\"},"
              "\"q\\\"k\\\\\":{\"type\":\"string\",\"value\":\"line\\nx\\ty\\r\\u0001\\u001f\\u007f\\b\\f\"},"
              "\"ä\":{\"type\":\"string\",\"value\":\"é 😀 a/b\"}}");
}

TEST(JsonQuote, EscapesForBothForms) {
    struct Case {
        std::string in;
        const char* ascii;
        const char* utf8;
    };
    const Case cases[] = {
        {"", R"("")", R"("")"},
        {"plain a/b ~", R"("plain a/b ~")", R"("plain a/b ~")"},
        {"\"\\", R"("\"\\")", R"("\"\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")", R"("\b\t\n\f\r")"},
        {"\x01\x0b\x1f\x7f", R"("\u0001\u000b\u001f\u007f")", R"("\u0001\u000b\u001f\u007f")"},
        {"a\0b"s, R"("a\u0000b")", R"("a\u0000b")"},
        {"é", R"("\u00e9")", "\"é\""},
        {"\xC2\x80\xC2\x9F\xC2\xA0", R"("\u0080\u009f\u00a0")", "\"\\u0080\\u009f\xC2\xA0\""},
        {"€ ﻿", R"("\u20ac \ufeff")", "\"€ ﻿\""},
        {"😀", R"("\ud83d\ude00")", "\"😀\""},
        {"\xF4\x8F\xBF\xBF", R"("\udbff\udfff")", "\"\xF4\x8F\xBF\xBF\""},
        {"\xEF\xBF\xBD", R"("\ufffd")", "\"\xEF\xBF\xBD\""},
        // Malformed input: one replacement character per offending byte, the rest kept.
        {"a\xC3", R"("a\ufffd")", "\"a\xEF\xBF\xBD\""},
        {"\xC3(", R"("\ufffd(")", "\"\xEF\xBF\xBD(\""},
        {"\x80z", R"("\ufffdz")", "\"\xEF\xBF\xBDz\""},
        {"\xC0\x80", R"("\ufffd\ufffd")", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xE0\x80\x80", R"("\ufffd\ufffd\ufffd")", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF8\x88\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xF0\x9F\x98", R"("\ufffd\ufffd\ufffd")", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zk::jsonQuote(c.in), c.ascii) << c.ascii;
        EXPECT_EQ(zk::jsonQuote(c.in, zk::JsonText::Utf8), c.utf8) << c.ascii;
    }
    std::string out = "[";
    zk::appendJsonQuoted(out, "x");
    EXPECT_EQ(out, "[\"x\"");
}

TEST_F(PrefsTest, GameInstanceOpensInTheDataFolder) {
    fs::path data = dir / "data" / "deeper";
    zk::DataDir::setOverride(data.string());
    Prefs::setInstance(nullptr);
    zk::PlayerPrefs::setInt("last", 3);
    zk::PlayerPrefs::setString("selected", "cyan");
    EXPECT_TRUE(fs::exists(data / Prefs::kFileName));
    EXPECT_EQ(Prefs::instance().file(), (data / Prefs::kFileName).string());

    Prefs::setInstance(nullptr);  // reopens from the file on next use
    EXPECT_TRUE(zk::PlayerPrefs::hasKey("last"));
    EXPECT_FALSE(zk::PlayerPrefs::hasKey("total"));
    EXPECT_EQ(zk::PlayerPrefs::getInt("last"), 3);
    EXPECT_EQ(zk::PlayerPrefs::getInt("vibration", 1), 1);
    EXPECT_EQ(zk::PlayerPrefs::getString("selected"), "cyan");
    EXPECT_EQ(zk::PlayerPrefs::getString("name"), "");

    Prefs::setInstance(Prefs::inMemory());
    EXPECT_FALSE(zk::PlayerPrefs::hasKey("last"));
    zk::DataDir::setOverride("");
    Prefs::setInstance(nullptr);
}

TEST_F(PrefsTest, DataFolderComesFromOverrideOrTheUserDataHome) {
    zk::DataDir::setOverride((dir / "a" / "b").string());
    EXPECT_EQ(zk::DataDir::path(), (dir / "a" / "b").string());
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
    zk::DataDir::setOverride("");

    const char* old = getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    std::string p = zk::DataDir::path();
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::path(p), dir / "xdg" / "zellik" / "zellik" / "");
    EXPECT_TRUE(fs::is_directory(dir / "xdg" / "zellik" / "zellik"));
}

}  // namespace
