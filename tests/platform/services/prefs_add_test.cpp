// Writes that must not lose amounts: adds done inside SQLite, and batches that land whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/services/prefs.h"

namespace fs = std::filesystem;
using zk::Prefs;

namespace {

class PrefsAddTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zk-prefs-add-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes a row as another program might, past the store's own checks.
    void writeRaw(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / Prefs::kFileName).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    fs::path dir;
};

TEST_F(PrefsAddTest, AddSumsAndSaturatesAtTheIntEnds) {
    struct Case {
        const char* key;
        const char* before;  // the row's type and value as SQL, or null for a missing key
        int32_t delta;
        int32_t expected;
    };
    const Case cases[] = {
        {"missing", nullptr, 5, 5},
        {"plain", "'int', 40", 7, 47},
        {"negative", "'int', -3", 5, 2},
        {"spend", "'int', 10", -4, 6},
        {"nearTop", "'int', 2147483645", 5, INT32_MAX},
        {"top", "'int', 2147483647", INT32_MAX, INT32_MAX},
        {"bottom", "'int', -2147483648", -1, INT32_MIN},
        // Values the getters do not read as an int count as 0 and are replaced.
        {"string", "'string', '12'", 3, 3},
        {"tooBig", "'int', 1099511627776", 1, 1},
        {"textInInt", "'int', '9'", 2, 2},
    };
    {
        Prefs p(dir.string());
        ASSERT_TRUE(p.persistent());
    }
    for (const Case& c : cases)
        if (c.before)
            writeRaw(std::string("INSERT INTO prefs(key, type, value) VALUES('") + c.key + "', " + c.before + ")");
    {
        Prefs p(dir.string());
        for (const Case& c : cases) EXPECT_EQ(p.addInt(c.key, c.delta), c.expected) << c.key;
    }
    Prefs p(dir.string());
    for (const Case& c : cases) {
        EXPECT_EQ(p.getInt(c.key, -99), c.expected) << c.key;
        EXPECT_EQ(p.getString(c.key, "none"), "none") << c.key;
    }
}

// Two processes add to one key at the same moment: a read followed by a write would let one
// overwrite the other's sum.
TEST_F(PrefsAddTest, ConcurrentAddsFromTwoProcessesAllCount) {
    constexpr int kAdds = 3000;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t kids[2];
    for (pid_t& kid : kids) {
        kid = fork();
        ASSERT_GE(kid, 0);
        if (kid == 0) {
            close(go[1]);
            Prefs p(dir.string());
            if (!p.persistent()) _exit(3);
            char c;
            if (read(go[0], &c, 1) != 0) _exit(4);  // both start when the parent closes the pipe
            for (int i = 0; i < kAdds; ++i) p.addInt("total", 1);
            _exit(0);
        }
    }
    close(go[0]);
    close(go[1]);
    for (pid_t kid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(kid, &status, 0), kid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Prefs(dir.string()).getInt("total"), 2 * kAdds);
}

// A batch reaches the file whole or not at all, even when the process dies inside it.
TEST_F(PrefsAddTest, BatchLandsWholeOrNotAtAllAcrossAKill) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Prefs p(dir.string());
        if (!p.persistent()) _exit(3);
        p.setInt("total", 10);
        const bool stored = p.batch([&] {
            p.setInt("last", 3);
            p.addInt("total", 5);
            // Inside the batch its own writes read back.
            if (p.getInt("total") != 15) _exit(5);
        });
        if (!stored) _exit(4);
        p.batch([&] {
            p.setInt("last", 4);
            p.addInt("total", 6);
            p.batch([&] { p.setString("inner", "x"); });  // joins the outer batch
            raise(SIGKILL);
        });
        _exit(6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

    Prefs p(dir.string());
    EXPECT_EQ(p.getInt("last"), 3);
    EXPECT_EQ(p.getInt("total"), 15);
    EXPECT_FALSE(p.hasKey("inner"));
    // The store is usable at once: no transaction was left open.
    EXPECT_TRUE(p.batch([&] { p.addInt("total", 1); }));
    EXPECT_EQ(Prefs(dir.string()).getInt("total"), 16);
}

}  // namespace
