#pragma once
// Shows on the menu which level the play button starts.
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class MenuLevelLabel : public ComponentT<MenuLevelLabel> {
public:
    Ref<Text> text;  // the Text on the same object when not set
    void onEnable() override;
    void visitRefs(RefVisitor& v) override { v("text", text); }
};

}  // namespace zk
