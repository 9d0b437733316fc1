/*
 * Keeps one shared table of layer names, filled with the engine's own on first use; define changes
 * the other entries and the lookups scan or index it.
 */
#include "platform/scene/layers.h"

#include <array>
#include <string>

namespace zk::Layers {
namespace {
bool builtIn(int layer) {
    return layer == Default || layer == TransparentFX || layer == IgnoreRaycast || layer == UI;
}

std::array<std::string, kLayerCount>& table() {
    static std::array<std::string, kLayerCount> n = [] {
        std::array<std::string, kLayerCount> a;
        a[Default] = "Default";
        a[TransparentFX] = "TransparentFX";
        a[IgnoreRaycast] = "Ignore Raycast";
        a[UI] = "UI";
        return a;
    }();
    return n;
}
}  // namespace

int fromName(std::string_view name) {
    // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them,
    // 3 at start-up.
    if (name.empty()) return -1;
    const auto& n = table();
    for (int i = 0; i < kLayerCount; ++i)
        if (n[i] == name) return i;
    return -1;
}

// The view points into the table, so renaming that layer can invalidate it.
std::string_view name(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return table()[layer];
}

uint32_t mask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (auto n : names) {
        int l = fromName(n);
        // Unsigned, so layer 31 shifts validly; UI alone gives 1u << 5 = 32.
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

bool define(int layer, std::string_view name) {
    if (layer < 0 || layer >= kLayerCount || builtIn(layer)) return false;
    // Duplicates are accepted; fromName then returns the lowest number.
    table()[layer] = name;
    return true;
}

}  // namespace zk::Layers
