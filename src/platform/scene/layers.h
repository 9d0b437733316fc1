#pragma once
// Render layers, chosen by name. The engine names its own few; a game names the other numbers it
// uses at start-up. The renderer's culling masks and the physics layer matrix are both indexed by
// these numbers.
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zk {

constexpr int kLayerCount = 32;

namespace Layers {
// The number of the layer with this name, or -1 when no layer has it.
int fromName(std::string_view name);
// The name of a layer number; "" for an unnamed or out-of-range number.
std::string_view name(int layer);
// A mask with the bit of each named layer set; unknown names are ignored.
uint32_t mask(std::initializer_list<std::string_view> names);
// Gives a layer number a name (a later call for the same number renames it). The engine's own
// layers keep their names: false, and nothing changes, for one of those or an out-of-range number.
bool define(int layer, std::string_view name);

constexpr int Default = 0;
constexpr int TransparentFX = 1;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
}  // namespace Layers

}  // namespace zk
