#pragma once
// The root component: routes the player between the menu, the level and the settings screen, and
// holds the shared sounds.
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
    Ref<GameSpeed> gameSpeed;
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
        v("gameSpeed", gameSpeed);
    }
};

}  // namespace zk
