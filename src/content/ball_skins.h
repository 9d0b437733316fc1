#pragma once
// The ball skins of the shop, by shelf line, and the meshes that dress them.
#include <vector>

#include "content/templates.h"

namespace zk::content {

struct BallSkins {
    std::vector<GameObject*> gifts;   // the daily gift line: given one a day, never sold
    std::vector<GameObject*> arrows;  // priced in arrows, the default cyan ball first
    std::vector<GameObject*> neon;    // priced in neon units
};

// Builds every skin template; the default skin (t.skin) joins the arrow line as its first ball.
BallSkins buildBallSkins(Scene& scene, const Assets& a, Templates& t);

}  // namespace zk::content
