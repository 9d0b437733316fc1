// Fonts come from fontconfig by family name: the system's DejaVu Sans, whatever folder holds it; the
// nearest face when it is missing; and a clear error when there is no font at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "platform/ui/font_lookup.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

TEST(FontLookup, FindsDejaVuSansOnTheSystem) {
    for (bool bold : {false, true}) {
        const ui::FontMatch m = ui::findFont(ui::kGameFontFamily, bold);
        ASSERT_FALSE(m.file.empty()) << m.error;
        EXPECT_TRUE(m.exact) << m.family;
        EXPECT_TRUE(fs::exists(m.file));
        EXPECT_EQ(fs::path(m.file).filename(), bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    }
}

// A fontconfig of its own whose only font folder holds the given system faces.
struct PrivateFonts {
    fs::path dir = fs::temp_directory_path() / ("zk-fontconfig-" + std::to_string(::getpid()));
    fs::path config = dir / "fonts.conf";
    explicit PrivateFonts(const std::vector<std::pair<std::string, bool>>& faces) {
        fs::remove_all(dir);
        fs::create_directories(dir / "faces");
        for (const auto& [family, bold] : faces) {
            const std::string file = ui::findFont(family, bold).file;
            fs::copy_file(file, dir / "faces" / fs::path(file).filename());
        }
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              << "<fontconfig><dir>" << (dir / "faces").string() << "</dir><cachedir>"
                              << (dir / "cache").string() << "</cachedir></fontconfig>\n";
    }
    ~PrivateFonts() { fs::remove_all(dir); }
};

TEST(FontLookup, GoesThroughFontconfigAndSaysWhatIsMissing) {
    struct Case {
        std::vector<std::pair<std::string, bool>> installed;
        std::string regular, bold;  // file names found, empty for none
        std::string logged;         // in the game's log lines, empty for nothing logged
    };
    const Case cases[] = {
        {{{"DejaVu Sans", false}, {"DejaVu Sans", true}}, "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", ""},
        // No bold face: the regular one stands in, and that is the same family.
        {{{"DejaVu Sans", false}}, "DejaVuSans.ttf", "DejaVuSans.ttf", ""},
        {{{"DejaVu Serif", false}}, "DejaVuSerif.ttf", "DejaVuSerif.ttf", "using DejaVu Serif"},
        {{}, "", "", "ui: error: no scalable font found through fontconfig for \"DejaVu Sans\""},
    };
    for (const Case& c : cases) {
        PrivateFonts fonts(c.installed);
        LogCapture log;
        log.echo = false;
        const ui::GameFonts found = ui::findGameFonts(fonts.config.string());
        const std::string where = (c.installed.empty() ? "no fonts" : c.installed.front().first);
        EXPECT_EQ(fs::path(found.regular).filename().string(), c.regular) << where;
        EXPECT_EQ(fs::path(found.bold).filename().string(), c.bold) << where;
        // Found in the private folder, not at a fixed path.
        if (!c.regular.empty()) {
            EXPECT_EQ(fs::path(found.regular).parent_path(), fonts.dir / "faces") << where;
        }
        std::string lines;
        for (const auto& l : log.lines()) lines += l + "\n";
        if (c.logged.empty()) {
            EXPECT_EQ(lines, "") << where;
        } else {
            EXPECT_NE(lines.find(c.logged), std::string::npos) << where << ": " << lines;
            EXPECT_NE(lines.find("fonts-dejavu-core"), std::string::npos) << lines;
        }
    }
    EXPECT_NE(ui::findFont("DejaVu Sans", false, "/nonexistent/fonts.conf").error, "");
}

}  // namespace
}  // namespace zk::test
