// The settings file: defaults, overrides line by line, and lines it cannot use.
#include "content/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zk {
namespace {

TEST(SettingsFile, OverridesTheDefaultsItNamesAndReportsTheRest) {
    const auto path = std::filesystem::temp_directory_path() / ("zellik-settings-" + std::to_string(getpid()));
    struct Case {
        std::string text;
        std::string url;
        int32_t multiplier;
        size_t problems;
    };
    const Case cases[] = {
        {"", GameSettings::kDefaultRankingUrl, GameSettings::kDefaultRankingMultiplier, 0},
        {"# mine\n  ranking-url = https://r.example/z/ \r\n\nranking-multiplier=-12\n", "https://r.example/z/", -12, 0},
        {"ranking-url = ftp://r.example/\nranking-multiplier = 3000000000\nsound = off\njust words\n",
         GameSettings::kDefaultRankingUrl, GameSettings::kDefaultRankingMultiplier, 4},
        {"ranking-multiplier = 5\nranking-multiplier = x\n", GameSettings::kDefaultRankingUrl, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path) << c.text;
        GameSettings s;
        std::vector<std::string> problems;
        s.readFile(path.string(), problems);
        EXPECT_EQ(s.rankingUrl, c.url);
        EXPECT_EQ(s.rankingMultiplier, c.multiplier);
        EXPECT_EQ(problems.size(), c.problems);
        for (const std::string& p : problems) EXPECT_EQ(p.find("3000000000"), std::string::npos) << p;
    }
    std::filesystem::remove(path);
    GameSettings s;
    std::vector<std::string> problems;
    s.readFile(path.string(), problems);  // no file: nothing to say
    EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace zk
