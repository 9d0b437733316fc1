#include "ui/end_level_gui.h"

#include "core/level.h"
#include "platform/services/prefs.h"
#include "ui/level_gui.h"
#include "ui/settings.h"

namespace zk {

void EndLevelGUI::show(const std::string& lvl, const std::string& /*time*/, const std::string& /*length*/) {
    levelB->setText(lvl);
    levelA->setText(lvl);
    gameObject().setActive(true);
    // The level's completion stored the arrows counted then; only those landed since are added.
    int won = 0;
    ArrowsGUI& arrows = *level->levelGUI->arrowsGUI;
    won = arrows.count();
    if (won > arrows.banked) {
        PlayerPrefs::addInt("total", won - arrows.banked);
        arrows.banked = won;
    }
    // Appending (not "+" + s) keeps g++ 12's -Wrestrict false positive quiet.
    std::string text = "+";
    text += std::to_string(won);
    obtainedArrows->setText(std::move(text));
    updateTotal();
}

void EndLevelGUI::updateTotal() {
    totalArrows->setText(std::to_string(PlayerPrefs::getInt("total", 0)));
}

void EndLevelGUI::onEnable() {
    // Also reached as the screen is built, before it is wired.
    if (!button) return;
    Ref<EndLevelGUI> self(this);
    // isGift() never answers true yet, so the main button always leads on to the next level.
    action_ = button->addClickAction([self] { self->next(); });
}

void EndLevelGUI::onDisable() {
    if (action_) button->removeClickAction(action_);
    action_ = 0;
}

void EndLevelGUI::next() {
    level->playAgain();
}

void EndLevelGUI::showSettings() {
    // The settings panel takes this screen's place and gives it back on OK: the level is over,
    // so neither a pause nor the HUD comes into it.
    hide();
    Ref<EndLevelGUI> self(this);
    level->settings->show([self] { self->gameObject().setActive(true); });
}

void EndLevelGUI::goToMenu() {
    level->goToMenu();
}

}  // namespace zk
