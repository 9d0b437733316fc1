#pragma once
// The settings screen (also the pause screen).
#include <functional>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class Settings : public ComponentT<Settings> {
public:
    Ref<Zellik> zellik;
    Ref<Text> totalA;
    Ref<Text> totalB;
    Ref<Text> neonA;
    Ref<Text> neonB;

    void show(std::function<void()> onClosed);
    void onEnable() override;
    void okClicked();
    void goToMenu();
    void showShelfs();
    void shelfsClosed();

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("totalA", totalA, required);
        v("totalB", totalB, required);
        v("neonA", neonA, required);
        v("neonB", neonB, required);
    }

private:
    RuntimeOnly<std::function<void()>> onClosed;
};

}  // namespace zk
