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
        // Seeds are unsigned 32-bit.
        {{"--seed", "0"}, true},
        {{"--seed", "-1"}, false},
        {{"--seed", "4294967296"}, false},
        // Reaction times from 0 to 1 s.
        {{"--autoplay", "--bot-reaction", "0"}, true},
        {{"--autoplay", "--bot-reaction", "0.25"}, true},
        {{"--autoplay", "--bot-reaction", "1"}, true},
        {{"--bot-reaction", "1.01"}, false},
        {{"--bot-reaction", "-0.1"}, false},
        {{"--bot-reaction", "nan"}, false},
        {{"--bot-reaction", "soon"}, false},
        {{"--bot-reaction"}, false},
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
    EXPECT_EQ(parse({}).options.botReaction, 0.0);
    EXPECT_EQ(parse({"--bot-reaction", "0.25"}).options.botReaction, 0.25);
}

TEST(CommandLine, BinaryContracts) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string data = " --data-dir " + dir.string();

    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--frames", "--data-dir", "--print-prefs", "--screenshot", "--at",
                            "--dump-column", "--level", "--seed", "--autoplay", "--levels", "--bot-reaction"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    EXPECT_EQ(run("--no-such-option").status, 2);
    EXPECT_EQ(run("--dump-column --level 2000000000" + data).status, 2);
    EXPECT_EQ(run("--headless --autoplay --levels 2147483647-2147483647" + data).status, 2);
    EXPECT_EQ(run("--headless --autoplay --levels 1-1 --bot-reaction 2" + data).status, 2);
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
                              "\"seconds\":", "\"speed\":", "\"arrows\":", "\"total\":", "\"last\":2",
                              "\"seed\":", "\"spent\":"})
        EXPECT_NE(play.out.find(field), std::string::npos) << field;
    // The new fields come last, after the ones other tools read.
    EXPECT_LT(play.out.find("\"last\":"), play.out.find("\"seed\":"));
    EXPECT_LT(play.out.find("\"seed\":"), play.out.find("\"spent\":"));
    fs::remove_all(dir);
}

// The value of "key" in the first JSON line of s, as text.
std::string field(const std::string& s, const std::string& key) {
    const size_t at = s.find("\"" + key + "\":");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 3;
    return s.substr(from, s.find_first_of(",}", from) - from);
}

// A run is repeated by its seed; a launch without one plays other columns.
TEST(CommandLine, SeedRepeatsARunAndEveryLaunchHasItsOwn) {
    const fs::path dir = fs::temp_directory_path() / ("zellik-seed-" + std::to_string(::getpid()));
    int n = 0;
    auto play = [&](const std::string& args) {
        const fs::path d = dir / std::to_string(n++);  // a fresh player for every run
        fs::create_directories(d);
        return run("--headless --autoplay --levels 2-3 --bot-reaction 0.25 --data-dir " + d.string() + args);
    };
    const Result a = play(" --seed 4000000000");
    const Result b = play(" --seed 4000000000");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(field(a.out, "seed"), "4000000000");
    EXPECT_EQ(a.out, b.out) << "same seed, same climb";
    const Result c = play("");
    const Result d = play("");
    EXPECT_EQ(c.status, 0);
    EXPECT_FALSE(field(c.out, "seed").empty());
    EXPECT_NE(field(c.out, "seed"), field(d.out, "seed"));
    EXPECT_NE(c.out, d.out);
    // The seed a launch reports repeats it.
    EXPECT_EQ(play(" --seed " + field(c.out, "seed")).out, c.out);
    fs::remove_all(dir);
}

}  // namespace
