// The command line's contracts: options, exit codes and the JSON other tools read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/options.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
};

Result run(const std::string& args) {
    const std::string cmd = std::string(ZK_BINARY_DIR) + "/zellik " + args + " 2>/dev/null";
    Result r;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) r.out.append(buf, n);
        const int st = pclose(f);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

TEST(CommandLine, ParsesAndRejects) {
    using zk::app::parse;
    struct Case { std::vector<std::string> args; bool ok; };
    const Case cases[] = {
        {{"--headless", "--frames", "10"}, true},
        {{"--dump-column", "--level", "13", "--seed", "4294967295"}, true},
        {{"--autoplay", "--levels", "3-7"}, true},
        {{"--levels", "7-3"}, false},
        {{"--levels", "0-3"}, false},
        {{"--frames"}, false},
        {{"--frames", "-1"}, false},
        {{"--seed", "abc"}, false},
        {{"--at", "nan?"}, false},
        {{"--data-dir", ""}, false},
        {{"--width", "10"}, false},
        {{"--bogus"}, false},
        // Numbered levels go up to 1000000.
        {{"--dump-column", "--level", "1000000"}, true},
        {{"--dump-column", "--level", "1000001"}, false},
        {{"--dump-column", "--level", "2000000000"}, false},
        {{"--dump-column", "--level", "99999999999"}, false},
        {{"--autoplay", "--levels", "999999-1000000"}, true},
        {{"--autoplay", "--levels", "1-1000001"}, false},
        {{"--autoplay", "--levels", "2147483647-2147483647"}, false},
        {{"--open", "shop"}, true},
        {{"--open", "end"}, true},
        {{"--open", "Shop"}, false},
        {{"--open", "ranking"}, false},
        {{"--open"}, false},
    };
    for (const Case& c : cases) {
        auto r = parse(c.args);
        EXPECT_EQ(r.error.empty(), c.ok) << c.args.front() << " " << r.error;
    }
    for (const char* bad : {"--level", "--levels"}) {
        const std::string e = parse({bad, bad == std::string("--level") ? "1000001" : "5-1000001"}).error;
        EXPECT_NE(e.find("1000000"), std::string::npos) << e;
    }
    auto r = parse({"--autoplay", "--levels", "3-7", "--seed", "9"});
    ASSERT_TRUE(r.options.levels);
    EXPECT_EQ(r.options.levels->first, 3);
    EXPECT_EQ(r.options.levels->second, 7);
    EXPECT_EQ(*r.options.seed, 9u);
}

TEST(CommandLine, BinaryContracts) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string data = " --data-dir " + dir.string();

    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--frames", "--data-dir", "--print-prefs", "--screenshot", "--at",
                            "--dump-column", "--level", "--seed", "--autoplay", "--levels", "--open"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    EXPECT_EQ(run("--no-such-option").status, 2);
    EXPECT_EQ(run("--headless --frames 1 --open shelves" + data).status, 2);
    for (const char* screen : {"menu", "shop", "settings", "end"})
        EXPECT_EQ(run(std::string("--headless --frames 2 --open ") + screen + data + "/open").status, 0) << screen;
    EXPECT_EQ(run("--dump-column --level 2000000000" + data).status, 2);
    EXPECT_EQ(run("--headless --autoplay --levels 2147483647-2147483647" + data).status, 2);
    EXPECT_EQ(run("--headless --frames 30" + data).status, 0);

    // The first run stored the fresh-install keys.
    Result prefs = run("--print-prefs" + data);
    EXPECT_EQ(prefs.status, 0);
    EXPECT_EQ(prefs.out, "{\"cyan\":{\"type\":\"int\",\"value\":1},\"selected\":{\"type\":\"string\",\"value\":\"cyan\"}}\n");

    Result a = run("--dump-column --level 13 --seed 77" + data);
    Result b = run("--dump-column --level 13 --seed 77" + data);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out) << "same seed, same column";
    for (const char* field : {"\"level\":13", "\"totalBlocks\":22", "\"timeScale\":", "\"zone\":4", "\"blocks\":[",
                              "\"template\":", "\"name\":", "\"blop\":true", "\"turn\":", "\"rewards\":", "\"y\":",
                              "\"connectorY\":", "\"materials\":[", "\"endTube\":{", "\"initialBlock\":{"})
        EXPECT_NE(a.out.find(field), std::string::npos) << field;
    EXPECT_NE(run("--dump-column --level 13 --seed 78" + data).out, a.out);

    Result play = run("--headless --autoplay --levels 1-2" + data);
    EXPECT_EQ(play.status, 0);
    EXPECT_EQ(std::count(play.out.begin(), play.out.end(), '\n'), 2);
    for (const char* field : {"\"level\":1,", "\"level\":2,", "\"blocks\":5", "\"timeScale\":", "\"completed\":true",
                              "\"seconds\":", "\"speed\":", "\"arrows\":", "\"total\":", "\"last\":2"})
        EXPECT_NE(play.out.find(field), std::string::npos) << field;
    fs::remove_all(dir);
}

}  // namespace
