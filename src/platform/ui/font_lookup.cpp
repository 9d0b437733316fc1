/*
 * Finds font files through fontconfig by family and weight, and picks the regular and bold files
 * for the game's text. Each lookup loads a configuration, matches against it and frees it on
 * return. A match is the nearest face fontconfig has, so the result also says whether the family
 * is the one asked for. Failure is an empty file path with an error text, which findGameFonts()
 * logs while still returning the empty path.
 */
#include "platform/ui/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/services/log.h"

namespace zk::ui {
namespace {

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Returns a copy, because fontconfig's string belongs to the pattern and goes away with it. Only
// the first value is read; a missing one gives an empty string.
std::string patternString(FcPattern* p, const char* object) {
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, object, 0, &v) != FcResultMatch || !v) return {};
    return reinterpret_cast<const char*>(v);
}

// The system's configuration, or the one in `configFile`; null when it cannot be loaded.
ConfigPtr loadConfig(const std::string& configFile) {
    // This call loads the configuration and its fonts together; a configuration from a given file
    // needs the separate parse and build steps below.
    if (configFile.empty()) return ConfigPtr(FcInitLoadConfigAndFonts());
    ConfigPtr config(FcConfigCreate());
    if (config && (!FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue) ||
                   !FcConfigBuildFonts(config.get())))
        config.reset();
    return config;
}

FontMatch match(FcConfig* config, const std::string& family, bool bold) {
    FontMatch m;
    PatternPtr want(FcPatternCreate());
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the configuration's
    // rules, such as family aliases, and the second fills in what the pattern leaves unset.
    FcConfigSubstitute(config, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    PatternPtr found(FcFontMatch(config, want.get(), &result));
    if (found) {
        // SDL_ttf opens TrueType and OpenType faces only; a bitmap font is no use at any size.
        const std::string format = patternString(found.get(), FC_FONTFORMAT);
        // Stays false if the face does not say that it is scalable, so such a face is refused.
        FcBool scalable = FcFalse;
        FcPatternGetBool(found.get(), FC_SCALABLE, 0, &scalable);
        if (scalable && (format == "TrueType" || format == "CFF")) {
            m.file = patternString(found.get(), FC_FILE);
            m.family = patternString(found.get(), FC_FAMILY);
        }
    }
    // Covers both no match at all and a match refused above for its format.
    if (m.file.empty()) {
        m.error = "no scalable font found through fontconfig for \"" + family + "\"" + (bold ? " bold" : "");
        return m;
    }
    // Letter case does not count, so "dejavu sans" would be an exact match for "DejaVu Sans". Only
    // the first family name of the face is compared.
    m.exact = FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(m.family.c_str()),
                                 reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    return m;
}

std::string configError(const std::string& configFile) {
    return "fontconfig could not load its configuration" + (configFile.empty() ? "" : " " + configFile);
}

}  // namespace

FontMatch findFont(const std::string& family, bool bold, const std::string& configFile) {
    ConfigPtr config = loadConfig(configFile);
    if (!config) return FontMatch{{}, {}, configError(configFile)};
    return match(config.get(), family, bold);
}

GameFonts findGameFonts(const std::string& configFile) {
    GameFonts fonts;
    ConfigPtr config = loadConfig(configFile);  // once for both faces: loading is most of the cost
    for (bool bold : {false, true}) {
        // If the configuration did not load, both faces get the same error, and it is logged once
        // for each.
        const FontMatch m = config ? match(config.get(), kGameFontFamily, bold) : FontMatch{{}, {}, configError(configFile)};
        if (m.file.empty()) {
            logLine("ui: error: " + m.error + "; text cannot be drawn (install the fonts-dejavu-core package)");
        } else if (!m.exact) {
            logLine("ui: " + std::string(kGameFontFamily) + (bold ? " Bold" : "") + " not found through fontconfig; using " +
                    m.family + " (" + m.file + ") instead (install the fonts-dejavu-core package)");
        }
        (bold ? fonts.bold : fonts.regular) = m.file;
    }
    return fonts;
}

}  // namespace zk::ui
