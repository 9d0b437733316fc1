// Text layout and rasterising with SDL2_ttf; Image and RawImage drawing.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/services/log.h"
#include "platform/ui/font_cache.h"
#include "platform/ui/font_lookup.h"
#include "platform/ui/text_layout.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_internal.h"

namespace zk {
namespace {

// What the quick width rule (below) found for one face at one size.
struct SummableWidths {
    bool ok = false;
    int alone[128] = {};   // the width of the character by itself
    int before[128] = {};  // what it adds when another character follows
};

size_t utf8Next(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

}  // namespace

namespace ui {

struct FontFace {
    TTF_Font* font = nullptr;
    uint64_t id = 0;  // never reused, unlike the pointer: keys the table of recent widths
    bool summableChecked = false;
    int summableAsks = 0;  // summable strings measured before the check
    SummableWidths summable;
};

FontCache::FontCache(Config config) : config_(std::move(config)) {}

FontCache::~FontCache() = default;

double FontCache::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

FontCache& FontCache::global() {
    // Looked up once, through fontconfig, when the first text needs a face.
    static FontCache cache([] {
        const GameFonts fonts = findGameFonts();
        return Config{fonts.regular, fonts.bold};
    }());
    return cache;
}

std::shared_ptr<FontFace> FontCache::get(int px, bool bold, double now) {
    px = std::clamp(px, 1, 1024);
    ++clock_;
    for (Entry& e : entries_)
        if (e.px == px && e.bold == bold) {
            e.lastUse = clock_;
            return e.face;
        }
    Failure& failed = failures_[bold];
    if (failed.failed && failed.px == px && now - failed.at < config_.retrySeconds) return nullptr;
    const std::string& file = bold ? config_.bold : config_.regular;
    if (file.empty()) return nullptr;  // no font was found at all: said once, at the lookup
    // Every face holds one count of SDL_ttf's initialisation, so the library stays up as long as
    // any face does, whatever is destroyed first at exit.
    if (TTF_Init() != 0) {
        if (!failed.failed)
            logLine(std::string("ui: text falls back to approximate layout: TTF_Init failed: ") + TTF_GetError());
        failed = {true, px, now};
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), px);
    if (!font) {
        if (!failed.failed)
            logLine("ui: cannot open font " + file + ": " + TTF_GetError() +
                    "; its text falls back to approximate layout until it opens");
        TTF_Quit();
        failed = {true, px, now};
        return nullptr;
    }
    if (failed.failed) logLine("ui: font " + file + " opens again");
    failed = {};
    static uint64_t nextId = 0;
    auto* raw = new FontFace;
    raw->font = font;
    raw->id = ++nextId;
    std::shared_ptr<size_t> live = live_;
    ++*live;
    std::shared_ptr<FontFace> face(raw, [live](FontFace* f) {
        TTF_CloseFont(f->font);
        TTF_Quit();
        --*live;
        delete f;
    });
    entries_.push_back({px, bold, clock_, face});
    // Sizes no text holds any more go, oldest use first, beyond the few kept for reuse.
    size_t idle = 0;
    for (const Entry& e : entries_) idle += e.bold == bold && e.face.use_count() == 1;
    while (idle > config_.idleSizesPerFace) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->bold == bold && it->face.use_count() == 1 &&
                (oldest == entries_.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        entries_.erase(oldest);
        --idle;
    }
    return face;
}

TextMeasure::TextMeasure(int px, bool bold) : px_(std::max(1, px)) {
    font_ = FontCache::global().get(px_, bold, FontCache::now());
}

bool TextMeasure::hasFont() const { return font_ != nullptr; }

namespace {
// Counters and clocks show a new string nearly every frame: shaping each one costs a few dozen
// heap blocks in HarfBuzz. Strings made only of the characters below are laid out by sums
// instead: a character followed by another takes its advance, the last one its own width. That
// rule is checked once per face and size against the shaper itself, on every pair of these
// characters and on every pair around a digit; a face that breaks it anywhere (kerning, ink past
// the advance of an inner character, ligatures) keeps shaping every string.
constexpr char kSummable[] = "0123456789.,:+-%sfx";
constexpr size_t kSummableCount = sizeof kSummable - 1;

int shapedWidth(TTF_Font* font, const char* s) {
    int w = 0, h = 0;
    return TTF_SizeUTF8(font, s, &w, &h) == 0 ? w : -1;
}

SummableWidths checkSummable(TTF_Font* font) {
    SummableWidths m;
    char one[2] = {0, 0}, two[3] = {0, 0, 0}, three[4] = {0, '0', 0, 0};
    one[0] = '0';
    const int zero = shapedWidth(font, one);
    if (zero <= 0) return m;
    for (char c : std::string_view(kSummable, kSummableCount)) {
        one[0] = two[0] = c;
        two[1] = '0';
        m.alone[int(c)] = shapedWidth(font, one);
        m.before[int(c)] = shapedWidth(font, two) - zero;
        if (m.alone[int(c)] <= 0) return m;
    }
    for (char a : std::string_view(kSummable, kSummableCount))
        for (char b : std::string_view(kSummable, kSummableCount)) {
            two[0] = three[0] = a;
            two[1] = three[2] = b;
            if (shapedWidth(font, two) != m.before[int(a)] + m.alone[int(b)]) return m;
            if (shapedWidth(font, three) != m.before[int(a)] + m.before['0'] + m.alone[int(b)]) return m;
        }
    m.ok = true;
    return m;
}

// -1 when `s` is not made of summable characters or the face does not follow the rule.
int summedWidth(FontFace& face, const std::string& s) {
    for (char c : s)
        if (c <= 0 || !std::memchr(kSummable, c, kSummableCount)) return -1;
    if (!face.summableChecked) {
        // The check shapes some 700 strings (a couple of milliseconds a face): a string that
        // stays as it is (a level number, a price) is measured once and remembered, so the
        // first one is shaped like any other; the check waits for a second, as a counter asks.
        if (++face.summableAsks < 2) return -1;
        face.summable = checkSummable(face.font);
        face.summableChecked = true;
    }
    const SummableWidths& m = face.summable;
    if (!m.ok) return -1;
    int w = m.alone[int(s.back())];
    for (size_t i = 0; i + 1 < s.size(); ++i) w += m.before[int(s[i])];
    return w;
}

// Short strings shaped lately (praise that comes back, a caption shown again), per face and
// size, in a fixed table: a repeat costs neither shaping nor an allocation.
class RecentWidths {
public:
    static constexpr size_t kMaxLength = 31, kSlots = 256;
    bool find(uint64_t font, const std::string& s, int& w) const {
        const Entry& e = slots_[slotOf(font, s)];
        if (e.font != font || e.length != s.size() || std::memcmp(e.text, s.data(), s.size()) != 0) return false;
        w = e.width;
        return true;
    }
    void store(uint64_t font, const std::string& s, int w) {
        if (s.size() > kMaxLength) return;
        Entry& e = slots_[slotOf(font, s)];
        e.font = font;
        e.length = static_cast<uint8_t>(s.size());
        std::memcpy(e.text, s.data(), s.size());
        e.width = w;
    }

private:
    struct Entry {
        uint64_t font = 0;
        uint8_t length = 0;
        char text[kMaxLength];
        int width = 0;
    };
    static size_t slotOf(uint64_t font, const std::string& s) {
        size_t h = static_cast<size_t>(font);
        for (unsigned char c : s) h = h * 131 + c;
        return h % kSlots;
    }
    Entry slots_[kSlots];
};

RecentWidths& recentWidths() {
    static RecentWidths r;
    return r;
}
}  // namespace

int TextMeasure::width(const std::string& s) const {
    if (s.empty()) return 0;
    if (font_) {
        if (const int w = summedWidth(*font_, s); w >= 0) return w;
        int w = 0, h = 0;
        if (recentWidths().find(font_->id, s, w)) return w;
        if (TTF_SizeUTF8(font_->font, s.c_str(), &w, &h) == 0) {
            recentWidths().store(font_->id, s, w);
            return w;
        }
    }
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i = utf8Next(s, i)) ++n;
    return static_cast<int>(std::lround(n * px_ * 0.55));
}

int TextMeasure::lineHeight() const {
    if (font_) return TTF_FontLineSkip(font_->font);
    return static_cast<int>(std::lround(px_ * 1.17));
}

std::vector<std::string> wrapText(const std::string& text, const TextMeasure& m, int maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (maxWidth <= 0) {
            lines.push_back(para);
        } else {
            std::string line;
            size_t i = 0;
            while (i <= para.size()) {
                size_t sp = para.find(' ', i);
                if (sp == std::string::npos) sp = para.size();
                std::string word = para.substr(i, sp - i);
                i = sp + 1;
                if (word.empty() && sp < para.size()) {
                    line += ' ';  // keep runs of spaces inside a line
                    continue;
                }
                const std::string tryLine = line.empty() ? word : line + " " + word;
                if (m.width(tryLine) <= maxWidth || line.empty()) {
                    line = tryLine;
                } else {
                    lines.push_back(line);
                    line = word;
                }
                // A word wider than the line is broken between characters.
                while (m.width(line) > maxWidth) {
                    size_t cut = 0;
                    for (size_t j = utf8Next(line, 0); j <= line.size(); j = utf8Next(line, j)) {
                        if (m.width(line.substr(0, j)) > maxWidth) break;
                        cut = j;
                        if (j == line.size()) break;
                    }
                    if (cut == 0) cut = utf8Next(line, 0);
                    if (cut >= line.size()) break;
                    lines.push_back(line.substr(0, cut));
                    line = line.substr(cut);
                }
            }
            lines.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace ui

// ---- Text ----------------------------------------------------------------------------------------

struct Text::Cache {
    std::string text;
    int px = 0;
    int wrapWidth = 0;
    bool bold = false;
    Align align = Align::Center;
    std::vector<std::string> lines;
    int lineHeight = 0;
    Vec2 sizePx{0};
    std::shared_ptr<Image2D> image;  // null without a font
    bool stale = false;              // image shows an older layout; redrawn before use
    std::shared_ptr<ui::FontFace> font;  // the face of this layout, kept open while the text shows it
    int upcomingPx = 0;                  // the size the upcoming texts were measured at
};

namespace {

// Rasterises the lines white into one picture (rows bottom to top), each line aligned.
std::shared_ptr<Image2D> rasterise(const std::vector<std::string>& lines, const ui::FontFace* face,
                                   Text::Align align, int lineHeight, int width,
                                   std::shared_ptr<Image2D> reuse) {
    if (!face || width <= 0 || lines.empty()) return nullptr;
    TTF_Font* font = face->font;
    // A picture nobody else holds (last frame's quads are gone) is redrawn in place under a new
    // version: a clock changing every frame then costs no allocation.
    std::shared_ptr<Image2D> img;
    if (reuse && reuse.use_count() == 1) {
        img = std::move(reuse);
        ++img->version;
    } else {
        img = std::make_shared<Image2D>();
    }
    img->width = width;
    img->height = lineHeight * static_cast<int>(lines.size());
    if (img->height <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(img->width) * img->height * 4;
    if (bytes > img->rgba.capacity()) img->rgba.reserve(bytes + bytes / 4);  // room for a wider text
    img->rgba.assign(bytes, 0);
    const SDL_Color white{255, 255, 255, 255};
    for (size_t li = 0; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines[li].c_str(), white);
        if (!s) continue;
        SDL_Surface* conv = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (conv) {
            if (SDL_MUSTLOCK(conv)) SDL_LockSurface(conv);
            const int w = std::min(conv->w, width);
            const int x0 = align == Text::Align::Left ? 0
                           : align == Text::Align::Right ? width - w
                                                         : (width - w) / 2;
            const int top = static_cast<int>(li) * lineHeight;
            for (int y = 0; y < std::min(conv->h, lineHeight); ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) +
                                                                    static_cast<size_t>(y) * conv->pitch);
                const int iy = img->height - 1 - (top + y);
                uint8_t* out = img->rgba.data() + (static_cast<size_t>(iy) * img->width + x0) * 4;
                for (int x = 0; x < w; ++x) {
                    const uint32_t p = row[x];
                    out[x * 4 + 0] = static_cast<uint8_t>(p >> 16);
                    out[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
                    out[x * 4 + 2] = static_cast<uint8_t>(p);
                    out[x * 4 + 3] = static_cast<uint8_t>(p >> 24);
                }
            }
            if (SDL_MUSTLOCK(conv)) SDL_UnlockSurface(conv);
            if (conv != s) SDL_FreeSurface(conv);
        }
        SDL_FreeSurface(s);
    }
    return img;
}

// The layout of a text for a given pixel size and wrap width, reusing the cache when it matches.
const Text::Cache& layoutFor(const Text& t, std::shared_ptr<Text::Cache>& cache, int px, int wrapWidth,
                             bool wantImage) {
    if (!cache) cache = std::make_shared<Text::Cache>();
    Text::Cache& c = *cache;
    bool same = c.px == px && c.wrapWidth == wrapWidth && c.bold == t.bold && c.text == t.text &&
                c.align == t.align && c.lineHeight > 0;
    // Laid out without its face (it failed to open): laid out again once the face opens. The cache
    // answers at once between its retries.
    if (same && !c.font && !t.text.empty() && ui::TextMeasure(px, t.bold).face()) same = false;
    if (!same) {
        c.text = t.text;
        c.px = px;
        c.wrapWidth = wrapWidth;
        c.bold = t.bold;
        c.align = t.align;
        ui::TextMeasure m(px, t.bold);
        c.font = m.face();
        // One line that fits (a counter, a clock, a praise) wraps to itself: kept in place, so
        // changing it costs no allocation.
        const bool oneLine = t.text.find('\n') == std::string::npos;
        int w = oneLine ? m.width(t.text) : 0;
        if (oneLine && (wrapWidth <= 0 || w <= wrapWidth)) {
            c.lines.resize(1);
            c.lines[0] = t.text;
        } else {
            c.lines = ui::wrapText(t.text, m, wrapWidth);
            w = 0;
            for (const auto& l : c.lines) w = std::max(w, m.width(l));
        }
        c.lineHeight = std::max(1, m.lineHeight());
        c.sizePx = Vec2(static_cast<float>(w), static_cast<float>(c.lineHeight * c.lines.size()));
        c.stale = c.image != nullptr;
    }
    if (wantImage && (!c.image || c.stale) && !t.text.empty()) {
        c.image = rasterise(c.lines, c.font.get(), t.align, c.lineHeight, static_cast<int>(c.sizePx.x),
                            std::move(c.image));
        c.stale = false;
    } else if (c.stale && t.text.empty()) {
        c.image.reset();
        c.stale = false;
    }
    return c;
}

struct TextGeometry {
    int px = 1;
    int wrapWidth = 0;
    float scale = 1;
    RectTransform::Rect layout;
    ui::Affine xf;
};

TextGeometry geometryOf(const Text& t) {
    TextGeometry g;
    ui::Node n;
    Canvas* c = nullptr;
    if (t.object() && ui::nodeOf(t.gameObject(), n, &c)) {
        g.scale = c->scaleFactor();
        g.layout = n.layout;
        g.xf = n.xf;
    }
    g.px = std::max(1, static_cast<int>(std::lround(t.fontSize * g.scale)));
    g.wrapWidth = t.wrap ? std::max(1, static_cast<int>(std::floor(g.layout.size().x * g.scale + 0.5f))) : 0;
    return g;
}

}  // namespace

std::vector<std::string> Text::lines() const {
    const TextGeometry g = geometryOf(*this);
    return layoutFor(*this, *cache_, g.px, g.wrapWidth, false).lines;
}

Vec2 Text::preferredSize() const {
    const TextGeometry g = geometryOf(*this);
    return layoutFor(*this, *cache_, g.px, g.wrapWidth, false).sizePx / g.scale;
}

float Text::measureWidth(const std::string& s) const {
    const TextGeometry g = geometryOf(*this);
    if (s.empty()) return 0;
    return static_cast<float>(ui::TextMeasure(g.px, bold).width(s)) / g.scale;
}

void Text::draw(UiDraw& d) const {
    if (text.empty()) {
        // Keep the room a first text needs: a label that starts empty (a praise) must not
        // allocate when it is first filled in, in the middle of a level.
        if (!*cache_) {
            *cache_ = std::make_shared<Cache>();
            (*cache_)->lines.reserve(1);
        }
        const int px = std::max(1, static_cast<int>(std::lround(fontSize * d.scale)));
        if (!upcoming.empty() && (*cache_)->upcomingPx != px) {
            (*cache_)->upcomingPx = px;
            const ui::TextMeasure m(px, bold);
            for (const std::string& s : upcoming) (void)m.width(s);
        }
        return;
    }
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * d.scale)));
    const int wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(d.layout.size().x * d.scale + 0.5f))) : 0;
    // Headless, a label keeps its size and place in the overlay but is never rasterised.
    const Renderer* renderer = Renderer::current();
    const bool pixels = !renderer || renderer->drawsPixels();
    const Cache& c = layoutFor(*this, *cache_, px, wrapWidth, pixels);
    if (pixels && !c.image) return;
    const Vec2 sz = c.sizePx / d.scale;
    const RectTransform::Rect& r = d.layout;
    Vec2 mn;
    mn.x = align == Align::Left ? r.min.x : align == Align::Right ? r.max.x - sz.x : r.center().x - sz.x * 0.5f;
    mn.y = valign == VAlign::Top ? r.max.y - sz.y : valign == VAlign::Bottom ? r.min.y : r.center().y - sz.y * 0.5f;
    d.quad({mn, mn + sz}, color, pixels ? c.image : nullptr);
}

