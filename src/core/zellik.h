#pragma once
// The root component (routes the player between the menu, the level and the settings screen, and
// holds the shared sounds) and the main menu.
#include <functional>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace zk {

class Zellik : public ComponentT<Zellik> {
public:
    Ref<Menu> menu;
    Ref<Level> level;
    Ref<AudioSource> tapSound;
    Ref<AudioSource> blopSound;
    Ref<AudioSource> loopMenu;
    Ref<GameObject> background;
    Ref<Settings> settings;
    // Asked for by Escape in the menu; the window's loop ends the game, headless runs leave it unset.
    std::function<void()> onQuit;

    void update() override;
    void playClicked(int current);
    void goToMenu();

    void visitRefs(RefVisitor& v) override {
        v("menu", menu);
        v("level", level);
        v("tapSound", tapSound);
        v("blopSound", blopSound);
        v("loopMenu", loopMenu);
        v("background", background);
        v("settings", settings);
    }
};

class Menu : public ComponentT<Menu> {
public:
    Ref<Zellik> zellik;
    Ref<GameObject> mainMenu;

    void onEnable() override;
    void startClicked();
    void playClicked(int current);
    void dailyClicked();
    void hide() { gameObject().setActive(false); }
    void show() { gameObject().setActive(true); }
    void showSettings();
    void settingsClosed() { gameObject().setActive(true); }

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik);
        v("mainMenu", mainMenu);
    }
};

}  // namespace zk
