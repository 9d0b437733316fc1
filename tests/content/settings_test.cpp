// The settings file: defaults, overrides line by line, and lines it cannot use.
#include "content/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zk {
namespace {

// Each row is written to a temporary file and read into a fresh GameSettings, so no row inherits
// values from the one before it.
TEST(SettingsFile, OverridesTheDefaultsItNamesAndReportsTheRest) {
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("zellik-settings-" + std::to_string(getpid()));
    struct Case {
        std::string text;
        std::string url;
        int32_t multiplier;
        size_t problems;
    };
    // In the third row each of the four lines is one problem; 3000000000 does not fit an int32_t,
    // whose largest value is 2147483647. In the last row the bad second line leaves the 5 from the
    // first in place.
    const Case cases[] = {
        {"", GameSettings::kDefaultRankingUrl, GameSettings::kDefaultRankingMultiplier, 0},
        {"# mine\n  ranking-url = https://r.example/z/ \r\n\nranking-multiplier=-12\n", "https://r.example/z/", -12, 0},
        {"ranking-url = ftp://r.example/\nranking-multiplier = 3000000000\nsound = off\njust words\n",
         GameSettings::kDefaultRankingUrl, GameSettings::kDefaultRankingMultiplier, 4},
        {"ranking-multiplier = 5\nranking-multiplier = x\n", GameSettings::kDefaultRankingUrl, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // readFile opens it.
        std::ofstream(path) << c.text;
        GameSettings s;
        std::vector<std::string> problems;
        s.readFile(path.string(), problems);
        EXPECT_EQ(s.rankingUrl, c.url);
        EXPECT_EQ(s.rankingMultiplier, c.multiplier);
        EXPECT_EQ(problems.size(), c.problems);
        // A problem must not quote the value it refused.
        for (const std::string& p : problems) EXPECT_EQ(p.find("3000000000"), std::string::npos) << p;
    }
    std::filesystem::remove(path);
    GameSettings s;
    // The render scale: auto, or a plain decimal share of 0.25 to 1; anything else keeps the last.
    struct Scale {
        const char* value;
        bool ok, automatic;
        float share;
    };
    // One GameSettings goes through all rows, so their order matters: auto keeps the 0.5 set
    // before it, and each refused value leaves the 0.25 accepted last.
    for (Scale c : {Scale{"0.5", true, false, 0.5f}, Scale{"auto", true, true, 0.5f}, Scale{"1", true, false, 1.0f},
                    Scale{"0.25", true, false, 0.25f}, Scale{"0.2", false, false, 0.25f}, Scale{"1.01", false, false, 0.25f},
                    Scale{".5", false, false, 0.25f}, Scale{"0.5.1", false, false, 0.25f}, Scale{"5e-1", false, false, 0.25f},
                    Scale{"", false, false, 0.25f}, Scale{"nan", false, false, 0.25f}}) {
        std::string problem;
        EXPECT_EQ(s.set("render-scale", c.value, problem), c.ok) << c.value;
        EXPECT_EQ(problem.empty(), c.ok) << c.value;
        EXPECT_EQ(s.renderScaleAuto, c.automatic) << c.value;
        EXPECT_FLOAT_EQ(s.renderScale, c.share) << c.value;
    }
    s = GameSettings();
    std::vector<std::string> problems;
    s.readFile(path.string(), problems);  // no file: nothing to say
    EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace zk