// ---- Image and RawImage --------------------------------------------------------------------------

namespace {
// A white anti-aliased disc: circles, and the corners of rounded rectangles.
std::shared_ptr<const Image2D> disc() {
    static std::shared_ptr<const Image2D> img = [] {
        auto im = std::make_shared<Image2D>();
        constexpr int N = 128;
        im->width = im->height = N;
        im->rgba.resize(N * N * 4);
        const float r = N * 0.5f;
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
                const float a = std::clamp(r - d, 0.0f, 1.0f);
                uint8_t* p = &im->rgba[(static_cast<size_t>(y) * N + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(std::lround(a * 255));
            }
        return std::shared_ptr<const Image2D>(std::move(im));
    }();
    return img;
}
}  // namespace

void Image::draw(UiDraw& d) const {
    const RectTransform::Rect& r = d.layout;
    if (sprite || shape == Shape::Rect) {
        d.quad(r, color, sprite);
        return;
    }
    if (shape == Shape::Circle) {
        d.quad(r, color, disc());
        return;
    }
    const Vec2 sz = r.size();
    const float rad = std::max(0.0f, std::min({cornerRadius, sz.x * 0.5f, sz.y * 0.5f}));
    if (rad <= 0) {
        d.quad(r, color);
        return;
    }
    const auto img = disc();
    const float x0 = r.min.x, x1 = r.min.x + rad, x2 = r.max.x - rad, x3 = r.max.x;
    const float y0 = r.min.y, y1 = r.min.y + rad, y2 = r.max.y - rad, y3 = r.max.y;
    // Top row, middle band, bottom row; corners take quarters of the disc.
    d.quad({{x0, y2}, {x1, y3}}, color, img, {0, 0.5f, 0.5f, 1});
    if (x2 > x1) d.quad({{x1, y2}, {x2, y3}}, color, img, {0.5f, 0.5f, 0.5f, 1});
    d.quad({{x2, y2}, {x3, y3}}, color, img, {0.5f, 0.5f, 1, 1});
    if (y2 > y1) d.quad({{x0, y1}, {x3, y2}}, color);
    d.quad({{x0, y0}, {x1, y1}}, color, img, {0, 0, 0.5f, 0.5f});
    if (x2 > x1) d.quad({{x1, y0}, {x2, y1}}, color, img, {0.5f, 0, 0.5f, 0.5f});
    d.quad({{x2, y0}, {x3, y1}}, color, img, {0.5f, 0, 1, 0.5f});
}

void RawImage::draw(UiDraw& d) const { d.quad(d.layout, color, nullptr, uvRect, texture); }

}  // namespace zk
