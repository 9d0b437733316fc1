#include "ui/settings.h"

#include <string>

#include "core/vibrations.h"
#include "core/zellik.h"
#include "platform/audio/audio.h"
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
    gameObject().setActive(false);
    Ref<Settings> self(this);
    zellik->shelfsGUI->show([self] {
        if (self) self->shelfsClosed();
    });
}

// Coming back refreshes both totals: purchases may have lowered either.
void Settings::shelfsClosed() { gameObject().setActive(true); }

void Settings::goToMenu() {
    gameObject().setActive(false);
    zellik->goToMenu();
}

void MusicButton::start() { Enable(PlayerPrefs::getInt(exposed, 1) == 1); }

void MusicButton::Enable(bool enabled) {
    PlayerPrefs::setInt(exposed, enabled ? 1 : 0);
    (mixer ? *mixer : AudioMixer::main()).setFloat(exposed, enabled ? kOnDb : kMutedDb);
    off->setActive(!enabled);
    on->setActive(enabled);
}

void MusicButton::Clicked() { Enable(!on->activeSelf()); }

void VibrationButton::onEnable() {
    // Also reached as the screen is built, before it is wired.
    if (!on || !off) return;
    const bool v = PlayerPrefs::getInt("vibration", 1) == 1;
    off->setActive(!v);
    on->setActive(v);
}

void VibrationButton::Enable(bool enabled) {
    PlayerPrefs::setInt("vibration", enabled ? 1 : 0);
    Vibrations::active = enabled;
    off->setActive(!enabled);
    on->setActive(enabled);
    // The player feels the switch turn on.
    if (enabled) Vibrations::peek();
}

void VibrationButton::Clicked() { Enable(!on->activeSelf()); }

}  // namespace zk
