#pragma once
// The main menu.
#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class Menu : public ComponentT<Menu> {
public:
    Ref<Zellik> zellik;
    Ref<GameObject> mainMenu;
    Ref<Ranking> ranking;

    void onEnable() override;
    void startClicked();
    void playClicked(int current);
    void dailyClicked();
    void hide() { gameObject().setActive(false); }
    void show() { gameObject().setActive(true); }
    void showSettings();
    void settingsClosed() { gameObject().setActive(true); }
    // The ranking screen closed: the menu's buttons come back.
    void rankingClosed();

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("mainMenu", mainMenu, required);
        v("ranking", ranking, required);
    }
};


}  // namespace zk
