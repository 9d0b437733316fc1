#include "platform/scene/layers.h"

#include <array>

namespace zk::Layers {
namespace {
constexpr std::array<std::string_view, kLayerCount> kNames = [] {
    std::array<std::string_view, kLayerCount> n{};
    n[Default] = "Default";
    n[TransparentFX] = "TransparentFX";
    n[IgnoreRaycast] = "Ignore Raycast";
    n[UI] = "UI";
    n[Ball] = "Ball";
    n[Invisible] = "Invisible";
    n[Gadget] = "Gadget";
    n[Ghost] = "Ghost";
    n[Sky] = "Sky";
    n[Shop] = "Shop";
    return n;
}();
}  // namespace

int fromName(std::string_view name) {
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (kNames[i] == name) return i;
    return -1;
}

std::string_view name(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return kNames[layer];
}

uint32_t mask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (auto n : names) {
        int l = fromName(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

}  // namespace zk::Layers
