// The command line and the config file of zellik-rankd.
#include "rankd/options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rankd_fixture.h"

namespace zk::rankd::test {
namespace {

// The smallest line that parses without a config file. Tests build on it so that the extra
// arguments are the only thing that can go wrong.
const std::vector<std::string> kRequired = {"--port", "0", "--db", "x.sqlite", "--multiplier", "7"};

// Works on a copy and puts the extras last, so an option already in kRequired can be given again
// and the later value counts: --multiplier 7 followed by --multiplier -2147483648 gives INT32_MIN.
std::vector<std::string> plus(std::vector<std::string> extra) {
    std::vector<std::string> a = kRequired;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

TEST(RankdOptions, CommandLineValuesAndDefaults) {
    ParseResult r = parseCommandLine(kRequired);
    // Stops the test at a failed parse, whose options would say nothing about the defaults checked
    // below.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.bind, "127.0.0.1");
    EXPECT_EQ(r.options.port, 0);
    EXPECT_EQ(r.options.multiplier, 7);

    r = parseCommandLine(plus({"--bind", "0.0.0.0", "--cost=70", "--try", "5", "--blocks", "10-12", "--rows", "3",
                               "--max-speed", "6.5", "--posts-per-minute", "2", "--now-offset", "-86400",
                               "--multiplier", "-2147483648", "--previous-multiplier", "48271", "--trusted-proxy",
                               "10.0.0.5", "--cert", "c.pem", "--key", "k.pem", "--free-tries", "yes", "--db",
                               "postgresql://rankd:pw@db.internal:5432/zellik?sslmode=require"}));
    ASSERT_EQ(r.error, "");
    const Options& o = r.options;
    EXPECT_EQ(o.bind, "0.0.0.0");
    EXPECT_EQ(o.cost, 70);
    EXPECT_EQ(o.tryPrice, 5);
    // One argument fills two fields: "10-12" is split at the dash into a minimum of 10 and a
    // maximum of 12.
    EXPECT_EQ(o.blocksMin, 10);
    EXPECT_EQ(o.blocksMax, 12);
    EXPECT_EQ(o.rows, 3);
    EXPECT_DOUBLE_EQ(o.maxSpeed, 6.5);
    EXPECT_EQ(o.postsPerMinute, 2);
    EXPECT_EQ(o.nowOffset, -86400);
    // The lowest value that fits in 32 bits is accepted; 2147483648, one above the highest, is
    // refused in the table of bad lines.
    EXPECT_EQ(o.multiplier, INT32_MIN);
    EXPECT_EQ(o.previousMultiplier, 48271);
    EXPECT_EQ(o.trustedProxy, "10.0.0.5");
    EXPECT_EQ(o.cert, "c.pem");
    EXPECT_EQ(o.key, "k.pem");
    EXPECT_EQ(o.db, "postgresql://rankd:pw@db.internal:5432/zellik?sslmode=require");
    // Left out, this option tests as false, which keeps it apart from a given multiplier such as
    // 48271.
    EXPECT_FALSE(parseCommandLine(kRequired).options.previousMultiplier);
    EXPECT_TRUE(o.freeTries);
    EXPECT_FALSE(parseCommandLine(kRequired).options.freeTries);
}

// The whole message is compared, so rewording an error means changing its row here. The empty line
// lacks all three required options yet reports --port, which fixes the order in which they are
// checked.
TEST(RankdOptions, BadCommandLinesNameTheirFault) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "--port is required"},
        {{"--port", "0", "--multiplier", "1"}, "--db is required"},
        {{"--port", "0", "--db", "f"}, "--multiplier is required"},
        {plus({"--port"}), "--port needs a value"},
        {plus({"--port", "65536"}), "--port must be a port from 0 to 65535"},
        {plus({"--multiplier", "2147483648"}), "--multiplier must be a 32-bit signed integer"},
        {plus({"--blocks", "30-18"}), "--blocks must be MIN-MAX with 1 <= MIN <= MAX <= 10000"},
        {plus({"--blocks", "12"}), "--blocks must be MIN-MAX with 1 <= MIN <= MAX <= 10000"},
        {plus({"--max-speed", "fast"}), "--max-speed must be units per second, from 0.001 to 10"},
        {plus({"--rows", "0"}), "--rows must be a number of rows from 1 to 10000"},
        {plus({"--free-tries", "1"}), "--free-tries must be yes or no"},
        {plus({"--colour", "red"}), "unknown option --colour"},
        {plus({"--cert", "c.pem"}), "--cert and --key go together"},
        {plus({"--key", "k.pem"}), "--cert and --key go together"},
        {plus({"--trusted-proxy", "proxy.internal"}), "--trusted-proxy must be an IP address"},
        {plus({"--previous-multiplier", "x"}), "--previous-multiplier must be a 32-bit signed integer"},
        {plus({"stray"}), "unexpected argument \"stray\""},
        {plus({"--config", "/nonexistent/rankd.conf"}), "cannot read config file \"/nonexistent/rankd.conf\""},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCommandLine(c.args).error, c.error) << c.error;
    // Help is recognised even though the required options are absent.
    EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

TEST(RankdOptions, ConfigFileLines) {
    struct Case {
        const char* text;
        const char* error;  // "" when the text is good
    } cases[] = {
        {"# a comment\n\n  port = 8080  \ndb=/var/lib/rank.sqlite # trailing comment\r\nmultiplier = -5\n"
         "cost = 60\ntry = 10\nblocks = 5-9\nrows = 20\nmax-speed = 7.5\nposts-per-minute = 4\nbind = ::1\n",
         ""},
        {"port 8080\n", "f.conf:1: expected key = value"},
        {"\n\nspeed = 3\n", "f.conf:3: unknown key \"speed\""},
        {"rows = many\n", "f.conf:1: rows must be a number of rows from 1 to 10000"},
        // The testing aid is for the command line only.
        {"now-offset = 86400\n", "f.conf:1: unknown key \"now-offset\""},
    };
    for (const auto& c : cases) {
        // Fresh options for each row, so nothing set by an earlier text carries over.
        Options o;
        EXPECT_EQ(applyConfigText(c.text, "f.conf", o), c.error) << c.text;
    }
    Options o;
    // Applies the first row again to look at the values it sets, so the good text has to stay
    // first in the table.
    ASSERT_EQ(applyConfigText(cases[0].text, "f.conf", o), "");
    EXPECT_EQ(o.port, 8080);
    EXPECT_EQ(o.db, "/var/lib/rank.sqlite");
    EXPECT_EQ(o.multiplier, -5);
    EXPECT_EQ(o.cost, 60);
    EXPECT_EQ(o.tryPrice, 10);
    EXPECT_EQ(o.blocksMin, 5);
    EXPECT_EQ(o.blocksMax, 9);
    EXPECT_EQ(o.rows, 20);
    EXPECT_DOUBLE_EQ(o.maxSpeed, 7.5);
    EXPECT_EQ(o.postsPerMinute, 4);
    EXPECT_EQ(o.bind, "::1");
}

// The required options come only from the file here, so the check for missing ones must run after
// the file has been merged in.
TEST(RankdOptions, TheCommandLineWinsOverTheConfigFile) {
    // Has to outlive the loop, since each parse reads the config file from this directory.
    TempDir dir;
    const std::string conf = (dir.path / "rankd.conf").string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the first parse opens the file.
    std::ofstream(conf) << "port = 9000\ndb = from-file.sqlite\nmultiplier = 3\ncost = 80\n";
    // Before or after --config on the line, the command line's value stands.
    for (auto args : {std::vector<std::string>{"--cost", "5", "--config", conf},
                      std::vector<std::string>{"--config", conf, "--cost", "5"}}) {
        ParseResult r = parseCommandLine(args);
        ASSERT_EQ(r.error, "");
        // The file says 80 and the line says 5; the other three values have no rival on the line
        // and come from the file.
        EXPECT_EQ(r.options.cost, 5);
        EXPECT_EQ(r.options.port, 9000);
        EXPECT_EQ(r.options.db, "from-file.sqlite");
        EXPECT_EQ(r.options.multiplier, 3);
    }
}

}  // namespace
}  // namespace zk::rankd::test
