#include "ui/end_level_gui.h"

#include "core/level.h"
#include "platform/services/prefs.h"
#include "ui/level_gui.h"

namespace zk {

void EndLevelGUI::show(const std::string& lvl, const std::string& /*time*/, const std::string& /*length*/) {
    if (levelB) levelB->setText(lvl);
    if (levelA) levelA->setText(lvl);
    gameObject().setActive(true);
    // The level's completion stored the arrows counted then; only those landed since are added.
    int won = 0;
    if (ArrowsGUI* arrows = level && level->levelGUI ? level->levelGUI->arrowsGUI.get() : nullptr) {
        won = arrows->count();
        if (won > arrows->banked) {
            PlayerPrefs::addInt("total", won - arrows->banked);
            arrows->banked = won;
        }
    }
    if (obtainedArrows) {
        // Appending (not "+" + s) keeps g++ 12's -Wrestrict false positive quiet.
        std::string text = "+";
        text += std::to_string(won);
        obtainedArrows->setText(std::move(text));
    }
    updateTotal();
}

void EndLevelGUI::updateTotal() {
    if (totalArrows) totalArrows->setText(std::to_string(PlayerPrefs::getInt("total", 0)));
}

void EndLevelGUI::onEnable() {
    if (!button) return;
    Ref<EndLevelGUI> self(this);
    // isGift() never answers true yet, so the main button always leads on to the next level.
    action_ = button->addClickAction([self] {
        if (self) self->next();
    });
}

void EndLevelGUI::onDisable() {
    if (button && action_) button->removeClickAction(action_);
    action_ = 0;
}

void EndLevelGUI::next() {
    if (level) level->playAgain();
}

void EndLevelGUI::showSettings() {
    if (level) level->showSettings();
}

void EndLevelGUI::goToMenu() {
    if (level) level->goToMenu();
}

}  // namespace zk
