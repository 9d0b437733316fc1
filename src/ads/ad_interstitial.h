#pragma once
// The interstitial the level controller shows between levels. It keeps one ad loading or loaded,
// shows it on request and reports through its closed event when the game may go on: when the
// player closes the ad, or at once when no ad is ready, so the flow never waits for an ad that
// cannot come.
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/services/ads.h"
#include "platform/services/event.h"

namespace zk {

class AdInterstitial : public ComponentT<AdInterstitial> {
public:
    std::string adUnitId = "zellik-between-levels";

    Event<>::HandlerId addClosedHandler(std::function<void()> h) { return onClosed.add(std::move(h)); }
    bool removeClosedHandler(Event<>::HandlerId id) { return onClosed.remove(id); }

    void start() override;
    void onDestroy() override;

    // Replaces the current ad object with a new one and asks it to load.
    void Load();
    // Shows the ad when it has loaded; otherwise raises the closed event at once.
    void Show();

    // The network's events, run on the main thread.
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();

    // The ad object in use, or null (for the tests and the screenshot mode).
    InterstitialAd* ad() const { return interstitial->get(); }

private:
    AdRequest CreateAdRequest() const;
    // Starts with a handler that does nothing, so raising it never fails.
    Event<> onClosed = Event<>::withDefaultHandler();
    RuntimeOnly<std::shared_ptr<InterstitialAd>> interstitial;
    // Counts the ad objects: an event of a replaced one is dropped.
    RuntimeOnly<uint64_t> serial_;
};

}  // namespace zk
