#include "core/zellik.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/level.h"
#include "platform/loop/engine.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"
#include "ui/level_gui.h"
#include "ui/settings.h"

namespace zk {

void Zellik::update() {
    if (!Engine::current().input().keyWentDown(Key::Escape)) return;
    // A text field being typed in takes its own Escape: it ends the editing, nothing more.
    if (const EventSystem* es = EventSystem::find(); es && es->focused()) return;
    if (menu && menu->gameObject().activeInScene()) {
        if (onQuit) onQuit();
    } else if (level && level->levelGUI && level->levelGUI->gameObject().activeInScene()) {
        level->levelGUI->showSettings();  // as the HUD's pause button
    }
}

void Zellik::playClicked(int current) {
    if (menu) menu->hide();
    if (level) level->play(current);
}

void Zellik::goToMenu() {
    Time::setTimeScale(1);
    if (loopMenu && !loopMenu->isPlaying()) loopMenu->Play();
    if (level && level->levelLoop) level->levelLoop->Stop();
    if (level) level->stopAllSequences();
    if (level && level->column) level->column->stopAllSequences();
    if (level && level->column && level->column->ball && level->column->ball->body)
        level->column->ball->body->setKinematic(true);
    if (tapSound) tapSound->Play();
    if (menu) menu->show();
}

void Menu::onEnable() {
    if (zellik && zellik->background) zellik->background->setActive(true);
}

void Menu::startClicked() {
    if (zellik) zellik->playClicked(Level::nextLevel());
}

void Menu::playClicked(int current) {
    if (zellik) zellik->playClicked(current);
}

void Menu::dailyClicked() {
    // The daily challenge needs the ranking service; until it is wired the button only clicks.
    if (zellik && zellik->tapSound) zellik->tapSound->Play();
}

void Menu::showSettings() {
    gameObject().setActive(false);
    if (zellik && zellik->tapSound) zellik->tapSound->Play();
    if (zellik && zellik->settings) {
        Ref<Menu> self(this);
        zellik->settings->show([self] {
            if (self) self->settingsClosed();
        });
    }
}

}  // namespace zk
