// The UI's font cache: bounded over many sizes, faces held by texts stay open, and a face file
// that failed to open is tried again later.
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/services/log.h"
#include "platform/ui/font_cache.h"
#include "ui_fixture.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Open at most: the faces held, plus per file the idle sizes kept and the one a holder has just
// let go of (it goes at the next open of that file).
size_t bound(size_t held, size_t idlePerFace) { return held + 2 * (idlePerFace + 1); }

TEST(FontCache, StaysBoundedOverManySizesAndKeepsHeldFaces) {
    ui::FontCache cache({kRegular, kBold, 4, 1.0});
    std::vector<std::shared_ptr<ui::FontFace>> held;
    for (int px : {30, 40, 50}) held.push_back(cache.get(px, false, 0));
    for (int px = 10; px < 400; ++px) {
        auto face = cache.get(px, px % 2 == 1, 0);
        ASSERT_NE(face, nullptr) << px;
        EXPECT_LE(cache.openCount(), bound(held.size() + 1, 4)) << px;
    }
    // Held faces were never closed: asking for their sizes gives the same faces.
    EXPECT_EQ(cache.get(40, false, 0), held[1]);
    held.clear();
    for (int px = 500; px < 520; ++px) cache.get(px, false, 0);
    EXPECT_LE(cache.openCount(), bound(0, 4));
}

TEST(FontCache, FailedFaceOpensLater) {
    const fs::path dir = fs::temp_directory_path() / ("zk-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "face.ttf";
    ui::FontCache cache({file.string(), kBold, 4, 1.0});
    LogCapture log;
    log.echo = false;
    EXPECT_EQ(cache.get(20, false, 10.0), nullptr);
    EXPECT_EQ(cache.get(20, false, 10.1), nullptr);
    EXPECT_NE(cache.get(20, true, 10.1), nullptr) << "the other face is not affected";
    fs::copy_file(kRegular, file);
    // Not tried again on every frame at the same size, but on another size or after a second.
    EXPECT_EQ(cache.get(20, false, 10.5), nullptr);
    EXPECT_NE(cache.get(20, false, 11.2), nullptr);
    fs::remove(file);
    EXPECT_EQ(cache.get(30, false, 12.0), nullptr);
    fs::copy_file(kRegular, file);
    EXPECT_NE(cache.get(31, false, 12.0), nullptr);
    int logged = 0;
    for (const auto& l : log.lines()) logged += l.find("cannot open font") != std::string::npos;
    EXPECT_EQ(logged, 2) << "once per failure, not once per frame";
    fs::remove_all(dir);
}

// Resizing the window lays every label out at new sizes: the faces open stay few.
TEST_F(UiTest, ResizingKeepsFewFontsOpen) {
    auto& o = rect("label", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200));
    Text& t = o.addComponent<Text>();
    t.fontSize = 60;
    t.text = "level 12";
    Text& b = rect("bold", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200)).addComponent<Text>();
    b.fontSize = 90;
    b.bold = true;
    b.text = "PERFECT";
    for (int w = 300; w <= 1000; w += 5) {
        engine.input().setScreenSize(w, w * 16 / 9);
        EXPECT_GT(t.preferredSize().x, 0);
        EXPECT_GT(b.preferredSize().x, 0);
        EXPECT_LE(ui::FontCache::global().openCount(), bound(2, ui::FontCache::Config{}.idleSizesPerFace)) << w;
    }
}

}  // namespace
}  // namespace zk::test
