#pragma once
// The UI's open fonts: one SDL_ttf face per (file, pixel size), shared by every text using it.
// A text keeps the face of its current size; sizes nobody uses any more stay open for reuse, a
// few per face, least recently used first out, so resizing the window does not pile up faces. A
// face file that fails to open is tried again on another size or after a pause, not every frame.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk::ui {

struct FontFace;  // one open face at one size (defined with the text code)

class FontCache {
public:
    struct Config {
        std::string regular;  // font files
        std::string bold;
        size_t idleSizesPerFace = 8;  // sizes kept open per file while no text uses them
        double retrySeconds = 1.0;    // before a failed file is tried again at the same size
    };
    explicit FontCache(Config config);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The face at `px` (clamped to 1..1024), null when it cannot be opened. `now` in seconds, any
    // steady clock.
    std::shared_ptr<FontFace> get(int px, bool bold, double now);
    // Faces open now: those in the cache and those still held by texts.
    size_t openCount() const { return *live_; }

    // The game's fonts (DejaVu Sans and its bold), on the steady clock.
    static FontCache& global();
    static double now();

private:
    struct Entry {
        int px;
        bool bold;
        uint64_t lastUse;
        std::shared_ptr<FontFace> face;
    };
    struct Failure {
        bool failed = false;
        int px = 0;
        double at = 0;
    };
    Config config_;
    std::vector<Entry> entries_;
    Failure failures_[2];  // regular, bold
    uint64_t clock_ = 0;
    std::shared_ptr<size_t> live_ = std::make_shared<size_t>(0);  // outlives the cache for late holders
};

}  // namespace zk::ui
