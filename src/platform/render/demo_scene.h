#pragma once
// A small scene of the engine's own, to look at the renderer: a camera at +z looking at a turning
// flat-shaded octagonal column of coloured segments, a sky gradient, a sphere, a transparent
// box and a particle burst.
#include "platform/scene/scene.h"

namespace zk {

struct DemoSceneColors {
    static constexpr Vec4 skyBottom{0.98f, 0.80f, 0.55f, 1};
    static constexpr Vec4 skyTop{0.20f, 0.35f, 0.75f, 1};
    static constexpr Vec4 segments[3] = {{0.90f, 0.20f, 0.25f, 1}, {0.20f, 0.75f, 0.35f, 1}, {0.25f, 0.40f, 0.95f, 1}};
    static constexpr Vec4 sphere{1.0f, 0.85f, 0.10f, 1};
};

void buildDemoScene(Scene& scene);

}  // namespace zk
