#include "ui/settings.h"

#include <string>

#include "core/zellik.h"
#include "ui/shelfs_gui.h"
#include "platform/services/prefs.h"

namespace zk {

void Settings::show(std::function<void()> closed) {
    gameObject().setActive(true);
    *onClosed = std::move(closed);
}

void Settings::onEnable() {
    const std::string total = std::to_string(PlayerPrefs::getInt("total", 0));
    const std::string neon = std::to_string(PlayerPrefs::getInt("neon", 0));
    // Also reached as the screen is built, before it is wired.
    if (totalB) totalB->setText(total);
    if (totalA) totalA->setText(total);
    if (neonB) neonB->setText(neon);
    if (neonA) neonA->setText(neon);
}

void Settings::okClicked() {
    gameObject().setActive(false);
    zellik->blopSound->play();
    if (*onClosed) {
        auto cb = *onClosed;  // the callback may reopen the screen and replace it
        cb();
    }
}

void Settings::showShelfs() {
    zellik->tapSound->play();
    Ref<Settings> self(this);
    zellik->shelfsGUI->show([self] {
        if (self) self->shelfsClosed();
    });
}

// Purchases may have lowered either total.
void Settings::shelfsClosed() { onEnable(); }

void Settings::goToMenu() {
    gameObject().setActive(false);
    zellik->goToMenu();
}

}  // namespace zk
