/*
 * Checks that a folder's lock admits one holder at a time, and that it comes free both when the
 * holder goes out of scope and when its process is killed. Each test works in a fresh temporary
 * folder.
 */
#include "platform/services/dir_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using zk::DirLock;
using State = zk::DirLock::State;

namespace {

fs::path makeDir() {
    std::string tmpl = (fs::temp_directory_path() / "zk-lock-XXXXXX").string();
    // mkdtemp fills in the X's inside tmpl itself, so the path is built from that buffer after the
    // call. An empty path means failure.
    return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

TEST(DirLock, OneHolderPerFolderUntilItLetsGo) {
    const fs::path dir = makeDir(), other = makeDir();
    ASSERT_FALSE(dir.empty());
    {
        DirLock a(dir.string());
        EXPECT_EQ(a.state(), State::Held) << a.error();
        DirLock b(dir.string());
        EXPECT_EQ(b.state(), State::InUse);
        EXPECT_NE(b.error().find(DirLock::kFileName), std::string::npos) << b.error();
        EXPECT_EQ(DirLock(other.string()).state(), State::Held);
    }
    EXPECT_EQ(DirLock(dir.string()).state(), State::Held);
    // No lock file can exist under a plain file.
    std::ofstream(dir / "plain") << "x";
    EXPECT_EQ(DirLock((dir / "plain").string()).state(), State::Unavailable);
    fs::remove_all(dir);
    fs::remove_all(other);
}

// A holder that is killed never closes its lock; the system lets go of it.
TEST(DirLock, KilledHolderReleasesTheFolder) {
    const fs::path dir = makeDir();
    ASSERT_FALSE(dir.empty());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        DirLock lock(dir.string());
        const char c = lock.state() == State::Held ? 'y' : 'n';
        // Written only once the constructor is through, so the parent's read also tells it that
        // the lock attempt is over.
        if (write(ready[1], &c, 1) != 1) _exit(3);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(DirLock(dir.string()).state(), State::InUse);
    kill(pid, SIGKILL);
    int status = 0;
    // kill returns before the process is necessarily gone; reaping it first keeps the next attempt
    // from racing its exit.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(DirLock(dir.string()).state(), State::Held);
    fs::remove_all(dir);
}

}  // namespace
