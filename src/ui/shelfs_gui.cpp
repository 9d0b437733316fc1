/*
 * Runs the shop screen: it pairs each 3D stand with a flat entry that shows the stand's picture,
 * and handles choosing and buying balls. A click travels from the entry through its scroll view to
 * ShelfsGUI::stanClicked, which selects a bought ball or opens the buy panel for one not yet
 * bought. A successful purchase marks the stand as bought and sends the same entry through
 * stanClicked again, which now selects it. Balances and the selected label are kept in
 * PlayerPrefs, and the 3D shelves are active only while this screen is.
 */
#include "ui/shelfs_gui.h"

#include <string>

#include "core/level.h"
#include "core/zellik.h"
#include "platform/scene/scene.h"
#include "platform/services/prefs.h"
#include "ui/shelfs_3d.h"

namespace zk {

namespace {
void setPair(const Ref<Text>& a, const Ref<Text>& b, const std::string& s) {
    if (b) b->setText(s);
    if (a) a->setText(s);
}
}  // namespace

// ---- ShelfScrollView --------------------------------------------------------------------------

void ShelfScrollView::addElement(Stan& stan) {
    if (!shelfsGUI || !shelfsGUI->stanGUIPrefab || !content) return;
    GameObject& clone = instantiate(*shelfsGUI->stanGUIPrefab, &content->gameObject());
    StanGUI* entry = clone.getComponent<StanGUI>();
    if (!entry) return;
    // The entry needs its stand before it can be selected, since stanClicked ignores an entry
    // without one.
    entry->init(*this, stan);
    stanGUIs.emplace_back(entry);
    // The stored choice comes back at start-up without a tap.
    if (stan.ballElement && PlayerPrefs::getString("selected") == stan.ballElement->label)
        shelfsGUI->stanClicked(*entry);
}

void ShelfScrollView::stanClicked(StanGUI& stanGUI) {
    if (shelfsGUI) shelfsGUI->stanClicked(stanGUI);
}

// ---- StanGUI ----------------------------------------------------------------------------------

void StanGUI::init(ShelfScrollView& view, Stan& s) {
    shelfScrollView.reset(&view);
    stan.reset(&s);
    // The entry shows the very texture the stand's camera draws into, so the stand must have been
    // given its picture before this.
    if (rawImage && s.cam) rawImage->texture = s.cam->targetTexture;
    // Bound here rather than in the template: a cloned action would still call the template.
    if (button) {
        Ref<StanGUI> self(this);
        button->addClickAction([self] {
            if (self) self->clicked();
        });
    }
}

void StanGUI::onEnable() {
    // Also reached as the template is cloned, before init.
    if (!stan || !stan->ballElement) return;
    const BallElement& b = *stan->ballElement;
    // A ball that can only be given keeps the template's name texts until it is owned.
    if (b.price >= 1 || stan->bought) setPair(nameA, nameB, b.label);
    setPair(priceA, priceB, std::to_string(b.price));
    // The drop shadow goes with its text.
    const bool priced = b.price >= 1 && !stan->bought;
    if (priceA) priceA->gameObject().setActive(priced);
    if (priceB) priceB->gameObject().setActive(priced);
}

// A ball priced below 1 does not react to taps until it has been given, so the buy panel never
// opens for it from here.
void StanGUI::clicked() {
    if (!stan || !stan->ballElement) return;
    if (stan->ballElement->price >= 1 || stan->bought) {
        if (shelfScrollView) shelfScrollView->stanClicked(*this);
    }
}

// ---- GetBall ----------------------------------------------------------------------------------

void GetBall::start() {
    if (rawImage && stan && stan->cam) rawImage->texture = stan->cam->targetTexture;
}

void GetBall::onEnable() {
    // The panel's own stand films only while the panel is up.
    if (stan) stan->gameObject().setActive(true);
}

void GetBall::onDisable() {
    if (stan) stan->gameObject().setActive(false);
}

// Puts a copy of the entry's ball on the panel's own stand and fills in its name, price and unit.
// The entry is remembered for getIt.
void GetBall::show(StanGUI& entry) {
    stanGUI.reset(&entry);
    if (!entry.stan || !entry.stan->ballElement || !stan) return;
    // The copy from the last showing goes first, or two balls would share the stand.
    if (stan->ballElement) zk::destroy(&stan->ballElement->gameObject());
    GameObject& ball = instantiate(entry.stan->ballElement->gameObject(), stan->elementParent.get());
    stan->ballElement.reset(ball.getComponent<BallElement>());
    // The ball on the shelf is inactive while unbought, so its copy has to be switched on here.
    ball.setActive(true);
    gameObject().setActive(true);
    const BallElement& b = *entry.stan->ballElement;
    setPair(priceA, priceB, std::to_string(b.price));
    setPair(nameA, nameB, b.label);
    if (goldUnits) goldUnits->setActive(!b.neon);
    if (neonUnits) neonUnits->setActive(b.neon);
}

void GetBall::hide() {
    if (shelfsGUI && shelfsGUI->zellik) shelfsGUI->zellik->blopSound->play();
    gameObject().setActive(false);
}

// Pays for the ball and selects it. A ball priced in neon draws on "neon", the others on "total",
// and a balance equal to the price is enough: 50 of 50 leaves 0. With too little, nothing is
// stored and the panel stays open.
void GetBall::getIt() {
    StanGUI* entry = stanGUI.get();
    if (!entry || !entry->stan || !entry->stan->ballElement || !shelfsGUI) return;
    Stan& shelfStan = *entry->stan;
    const BallElement& b = *shelfStan.ballElement;
    const char* key = b.neon ? "neon" : "total";
    const int balance = PlayerPrefs::getInt(key, 0);
    if (balance < b.price) {
        if (look) look->setTrigger("look");
        if (shelfsGUI->zellik) shelfsGUI->zellik->blopSound->play();
        return;
    }
    const int left = balance - b.price;
    PlayerPrefs::setInt(key, left);
    if (b.neon) setPair(shelfsGUI->neonA, shelfsGUI->neonB, std::to_string(left));
    else setPair(shelfsGUI->totalA, shelfsGUI->totalB, std::to_string(left));
    if (shelfsGUI->zellik) shelfsGUI->zellik->tapSound->play();
    // Must come before stanClicked below, which would otherwise find the stand unbought and open
    // this panel again.
    shelfStan.buy();
    // The entry is already on screen, so its onEnable does not run now and the price is hidden by
    // hand.
    if (entry->priceA) entry->priceA->gameObject().setActive(false);
    if (entry->priceB) entry->priceB->gameObject().setActive(false);
    gameObject().setActive(false);
    shelfsGUI->stanClicked(*entry);
}

// ---- ShelfsGUI --------------------------------------------------------------------------------

void ShelfsGUI::init() {
    if (!gui3DShelfs) return;
    // Creates the stands and their pictures, so it has to run before the entries are made from
    // them.
    gui3DShelfs->init();
    for (size_t i = 0; i < gui3DShelfs->lines.size(); ++i) {
        ShelfLine* line = gui3DShelfs->lines[i].get();
        // Lines and scroll views are matched by index; a line with no view at its place gets no
        // entries.
        if (!line || i >= shelfScrollViews.size() || !shelfScrollViews[i]) continue;
        for (auto& stan : line->stans)
            if (stan) shelfScrollViews[i]->addElement(*stan);
    }
}

void ShelfsGUI::show(std::function<void()> closed) {
    *onClosed = std::move(closed);
    gameObject().setActive(true);
    setPair(totalA, totalB, std::to_string(PlayerPrefs::getInt("total", 0)));
    setPair(neonA, neonB, std::to_string(PlayerPrefs::getInt("neon", 0)));
}

// The shop is already off when the callback runs, so the callback can open another screen or this
// one again.
void ShelfsGUI::hide() {
    if (zellik) zellik->blopSound->play();
    gameObject().setActive(false);
    if (*onClosed) {
        auto cb = *onClosed;  // the callback may open the shop again and replace it
        cb();
    }
}

void ShelfsGUI::stanClicked(StanGUI& stanGUI) {
    Stan* stan = stanGUI.stan.get();
    if (!stan || !stan->ballElement) return;
    if (!stan->bought) {
        if (getBall) getBall->show(stanGUI);
        return;
    }
    selected.reset(&stanGUI);
    if (GameObject* mark = selectionImage.get()) {
        // The one selection mark moves from entry to entry, becoming the first child of the chosen
        // one.
        mark->setParent(&stanGUI.gameObject(), false);
        mark->setSiblingIndex(0);
        mark->setActive(true);
    }
    // Stored by label, which addElement compares at start-up to bring the choice back.
    PlayerPrefs::setString("selected", stan->ballElement->label);
    if (zellik && zellik->level) zellik->level->ballSelected(*stan->ballElement);
}

// Null means no gift is due, and also that the shelves are not set.
Stan* ShelfsGUI::getNextGift() const { return gui3DShelfs ? gui3DShelfs->getNextGift() : nullptr; }

void ShelfsGUI::onEnable() {
    // Also reached as the screen is built, before it is wired.
    if (gui3DShelfs) gui3DShelfs->gameObject().setActive(true);
    // The buy panel starts closed at each opening, even if it was up when the shop was last left.
    if (getBall) getBall->gameObject().setActive(false);
}

// The stand cameras go inactive with the shelves, so they film nothing while the shop is closed.
void ShelfsGUI::onDisable() {
    if (gui3DShelfs) gui3DShelfs->gameObject().setActive(false);
}

}  // namespace zk
