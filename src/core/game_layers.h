#pragma once
// The game's render layers: the numbers it uses above the engine's own, and their names, which
// the ball and the signs look up.

namespace zk {

namespace GameLayers {
constexpr int Ball = 8;
constexpr int Invisible = 9;
constexpr int Gadget = 10;
constexpr int Ghost = 11;
constexpr int Sky = 12;
constexpr int Shop = 13;
// A turbine carrying the ball: it meets only the gadgets, never the ball it carries or the faces
// it flies along.
constexpr int Turbine = 14;
}  // namespace GameLayers

// Names the layers above in the engine's table; calling it again changes nothing.
void registerGameLayers();

}  // namespace zk
