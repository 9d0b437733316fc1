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

}  // namespace zk::content
