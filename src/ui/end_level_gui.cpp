#include "ui/end_level_gui.h"

#include "core/level.h"
#include "core/zellik.h"
#include "ui/gui_3d.h"
#include "ui/shelfs_gui.h"
#include "platform/services/prefs.h"
#include "ui/level_gui.h"
#include "ui/settings.h"

namespace zk {

namespace {
void fire(const Ref<Animator>& a, const char* trigger) {
    if (a) a->setTrigger(trigger);
}
}  // namespace

void EndLevelGUI::show(const std::string& lvl, const std::string& /*time*/, const std::string& /*length*/) {
    levelB->setText(lvl);
    levelA->setText(lvl);
    gameObject().setActive(true);
    resetViews();
    // The level's completion stored the arrows counted then; only those landed since are added.
    int won = 0;
    ArrowsGUI& arrows = *level->levelGUI->arrowsGUI;
    won = arrows.count();
    if (won > arrows.banked) {
        PlayerPrefs::addInt("total", won - arrows.banked);
        arrows.banked = won;
    }
    // Appending (not "+" + s) keeps g++ 12's -Wrestrict false positive quiet.
    std::string text = "+";
    text += std::to_string(won);
    obtainedArrows->setText(std::move(text));
    updateTotal();
}

void EndLevelGUI::updateTotal() {
    totalArrows->setText(std::to_string(PlayerPrefs::getInt("total", 0)));
}

void EndLevelGUI::onEnable() {
    // Also reached as the screen is built, before it is wired.
    if (!button) return;
    Ref<EndLevelGUI> self(this);
    if (level && level->isGift())
        action_ = button->addClickAction([self] { self->showGift(); });
    else
        action_ = button->addClickAction([self] { self->next(); });
}

void EndLevelGUI::onDisable() {
    if (action_) button->removeClickAction(action_);
    action_ = 0;
}

void EndLevelGUI::next() {
    level->playAgain();
    if (gui3D) gui3D->gameObject().setActive(false);
}

void EndLevelGUI::showShelfs() {
    level->zellik->tapSound->play();
    Ref<EndLevelGUI> self(this);
    level->zellik->shelfsGUI->show([self] {
        if (self) self->shelfsClosed();
    });
}

void EndLevelGUI::shelfsClosed() { updateTotal(); }


// A gift shown at an earlier completion leaves the result view faded out: bring it back.
void EndLevelGUI::resetViews() {
    if (!*giftShown_) return;
    *giftShown_ = false;
    if (gui3D) gui3D->gameObject().setActive(false);
    for (const Ref<Animator>* a : {&levelTitle, &levelNumber, &complete, &totalAnimator, &nextButton}) fire(*a, "in");
    for (const Ref<Animator>* a : {&giftTitle, &giftImage, &giftInstructions}) fire(*a, "out");
}

void EndLevelGUI::showGift() {
    *giftShown_ = true;
    button->removeAllClickActions();
    action_ = 0;
    level->zellik->tapSound->play();
    gui3D->gameObject().setActive(true);
    for (const Ref<Animator>* a : {&levelTitle, &levelNumber, &complete, &totalAnimator, &nextButton}) fire(*a, "out");
    for (const Ref<Animator>* a : {&giftTitle, &giftImage, &giftInstructions}) fire(*a, "in");
}

void EndLevelGUI::giftTouched() {
    // The box fading out after its level takes no touch.
    if (!gui3D->gameObject().activeInScene()) return;
    if (gui3D->open) {
        showShelfs();
        return;
    }
    Ref<EndLevelGUI> self(this);
    if (action_) button->removeClickAction(action_);
    action_ = button->addClickAction([self] { self->next(); });
    gui3D->openIt();
    startSequence(CoGiftOpened());
}

Sequence EndLevelGUI::CoGiftOpened() {
    co_await waitSeconds(1.0);
    fire(giftInstructions, "out");
    fire(nextButton, "in");
}

void EndLevelGUI::showSettings() {
    // The settings panel takes this screen's place and gives it back on OK: the level is over,
    // so neither a pause nor the HUD comes into it.
    hide();
    Ref<EndLevelGUI> self(this);
    level->settings->show([self] { self->gameObject().setActive(true); });
}

void EndLevelGUI::goToMenu() {
    level->goToMenu();
}

}  // namespace zk
