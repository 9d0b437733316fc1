// Every screen laid out in portrait, landscape and tall windows: what it shows stays inside the
// window and nothing covers anything else.
#include <string>
#include <vector>

#include "support/game_fixture.h"

namespace zk::test {
namespace {

using Rect = RectTransform::Rect;

Rect unite(const Rect& a, const Rect& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// What a node shows: a text's lines where they fall in its box (glyphs fill about the font size
// of each line's height), a picture's rectangle, or else what its children show. A part switched
// off (the gift view while the result shows) shows nothing.
bool inkOf(const GameObject& g, Rect& out) {
    if (!g.activeSelf()) return false;
    const Rect r = g.getComponent<RectTransform>()->canvasRect();
    if (const Text* t = g.getComponent<Text>()) {
        if (t->text.empty()) return false;
        const Vec2 s = t->preferredSize() * Vec2(1, 1 / 1.17f);
        const float x = t->align == Text::Align::Left    ? r.min.x
                        : t->align == Text::Align::Right ? r.max.x - s.x
                                                         : r.center().x - s.x * 0.5f;
        const Vec2 lo(x, r.center().y - s.y * 0.5f);
        out = {lo, lo + s};
        return true;
    }
    if (g.getComponent<Image>()) {
        out = r;
        return true;
    }
    bool any = false;
    for (const auto& c : g.children()) {
        Rect cr;
        if (!inkOf(*c, cr)) continue;
        out = any ? unite(out, cr) : cr;
        any = true;
    }
    return any;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

struct Window {
    int width, height;
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.width << 'x' << w.height; }

class ScreenLayout : public GameFixture, public ::testing::WithParamInterface<Window> {};

TEST_P(ScreenLayout, NothingOverlapsAndAllStaysInView) {
    const Window w = GetParam();
    engine->input().setScreenSize(w.width, w.height);
    // The longest praise, as it shows over the climb.
    gs.levelGUI->perfecterText->sentenceA->setText("SPECTACULAR");
    // Parts that show only a moment: both tutorial fingers and the share notice.
    gs.howToPlay->fingerR->setActive(true);
    gs.howToPlay->fingerL->setActive(true);
    gs.shareButton->copied->setActive(true);
    frames(1);
    GameObject& ui = *gs.menu->gameObject().parent();
    const Vec2 view = ui.getComponent<Canvas>()->size();
    for (const char* screen : {"Menu/MainMenu", "HUD", "EndLevel", "Settings", "HowToPlay", "Ranking",
                               "Ranking/PlayerForm/Panel", "Ranking/GettingPrice/Panel"}) {
        SCOPED_TRACE(screen);
        const GameObject* root = ui.find(screen);
        ASSERT_NE(root, nullptr);
        std::vector<std::pair<std::string, Rect>> shown;
        for (const auto& c : root->children()) {
            const std::string& n = c->name;
            // A drop shadow sits on its text by design; an empty text shows nothing.
            if (n.size() > 1 && n.back() == 'B' && root->find(n.substr(0, n.size() - 1) + "A")) continue;
            Rect ink;
            if (inkOf(*c, ink)) shown.emplace_back(n, ink);
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            const Rect& a = shown[i].second;
            EXPECT_TRUE(a.min.x >= 0 && a.min.y >= 0 && a.max.x <= view.x && a.max.y <= view.y)
                << shown[i].first << " leaves the window";
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(overlap(a, shown[j].second)) << shown[i].first << " covers " << shown[j].first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenLayout,
                         ::testing::Values(Window{540, 960}, Window{900, 700}, Window{1280, 720},
                                           Window{540, 1170}, Window{800, 800}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace zk::test
