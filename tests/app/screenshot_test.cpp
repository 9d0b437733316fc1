// The three pictures CI looks at, made by the game binary itself: the menu, a level with its HUD
// and a praise on screen, and the end-of-level screen. Each is checked for what it must show.
#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // Share of pixels in the box (fractions of the picture, y from the top) within `tol` of rgb.
    double share(double x0, double y0, double x1, double y1, int r, int g, int b, int tol = 40) const {
        int hit = 0, all = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = px.get() + (y * w + x) * 3;
                ++all;
                hit += std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
            }
        return all ? double(hit) / all : 0;
    }
};

Picture load(const std::string& path) {
    Picture p;
    int n = 0;
    p.px.reset(stbi_load(path.c_str(), &p.w, &p.h, &n, 3));
    return p;
}

std::string run(const std::string& args) {
    // Mesa keeps allocations until exit: a sanitizer build's leak check would fail the game.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(ZK_BINARY_DIR) + "/zellik " + args + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        if (pclose(f) != 0) out = "FAILED:" + out;
    }
    return out;
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zellik-shots-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string data(const std::string& name) { return "--data-dir " + (dir / name).string(); }
    fs::path dir;
};

TEST_F(Screenshots, MenuLevelWithPraiseAndEndScreen) {
    const std::string menu = (dir / "menu.png").string();
    ASSERT_EQ(run("--screenshot " + menu + " --frames 5 " + data("a")).rfind("FAILED", 0), std::string::npos);
    Picture m = load(menu);
    if (!m.px) GTEST_SKIP() << "no picture: no OpenGL context on this machine";
    ASSERT_EQ(m.w, 540);
    EXPECT_GT(m.share(0.3, 0.54, 0.7, 0.62, 255, 115, 89), 0.5) << "the PLAY button";
    EXPECT_GT(m.share(0.15, 0.21, 0.85, 0.31, 255, 255, 255), 0.15) << "the title";

    // The run is deterministic: a first run tells when the ball reaches the tube.
    const std::string line = run("--headless --autoplay --levels 1-1 " + data("b"));
    const size_t at = line.find("\"seconds\":");
    ASSERT_NE(at, std::string::npos) << line;
    const double seconds = std::atof(line.c_str() + at + 10);

    const std::string praise = (dir / "praise.png").string();
    run("--autoplay --levels 1-1 --screenshot " + praise + " --at " + std::to_string(seconds + 0.45) + " " + data("c"));
    Picture p = load(praise);
    ASSERT_TRUE(p.px);
    EXPECT_GT(p.share(0.25, 0.27, 0.75, 0.37, 255, 255, 217, 30), 0.03) << "the praise sentence";
    EXPECT_GT(p.share(0.0, 0.02, 0.25, 0.12, 255, 255, 255, 30), 0.02) << "the level caption of the HUD";

    const std::string end = (dir / "end.png").string();
    run("--autoplay --levels 1-1 --screenshot " + end + " --at " + std::to_string(seconds + 3.0) + " " + data("d"));
    Picture e = load(end);
    ASSERT_TRUE(e.px);
    EXPECT_GT(e.share(0.3, 0.72, 0.7, 0.8, 255, 115, 89), 0.5) << "the NEXT button";
    EXPECT_GT(e.share(0.35, 0.24, 0.65, 0.34, 255, 217, 77, 40), 0.05) << "the level number";
}

}  // namespace
