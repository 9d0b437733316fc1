/*
 * Runs the settings screen and its switches, whose choices live in PlayerPrefs. A switch stores
 * its new value, applies it, and shows one of its two pictures; the active state of the "on"
 * picture is what the next click inverts. The accessibility switches go through one shared
 * component, which reads the stored choices again and applies them together. The screen itself
 * shows the stored balances and steps aside while the shop is open.
 */
#include "ui/settings.h"

#include <algorithm>
#include <string>

#include "core/juice.h"
#include "core/vibrations.h"
#include "core/zellik.h"
#include "platform/audio/audio.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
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

// The screen is switched off before the callback runs, so a callback that opens it again has the
// last word.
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
    // The shop keeps this callback until it closes, so the reference is tested then, in case this
    // screen is gone.
    Ref<Settings> self(this);
    zellik->shelfsGUI->show([self] {
        if (self) self->shelfsClosed();
    });
}

// Coming back refreshes both totals: purchases may have lowered either.
void Settings::shelfsClosed() { gameObject().setActive(true); }

// Leaves without running the close callback, unlike okClicked.
void Settings::goToMenu() {
    gameObject().setActive(false);
    zellik->goToMenu();
}

// With nothing stored the sound group starts on. The stored choice has to be sent to the mixer
// here, not just shown.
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
    // Only the pictures are set here; Vibrations::active changes in Enable.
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

bool Accessibility::isOn(const std::string& key) { return PlayerPrefs::getInt(key, 0) == 1; }

// Sets each look from its usual or its calmer value, not from the current one, so it can run any
// number of times and switching a choice off restores the usual look.
void Accessibility::apply() {
    const bool safe = isOn(kPalette);
    for (const Recolour& r : recolours)
        if (r.material) r.material->color = safe ? r.safe : r.usual;

    const bool soft = isOn(kReduceFlash);
    if (flashMat) flashMat->color.w = soft ? softFlashAlpha : flashAlpha;
    // The usual looks are taken the first time, before any softening.
    if (fireWorkLooks->size() != fireWorks.size()) {
        // Refilled only when the sizes differ. An empty slot still gets an entry, which keeps both
        // lists in step by index.
        fireWorkLooks->clear();
        for (const auto& f : fireWorks) fireWorkLooks->push_back({f ? f->burstCount : 0, f ? f->colorStart : Color(1)});
    }
    for (size_t i = 0; i < fireWorks.size(); ++i) {
        if (!fireWorks[i]) continue;
        const FireWorkLook& l = (*fireWorkLooks)[i];
        // The softened count is cut to a whole number but never below 1: a burst of 20 becomes 6,
        // while 2 gives 0.6, cut to 0 and raised to 1.
        fireWorks[i]->burstCount = soft ? std::max(1, static_cast<int>(static_cast<float>(l.count) * kSoftFireWorkCount)) : l.count;
        // The kept colour goes back first, so its alpha is scaled from the usual value and does
        // not fade further with each call.
        fireWorks[i]->colorStart = l.start;
        if (soft) fireWorks[i]->colorStart.w = l.start.w * kSoftFireWorkAlpha;
    }

    const bool calm = isOn(kReduceMotion);
    // These scales are static, shared by the particle systems rather than set on each one.
    ParticleSystem::countScale = calm ? kCalmCount : 1.0f;
    ParticleSystem::speedScale = calm ? kCalmSpeed : 1.0f;
    for (const CalmClip& c : calmClips)
        if (c.animator) c.animator->addTriggerClip(c.trigger, calm ? c.calm : c.usual);
    if (juice) {
        juice->reduceMotion = calm;
        juice->reduceFlash = soft;
    }
}

void AccessButton::onEnable() {
    // Also reached as the screen is built, before it is wired.
    if (!on || !off) return;
    const bool v = Accessibility::isOn(key);
    off->setActive(!v);
    on->setActive(v);
}

void AccessButton::Enable(bool enabled) {
    // Must be stored before apply, which reads the choice back from PlayerPrefs.
    PlayerPrefs::setInt(key, enabled ? 1 : 0);
    if (accessibility) accessibility->apply();
    off->setActive(!enabled);
    on->setActive(enabled);
}

void AccessButton::Clicked() { Enable(!on->activeSelf()); }

}  // namespace zk
