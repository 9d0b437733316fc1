#pragma once
// The main menu, and the label on it that shows which level the play button starts.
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

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("mainMenu", mainMenu, required);
        v("ranking", ranking, required);
    }
};

class MenuLevelLabel : public ComponentT<MenuLevelLabel> {
public:
    Ref<Text> text;  // the Text on the same object when not set
    void onEnable() override;
    void visitRefs(RefVisitor& v) override { v("text", text); }
};

}  // namespace zk
