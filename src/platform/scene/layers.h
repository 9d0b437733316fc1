#pragma once
// Render layers, chosen by name from one fixed table. The renderer's culling masks and the
// physics layer matrix are both indexed by these numbers.
#include <cstdint>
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

constexpr int Default = 0;
constexpr int TransparentFX = 1;
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
constexpr int Ball = 8;
constexpr int Invisible = 9;
constexpr int Gadget = 10;
constexpr int Ghost = 11;
constexpr int Sky = 12;
constexpr int Shop = 13;
}  // namespace Layers

}  // namespace zk
