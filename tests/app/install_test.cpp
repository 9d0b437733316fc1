// An installed game: `cmake --install` lays out the two programs so that the game finds its
// ranking service, with a menu entry that starts it, its icon, AppStream metadata and manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/local_ranking.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// Runs the real install step and shell commands against a throwaway directory, then checks what
// landed there. One test builds a fake tree by hand and changes it step by step to pin down the
// search order of `app::findRankd`; the other installs the built tree under a temporary prefix and
// runs the result. Both work inside a `TempDir`, and commands go through `sh`, which hands back
// exit status and output together so that a failed check can print what the command said.
struct Shell {
    int status = -1;
    std::string out;
};

// Reads until end of file before `pclose`, so the command has finished writing when its status is
// collected. The status stays -1 if the pipe can't be opened or a signal ended the command, so
// neither passes for success.
Shell sh(const std::string& cmd) {
    Shell r;
    if (FILE* f = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) r.out.append(buf, n);
        const int st = pclose(f);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

bool have(const char* program) { return sh(std::string("command -v ") + program + " >/dev/null").status == 0; }

struct TempDir {
    // The process id keeps test processes running at once apart. Tests within one process get the
    // same path, so only one `TempDir` may be alive at a time.
    fs::path path = fs::temp_directory_path() / ("zk-install-" + std::to_string(::getpid()));
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

void touch(const fs::path& p, bool executable) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    // Replaces the whole mode, so touching an existing file again switches its executable bit:
    // 0600 becomes 0700.
    fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Install, GameLooksForTheRankingServiceBesideItselfThenWhereItIsInstalled) {
    TempDir t;
    const fs::path games = t.path / "usr/games";
    const fs::path installed = t.path / "usr/lib/zellik/zellik-rankd";
    fs::create_directories(games);
    EXPECT_EQ(app::findRankd(games.string()), "") << "nothing there";
    touch(installed, false);
    EXPECT_EQ(app::findRankd(games.string()), "") << "not executable";
    touch(installed, true);
    EXPECT_EQ(app::findRankd(games.string()), installed.string());
    // Directories normally carry execute bits, so an executable check alone would accept this one.
    fs::create_directories(games / "zellik-rankd");
    EXPECT_EQ(app::findRankd(games.string()), installed.string()) << "a folder of that name is skipped";
    // The folder must go first, because `touch` can't open a file where a directory stands.
    fs::remove(games / "zellik-rankd");
    touch(games / "zellik-rankd", true);
    EXPECT_EQ(app::findRankd(games.string()), (games / "zellik-rankd").string()) << "beside the game comes first";
}

TEST(Install, InstalledLayoutHangsTogether) {
    TempDir t;
    const fs::path prefix = t.path / "prefix";
    const Shell install = sh(std::string(ZK_CMAKE_COMMAND) + " --install " + ZK_BINARY_DIR + " --prefix " + prefix.string());
    ASSERT_EQ(install.status, 0) << install.out;

    const fs::path game = prefix / "games/zellik";
    ASSERT_TRUE(fs::exists(game));
    EXPECT_EQ(app::findRankd(game.parent_path().string()), (prefix / "lib/zellik/zellik-rankd").string())
        << "the installed game finds the installed service";
    EXPECT_TRUE(fs::exists(prefix / "share/icons/hicolor/scalable/apps/org.example.zellik.svg"));
    EXPECT_TRUE(fs::exists(prefix / "share/man/man6/zellik.6.gz"));

    // The menu entry's command is the installed game, and it runs.
    const fs::path desktop = prefix / "share/applications/org.example.zellik.desktop";
    std::ifstream in(desktop);
    const std::string entry{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The newlines on both sides demand the whole line, so a `TryExec=` key or extra arguments
    // won't match. An unreadable file leaves `entry` empty and fails here too.
    EXPECT_NE(entry.find("\nExec=" + game.string() + "\n"), std::string::npos) << entry;
    const Shell help = sh(game.string() + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: zellik"), std::string::npos);

    // The desktop's own checkers accept the entry and the metadata without the network.
    if (have("desktop-file-validate")) {
        const Shell v = sh("desktop-file-validate " + desktop.string());
        // The validator can print warnings and still exit with 0, so its output must be empty as
        // well.
        EXPECT_TRUE(v.status == 0 && v.out.empty()) << v.out;
    }
    if (have("appstreamcli")) {
        const Shell v = sh("appstreamcli validate --no-net " + (prefix / "share/metainfo/org.example.zellik.metainfo.xml").string());
        EXPECT_EQ(v.status, 0) << v.out;
    }
}

}  // namespace
}  // namespace zk::test
