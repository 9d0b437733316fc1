// A label whose text changes every frame (the HUD clock) is redrawn into its own picture when
// nobody else holds it: the picture must then look exactly like a fresh one of the new text, and
// carry a new version so a renderer uploads it again.
#include "ui_fixture.h"

namespace zk::test {
namespace {

struct Change {
    const char* from;
    const char* to;
};

void PrintTo(const Change& c, std::ostream* os) { *os << '"' << c.from << "\" -> \"" << c.to << '"'; }

class TextRedraw : public UiTest, public ::testing::WithParamInterface<Change> {};

TEST_P(TextRedraw, ChangedTextLooksLikeAFreshLabel) {
    const Change c = GetParam();
    auto& o = rect("label", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200));
    Text& t = o.addComponent<Text>();
    t.setText(c.from);
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    const Image2D* before = quads()[0].image.get();  // not held: free to be redrawn in place
    const uint64_t beforeVersion = before->version;

    t.setText(c.to);
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    const std::shared_ptr<const Image2D> redrawn = quads()[0].image;
    ASSERT_TRUE(redrawn);
    if (redrawn.get() == before) {
        EXPECT_GT(redrawn->version, beforeVersion);
    }

    // The same text on a label that never showed anything else.
    o.setActive(false);
    auto& o2 = rect("fresh", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200));
    o2.addComponent<Text>().setText(c.to);
    engine.frame();
    ASSERT_EQ(quads().size(), 1u);
    const Image2D& fresh = *quads()[0].image;
    EXPECT_EQ(redrawn->width, fresh.width);
    EXPECT_EQ(redrawn->height, fresh.height);
    EXPECT_TRUE(redrawn->rgba == fresh.rgba) << "left-over or missing pixels after the redraw";
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRedraw,
                         ::testing::Values(Change{"8888.88s", "1.11s"},  // narrower: old ink must go
                                           Change{"1.11s", "8888.88s"},  // wider: the picture grows
                                           Change{"12.30s", "12.31s"},   // same size, new glyph
                                           Change{"12.30s", "two words"}));

// A picture someone still holds (a quad kept by a caller) is never changed under them.
TEST_F(UiTest, HeldTextPictureStaysAsItWas) {
    auto& o = rect("label", nullptr, Vec2(0.5f), Vec2(0), Vec2(600, 200));
    Text& t = o.addComponent<Text>();
    t.setText("12.30s");
    engine.frame();
    const std::shared_ptr<const Image2D> held = quads()[0].image;
    const std::vector<uint8_t> pixels = held->rgba;
    const uint64_t version = held->version;
    t.setText("99.99s");
    engine.frame();
    EXPECT_NE(quads()[0].image, held);
    EXPECT_EQ(held->version, version);
    EXPECT_TRUE(held->rgba == pixels);
}

}  // namespace
}  // namespace zk::test
