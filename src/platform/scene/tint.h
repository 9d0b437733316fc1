#pragma once
// Something with a colour that animations can fade or tint: UI graphics and mesh renderers
// implement it, the animator drives it without knowing which one it holds.
#include "platform/scene/math.h"

namespace zk {

class Tintable {
public:
    virtual ~Tintable() = default;
    virtual Vec4 tint() const = 0;
    virtual void setTint(const Vec4& rgba) = 0;
};

}  // namespace zk
