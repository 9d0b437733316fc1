/*
 * Runs the cards and the strip on real time and offers them as the ads of a network. An
 * interstitial goes from New to Loaded or Failed, then to Showing and Closed; its show() gives
 * HouseAds::open a callback, which closeClicked() later runs to raise onAdClosed. update()
 * switches the close control, the countdown and the strip. awake() must run before an interstitial
 * is created, because the ad copies the network's house reference at creation and fails to load
 * without one.
 */
#include "ads/house_ads.h"

#include <algorithm>
#include <cmath>

#include "platform/loop/engine.h"
#include "platform/loop/input.h"
#include "platform/loop/time.h"

namespace zk {

// ---- HouseAds ---------------------------------------------------------------------------------

void HouseAds::awake() {
    if (auto* network = Engine::current().subsystem<HouseAdNetwork>()) network->setHouse(this);
}

bool HouseAds::closable() const {
    // The wait is held between 0 and kLongestWait: a closeAfter of 8 waits 5 seconds, a negative
    // one not at all.
    const double wait = std::clamp(static_cast<double>(closeAfter), 0.0, static_cast<double>(kLongestWait));
    return isOpen() && Time::unscaledTimeExact() - *openedAt_ >= wait;
}

void HouseAds::showCloseControl(bool canClose) {
    if (closeButton) closeButton->gameObject().setActive(canClose);
    if (countdown) countdown->gameObject().setActive(!canClose);
}

bool HouseAds::open(std::function<void()> closed) {
    if (cards.empty() || !screen) return false;
    // The remainder keeps the index valid if the list has become shorter since the last card.
    // Three cards show as 0, 1, 2, 0.
    const size_t shown = *nextCard_ % cards.size();
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i]) cards[i]->setActive(i == shown);
    *nextCard_ = (shown + 1) % cards.size();
    *openedAt_ = Time::unscaledTimeExact();
    *closed_ = std::move(closed);
    screen->setActive(true);
    showCloseControl(false);
    // Sets the countdown text at once, so the card does not appear with the number left by the
    // previous one. The screen must already be active, since update() skips a closed card.
    update();
    return true;
}

void HouseAds::closeClicked() {
    if (!closable()) return;
    screen->setActive(false);
    // The callback is taken out before it runs, so it may open another card without that card's
    // callback being cleared here.
    auto closed = std::move(*closed_);
    *closed_ = nullptr;
    if (closed) closed();
}

void HouseAds::dismiss() {
    *closed_ = nullptr;
    if (screen) screen->setActive(false);
}

void HouseAds::update() {
    if (isOpen()) {
        const bool canClose = closable();
        showCloseControl(canClose);
        if (!canClose && countdown) {
            const double left = std::min<double>(closeAfter, kLongestWait) - (Time::unscaledTimeExact() - *openedAt_);
            // Rounded up and never below 1: with closeAfter = 3, 0.6 seconds in leaves 2.4 and
            // shows 3; 2.9 seconds in shows 1.
            countdown->setText(std::to_string(std::max(1, static_cast<int>(std::ceil(left)))));
        }
        if (canClose && (closeWhenClosable || Engine::current().input().keyWentDown(Key::Escape))) closeClicked();
    }
    auto* network = Engine::current().subsystem<HouseAdNetwork>();
    const bool bannerOn = network && network->bannerShown();
    if (strip && strip->activeSelf() != bannerOn) strip->setActive(bannerOn);
    if (bannerOn && !stripLines.empty()) {
        const double period = std::max(1.0f, lineSeconds);
        const size_t line = static_cast<size_t>(Time::unscaledTimeExact() / period) % stripLines.size();
        for (size_t i = 0; i < stripLines.size(); ++i)
            if (stripLines[i] && stripLines[i]->activeSelf() != (i == line)) stripLines[i]->setActive(i == line);
    }
}

// ---- HouseAdNetwork ---------------------------------------------------------------------------

namespace {

struct HouseInterstitial : InterstitialAd, std::enable_shared_from_this<HouseInterstitial> {
    enum class State { New, Loaded, Failed, Showing, Closed, Destroyed };
    Ref<HouseAds> house;
    State state = State::New;

    void loadAd(const AdRequest&) override {
        if (state != State::New) return;
        if (house && !house->cards.empty()) {
            // The state changes before the event, so a handler may call show() straight away.
            state = State::Loaded;
            onAdLoaded();
        } else {
            state = State::Failed;
            onAdFailedToLoad("no house cards in this scene");
        }
    }
    bool isLoaded() const override { return state == State::Loaded; }
    void show() override {
        if (state != State::Loaded || !house) return;
        // HouseAds stores the callback, and a weak pointer keeps it from holding the ad alive.
        std::weak_ptr<HouseInterstitial> weak = weak_from_this();
        const bool opened = house->open([weak] {
            auto self = weak.lock();
            if (!self || self->state != State::Showing) return;
            self->state = State::Closed;
            self->onAdClosed();
        });
        if (!opened) return;
        state = State::Showing;
        onAdOpening();
    }
    void destroy() override {
        // Only an ad that is showing may take the card away; the card on screen could otherwise
        // belong to another ad.
        if (state == State::Showing && house) house->dismiss();
        state = State::Destroyed;
    }
};

}  // namespace

std::shared_ptr<InterstitialAd> HouseAdNetwork::createInterstitial(const std::string&) {
    auto ad = std::make_shared<HouseInterstitial>();
    ad->house = house_;
    return ad;
}

std::shared_ptr<BannerView> HouseAdNetwork::createBanner(const std::string&, AdPosition) { return makeStripBanner(); }

}  // namespace zk
