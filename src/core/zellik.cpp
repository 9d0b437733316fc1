#include "core/zellik.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/level.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/services/log.h"
#include "ui/menu.h"

namespace zk {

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

}  // namespace zk
