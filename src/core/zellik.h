#pragma once
// The root component: routes the player between the menu, the level and the settings screen, and
// holds the shared sounds.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"
#include "platform/services/json_value.h"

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
    Ref<ShelfsGUI> shelfsGUI;
    Ref<GameSpeed> gameSpeed;
    // Asked for by Escape in the menu; the window's loop ends the game, headless runs leave it unset.
    std::function<void()> onQuit;

    // Builds the ball shop once; the scene wakes the root after wiring it.
    void awake() override;
    void update() override;
    void playClicked(int current);
    void goToMenu();
    // Plays the daily challenge of today's ranking document (read by readRankingDocument).
    void playChallenge(const JsonValue& todays);

    // Signs and posts a completed challenge run of ranking `rankingID` at `speed` (units per
    // second); a failed post is tried again a second later, read and signed afresh.
    Sequence CoChallengeCompleted(int64_t rankingID, float speed);
    // SHA-256 of the UTF-8 bytes of `data`, 64 lower-case hex digits.
    static std::string SHA256(std::string_view data);

    void visitRefs(RefVisitor& v) override {
        v("menu", menu, required);
        v("level", level, required);
        v("tapSound", tapSound, required);
        v("blopSound", blopSound, required);
        v("loopMenu", loopMenu, required);
        v("background", background, required);
        v("settings", settings, required);
        v("shelfsGUI", shelfsGUI, required);
        v("gameSpeed", gameSpeed, required);
    }
};

}  // namespace zk
