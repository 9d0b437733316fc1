#include "ui/end_challenge_gui.h"

#include <cmath>
#include <cstdio>

#include "core/level.h"
#include "core/zellik.h"
#include "online/ranking.h"
#include "platform/services/prefs.h"
#include "ui/level_gui.h"
#include "ui/menu.h"
#include "ui/shelfs_gui.h"

namespace zk {

std::string EndChallengeGUI::speedLabel(float speed) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f /s", std::isfinite(speed) ? static_cast<double>(speed) : 0.0);
    return buf;
}

void EndChallengeGUI::show() {
    gameObject().setActive(true);
    // As the end-of-level screen: the completion stored the arrows counted then; only those
    // landed since are added here.
    ArrowsGUI& arrows = *level->levelGUI->arrowsGUI;
    const int won = arrows.count();
    if (won > arrows.banked) {
        PlayerPrefs::addInt("total", won - arrows.banked);
        arrows.banked = won;
    }
    std::string text = "+";
    text += std::to_string(won);
    obtainedArrows->setText(std::move(text));
    updateTotal();
    if (speedText) speedText->setText(speedLabel(level->speed));
    if (level->zellik && level->zellik->menu && level->zellik->menu->ranking)
        level->zellik->menu->ranking->completed(level->speed);
}

void EndChallengeGUI::updateTotal() {
    totalArrows->setText(std::to_string(PlayerPrefs::getInt("total", 0)));
}

void EndChallengeGUI::okClicked() {
    gameObject().setActive(false);
    level->backToRanking();
}

void EndChallengeGUI::showShelfs() {
    level->zellik->tapSound->play();
    Ref<EndChallengeGUI> self(this);
    level->zellik->shelfsGUI->show([self] {
        if (self) self->shelfsClosed();
    });
}

void EndChallengeGUI::shelfsClosed() { updateTotal(); }

}  // namespace zk
