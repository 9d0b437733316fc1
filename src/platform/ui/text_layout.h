#pragma once
// Line layout of UI text in pixels: measuring with the UI font (DejaVuSans, or an approximate
// advance per character when the font cannot be loaded) and greedy word wrapping.
#include <memory>
#include <string>
#include <vector>

namespace zk::ui {

struct FontFace;

class TextMeasure {
public:
    TextMeasure(int px, bool bold);
    bool hasFont() const;
    int width(const std::string& utf8) const;  // px
    int lineHeight() const;                    // px between baselines
    // The face measured with; holding it keeps it open (null without a font).
    const std::shared_ptr<FontFace>& face() const { return font_; }

private:
    std::shared_ptr<FontFace> font_;
    int px_;
};

// Splits at '\n', then wraps words to maxWidth px (0: no wrapping); a word wider than a line is
// broken between characters. Always at least one line.
std::vector<std::string> wrapText(const std::string& text, const TextMeasure& m, int maxWidth);

}  // namespace zk::ui
