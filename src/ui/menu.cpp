#include "ui/menu.h"

#include <string>

#include "core/level.h"
#include "core/zellik.h"
#include "online/ranking.h"
#include "platform/services/prefs.h"
#include "ui/settings.h"

namespace zk {

void Menu::onEnable() {
    // Also reached as the menu is built, before it is wired.
    if (zellik && zellik->background) zellik->background->setActive(true);
}

void Menu::startClicked() {
    zellik->playClicked(Level::nextLevel());
}

void Menu::playClicked(int current) {
    zellik->playClicked(current);
}

void Menu::dailyClicked() {
    zellik->tapSound->play();
    gameObject().setActive(false);
    Ref<Menu> self(this);
    ranking->show([self] {
        if (self) self->rankingClosed();
    });
}

void Menu::rankingClosed() {
    zellik->blopSound->play();
    mainMenu->setActive(true);
    show();
}

void Menu::showSettings() {
    gameObject().setActive(false);
    zellik->tapSound->play();
    Ref<Menu> self(this);
    zellik->settings->show([self] { self->settingsClosed(); });
}


}  // namespace zk
