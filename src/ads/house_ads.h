#pragma once
// The game's own ads: full-window cards that show the player the game's other features (the
// daily challenge, the ball shop, other ways to play) and a strip along the bottom of the window,
// all drawn from the scene data. Nothing is fetched and nothing about the player is recorded or
// sent. Every card can be closed after closeAfter seconds (real time, at most 5).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

namespace zk {

class HouseAds : public ComponentT<HouseAds> {
public:
    Ref<GameObject> screen;              // the cards' full-window canvas, inactive between ads
    std::vector<Ref<GameObject>> cards;  // one per ad, in turn
    Ref<Button> closeButton;             // appears once closeAfter has passed
    Ref<Text> countdown;                 // the seconds left until then
    Ref<GameObject> strip;               // the banner's canvas on the bottom strip
    std::vector<Ref<GameObject>> stripLines;  // shown in turn, lineSeconds each
    float closeAfter = 3;
    float lineSeconds = 8;
    // Closes each card the moment it may be closed, as a player in a hurry would (autoplayed
    // runs: their player never looks at the card).
    bool closeWhenClosable = false;

    static constexpr float kLongestWait = 5;

    void visitRefs(RefVisitor& v) override {
        v("screen", screen, required);
        v("cards", cards, required);
        v("closeButton", closeButton, required);
        v("countdown", countdown, required);
        v("strip", strip, required);
        v("stripLines", stripLines, required);
    }

    // Joins the engine's house network, if that is the network in use.
    void awake() override;
    void update() override;

    // Opens the next card; `closed` runs when the player closes it. False without cards.
    bool open(std::function<void()> closed);
    // The close control (and Escape): closes the card once it may be closed.
    void closeClicked();
    // Takes the card away without a closed call (its ad was destroyed).
    void dismiss();
    bool isOpen() const { return screen && screen->activeSelf(); }
    bool closable() const;
    // The card that the next open() shows.
    size_t nextCard() const { return *nextCard_; }

private:
    void showCloseControl(bool closable);
    RuntimeOnly<double> openedAt_;
    RuntimeOnly<size_t> nextCard_;
    RuntimeOnly<std::function<void()>> closed_;
};

// The network of the house ads: interstitials fill at once when the scene has cards, banners
// always; nothing leaves the machine.
class HouseAdNetwork : public AdNetwork {
public:
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
    std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdPosition position) override;
    void setHouse(HouseAds* house) { house_.reset(house); }
    HouseAds* house() const { return house_.get(); }

private:
    Ref<HouseAds> house_;
};

}  // namespace zk
