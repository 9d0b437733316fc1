#pragma once
// The colour zones' palettes: a sky gradient and the octagon colours of each zone.
#include <vector>

#include "platform/render/render.h"

namespace zk::content {

struct Palette {
    Color skyBottom, skyTop;
    std::vector<Color> octagons;
};

// Six zones; neighbours differ in lightness as well as hue so they stay apart for colour-blind
// players.
const std::vector<Palette>& palettes();

// The same zones for colour-blind players: hues from a set that stays apart under every common
// colour blindness, and each block colour a clear step in lightness from its neighbours.
const std::vector<Palette>& safePalettes();

// A gadget material's colour in the usual and the colour-blind palette (by the Assets' field).
struct GadgetColours {
    Color downArrow, stopper, wall, gem;
};
const GadgetColours& safeGadgetColours();

}  // namespace zk::content
