#pragma once
// Finding font files the desktop's way: by family name through fontconfig, so that the game does
// not depend on where a distribution keeps its fonts.
#include <string>

namespace zk::ui {

struct FontMatch {
    std::string file;    // empty when no font was found
    std::string family;  // the family of the face found: another one when the wanted is missing
    std::string error;   // why nothing was found
    // Whether the face found is of the family asked for.
    bool exact = false;
};

// The best face of `family`, bold or regular, that SDL_ttf can open. `configFile` names a
// fontconfig configuration to use instead of the system's (for tests and unusual setups).
FontMatch findFont(const std::string& family, bool bold, const std::string& configFile = "");

// The game's UI faces: DejaVu Sans and DejaVu Sans Bold, or the nearest faces fontconfig has, with
// one log line when they are not DejaVu Sans and a clear one when there is no font at all.
struct GameFonts {
    std::string regular, bold;
};
GameFonts findGameFonts(const std::string& configFile = "");

inline constexpr const char* kGameFontFamily = "DejaVu Sans";

}  // namespace zk::ui
