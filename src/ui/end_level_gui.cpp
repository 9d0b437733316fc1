#include "ui/end_level_gui.h"

#include <charconv>

#include "core/level.h"
#include "platform/services/prefs.h"
#include "ui/level_gui.h"
#include "ui/settings.h"

namespace zk {

void EndLevelGUI::show(const std::string& lvl, const std::string& /*time*/, const std::string& /*length*/) {
    if (levelB) levelB->setText(lvl);
    if (levelA) levelA->setText(lvl);
    gameObject().setActive(true);
    int won = 0;
    if (level && level->levelGUI && level->levelGUI->arrowsGUI && level->levelGUI->arrowsGUI->totalA) {
        const std::string& t = level->levelGUI->arrowsGUI->totalA->text;
        std::from_chars(t.data(), t.data() + t.size(), won);
    }
    PlayerPrefs::setInt("total", addCounts(PlayerPrefs::getInt("total", 0), won));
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
    // The settings panel takes this screen's place and gives it back on OK: the level is over,
    // so neither a pause nor the HUD comes into it.
    if (!level || !level->settings) return;
    hide();
    Ref<EndLevelGUI> self(this);
    level->settings->show([self] {
        if (self) self->gameObject().setActive(true);
    });
}

void EndLevelGUI::goToMenu() {
    if (level) level->goToMenu();
}

}  // namespace zk
