#include "ui/menu_buttons.h"

#include <algorithm>
#include <charconv>

#include "core/level.h"
#include "core/zellik.h"
#include "core/zone.h"
#include "platform/services/device.h"
#include "platform/services/prefs.h"
#include "ui/menu.h"

namespace zk {

void LevelSelector::onEnable() {
    // Also reached as the menu is built, before it is wired.
    if (levelA && levelB) showLevel(Level::nextLevel());
}

// The menu is up from the first frame, so its first enabling came before the texts were wired.
void LevelSelector::start() { showLevel(Level::nextLevel()); }

void LevelSelector::showLevel(int n) {
    const std::string s = std::to_string(n);
    levelB->setText(s);
    levelA->setText(s);
}

int LevelSelector::current() const {
    int n = 0;
    const std::string& s = levelA->text;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size()) return Level::nextLevel();
    return std::clamp(n, 1, Level::nextLevel());
}

void LevelSelector::upClicked() {
    blop->play();
    // Read again: a level may have been completed since the menu showed.
    showLevel(std::min(Level::nextLevel(), current() + 1));
}

void LevelSelector::downClicked() {
    blop->play();
    showLevel(std::max(1, current() - 1));
}

void LevelSelector::playClicked() { menu->zellik->playClicked(current()); }

void HowToPlay::onEnable() {
    if (stage) stage->setActive(true);
    startSequence(demonstrate());
}

void HowToPlay::onDisable() {
    stopAllSequences();
    if (stage) stage->setActive(false);
}

void HowToPlay::turn(float degrees) {
    for (const Ref<GameObject>& r : references)
        if (r) r->rotateAround(kUp, degrees);
}

Sequence HowToPlay::demonstrate() {
    for (;;) {
        co_await waitSeconds(1.0);
        fingerR->setActive(true);
        turn(-45);
        co_await waitSeconds(0.3);
        fingerR->setActive(false);
        co_await waitSeconds(0.5);
        fingerR->setActive(true);
        turn(-45);
        co_await waitSeconds(0.3);
        fingerR->setActive(false);
        co_await waitSeconds(1.0);
        fingerL->setActive(true);
        turn(45);
        co_await waitSeconds(0.3);
        fingerL->setActive(false);
        co_await waitSeconds(0.5);
        fingerL->setActive(true);
        turn(45);
        co_await waitSeconds(0.3);
        fingerL->setActive(false);
    }
}

void Background::onEnable() {
    // Also reached as the backdrop is built, before it is wired.
    if (!zellik || !zellik->level || !skyBox) return;
    const Zone* zone = zellik->level->getZone();
    if (!zone) return;
    if (zone->skyBox) skyBox->setMaterial(zone->skyBox->copy());
    if (zone->octagons.empty()) return;
    for (size_t i = 0; i < octagons.size(); ++i)
        if (octagons[i]) octagons[i]->setMaterial(zone->octagons[i % zone->octagons.size()]);
}

std::string LikeButton::address() const {
    return Device::current().hasAppStore() ? "market://details?id=" + packageId : webPage;
}

void LikeButton::LikeClicked() { Device::current().openUrl(address()); }

void TrophiesButton::onEnable() {
    if (!total) return;
    const int64_t sum = static_cast<int64_t>(PlayerPrefs::getInt("1st", 0)) + PlayerPrefs::getInt("2nd", 0) +
                        PlayerPrefs::getInt("3rd", 0);
    std::string t = "x";
    t += std::to_string(sum);
    total->setText(t);
}

std::string ShareButton::text() const {
    std::string t = webPage;
    if (level) {
        t += "?l=";
        t += std::to_string(level->number);
    }
    return t;
}

void ShareButton::ShareText() {
    const bool onClipboard = Device::current().share({kSubject, text()});
    if (!onClipboard || !copied) return;
    stopAllSequences();
    copied->setActive(true);
    startSequence(hideNotice());
}

void ShareButton::onDisable() {
    if (copied) copied->setActive(false);
}

Sequence ShareButton::hideNotice() {
    // Unscaled: the menu may be reached with the level's pace still set.
    co_await waitUnscaled(kNoticeSeconds);
    copied->setActive(false);
}

}  // namespace zk
