#pragma once
// The vibration switch's game-wide flag and the short vibration the gadgets ask for.
#include "platform/scene/component.h"

namespace zk {

class Vibrations : public ComponentT<Vibrations> {
public:
    static inline bool active = true;
    void awake() override;
    // The short vibration the gadgets ask for; nothing while vibration is switched off.
    static void peek();
};

}  // namespace zk
