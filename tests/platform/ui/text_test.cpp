// Text layout: line breaks, wrapping to the rectangle, alignment and the render cache.
#include <SDL_ttf.h>

#include <random>

#include "platform/ui/text_layout.h"
#include "ui_fixture.h"

namespace zk::test {
namespace {

TEST(TextLayout, WrapsWordsBreaksLongWordsAndKeepsLineBreaks) {
    ui::TextMeasure m(40, false);
    const int w = m.width("word word");  // room for two words a line, not three
    const auto lines = ui::wrapText("word word word word word\nx", m, w);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "word word");
    EXPECT_EQ(lines[1], "word word");
    EXPECT_EQ(lines[2], "word");
    EXPECT_EQ(lines[3], "x");
    for (const auto& l : lines) EXPECT_LE(m.width(l), w);

    const auto broken = ui::wrapText("abcdefghijklmnopqrstuvwxyz", m, m.width("abcde"));
    EXPECT_GT(broken.size(), 3u);
    std::string joined;
    for (const auto& l : broken) {
        EXPECT_LE(m.width(l), m.width("abcde"));
        joined += l;
    }
    EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");  // nothing lost or repeated

    EXPECT_EQ(ui::wrapText("level\n7", m, 0), (std::vector<std::string>{"level", "7"}));
    EXPECT_EQ(ui::wrapText("", m, 100), std::vector<std::string>{""});
}

// Counters and clocks are measured by sums of character widths, and repeated strings from a
// table: both must give exactly what the shaper gives, for any such string, size and face, and
// for strings that share a table slot.
TEST(TextLayout, QuickWidthsAreTheShapersWidths) {
    ASSERT_EQ(TTF_WasInit() > 0 || TTF_Init() == 0, true);
    std::mt19937 rng(5);
    const std::string summable = "0123456789.,:+-%sfx";
    for (bool bold : {false, true}) {
        for (int px : {17, 40, 80, 110}) {
            SCOPED_TRACE(testing::Message() << "px " << px << (bold ? " bold" : ""));
            TTF_Font* font = TTF_OpenFont(bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                                               : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", px);
            ASSERT_NE(font, nullptr);
            auto shaped = [&](const std::string& s) {
                int w = 0, h = 0;
                TTF_SizeUTF8(font, s.c_str(), &w, &h);
                return w;
            };
            ui::TextMeasure m(px, bold);
            std::vector<std::string> samples{"0", "12.34f", "9.97s", "f", "ff0", "100%", "-3", "x12"};
            for (int i = 0; i < 200; ++i) {
                std::string s(1 + rng() % 9, '0');
                for (char& c : s) c = summable[rng() % summable.size()];
                samples.push_back(s);
            }
            for (int i = 0; i < 400; ++i) samples.push_back("PERFECT " + std::to_string(i));
            samples.push_back("PERFECT !!!");
            samples.push_back("SPECTACULAR");
            for (int round = 0; round < 2; ++round)  // the second round reads the table
                for (const auto& s : samples) ASSERT_EQ(m.width(s), shaped(s)) << '"' << s << '"';
            TTF_CloseFont(font);
        }
    }
}

TEST_F(UiTest, LabelWrapsToItsRectangleAndAligns) {
    auto& o = rect("label", nullptr, Vec2(0.5f), Vec2(0), Vec2(400, 600));
    Text& t = o.addComponent<Text>();
    t.fontSize = 50;
    t.text = "the quick brown fox jumps over the lazy dog again and again";
    const auto lines = t.lines();
    EXPECT_GE(lines.size(), 3u);
    EXPECT_LE(t.preferredSize().x, 400.5f);
    EXPECT_GT(t.preferredSize().y, 2.5f * t.fontSize);  // three lines or more

    // The rendered picture sits in the rectangle by the alignment.
    t.align = Text::Align::Left;
    t.valign = Text::VAlign::Top;
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    const auto r = o.getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(quads()[0].min.x, r.min.x, 0.01f);
    EXPECT_NEAR(quads()[0].max.y, r.max.y, 0.01f);
    t.align = Text::Align::Right;
    t.valign = Text::VAlign::Bottom;
    engine.frame();
    EXPECT_NEAR(quads()[0].max.x, r.max.x, 0.01f);
    EXPECT_NEAR(quads()[0].min.y, r.min.y, 0.01f);

    // Wider rectangle, fewer lines.
    o.getComponent<RectTransform>()->setSize(Vec2(1000, 600));
    EXPECT_LT(t.lines().size(), lines.size());
}

TEST_F(UiTest, TextRendersAgainOnlyWhenItsLookChanges) {
    auto& o = rect("label", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200));
    Text& t = o.addComponent<Text>();
    t.text = "12.30s";
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    const auto first = quads()[0].image;
    ASSERT_TRUE(first);
    EXPECT_GT(first->width, 0);
    // Colour is the quad's tint: no new picture.
    t.color = Color(1, 0, 0, 1);
    engine.frame();
    EXPECT_EQ(quads()[0].image, first);
    EXPECT_EQ(quads()[0].color, Color(1, 0, 0, 1));
    // A scale animation stretches the quad, not the glyphs.
    o.setLocalScale(Vec3(1.5f));
    engine.frame();
    EXPECT_EQ(quads()[0].image, first);
    EXPECT_NEAR(quads()[0].max.x - quads()[0].min.x, first->width * 1.5f, 0.01f);
    t.setText("12.31s");
    engine.frame();
    EXPECT_NE(quads()[0].image, first);
    const auto second = quads()[0].image;
    t.bold = true;
    engine.frame();
    EXPECT_NE(quads()[0].image, second);
    // Empty text draws nothing but still counts as laid out.
    t.setText("");
    engine.frame();
    EXPECT_TRUE(quads().empty());
}

TEST_F(UiTest, GlyphPicturesAreWhiteWithCoverage) {
    auto& o = rect("label", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200));
    o.addComponent<Text>().text = "H";
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    const Image2D& img = *quads()[0].image;
    ASSERT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4);
    int opaque = 0, clear = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        if (img.rgba[i + 3] == 255) {
            ++opaque;
            EXPECT_EQ(img.rgba[i], 255);
        }
        if (img.rgba[i + 3] == 0) ++clear;
    }
    EXPECT_GT(opaque, 50);
    EXPECT_GT(clear, 50);
}

}  // namespace
}  // namespace zk::test
