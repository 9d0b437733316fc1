#include "core/zellik.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/game_speed.h"
#include "core/level.h"
#include "core/time_scaler.h"
#include "platform/physics/physics.h"
#include "platform/services/log.h"
#include "ui/menu.h"
#include "platform/loop/engine.h"
#include "platform/ui/ui.h"
#include "ui/level_gui.h"
#include "ui/settings.h"
#include "ui/shelfs_gui.h"

namespace zk {

void Zellik::awake() {
    if (shelfsGUI) shelfsGUI->init();
}

void Zellik::update() {
    if (!Engine::current().input().keyWentDown(Key::Escape)) return;
    // A text field being typed in takes its own Escape: it ends the editing, nothing more.
    if (const EventSystem* es = EventSystem::find(); es && es->focused()) return;
    if (menu->gameObject().activeInScene()) {
        if (onQuit) onQuit();
    } else if (level->levelGUI->gameObject().activeInScene()) {
        level->levelGUI->showSettings();  // as the HUD's pause button
    }
}

void Zellik::playClicked(int current) {
    menu->hide();
    level->play(current);
}

void Zellik::goToMenu() {
    // A praise's flash and slow motion end here: the flash's timer is one of the level's sequences
    // stopped below, and the slow motion would carry the level's pace into the menu.
    level->timeScaler->stop();
    level->fcamera->flashPlane->setActive(false);
    gameSpeed->reset();
    if (!loopMenu->isPlaying()) loopMenu->play();
    level->levelLoop->stop();
    level->stopAllSequences();
    level->column->stopAllSequences();
    level->column->ball->body->setKinematic(true);
    tapSound->play();
    menu->show();
}

}  // namespace zk
