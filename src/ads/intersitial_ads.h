#pragma once
// A stand-alone interstitial: it asks for one ad when it first runs and shows it as soon as it
// has loaded. Nothing else refers to it; whether a scene holds one is the scene's choice.
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/services/ads.h"

namespace zk {

class IntersitialAds : public ComponentT<IntersitialAds> {
public:
    std::string adUnitId = "zellik-at-start";
    RuntimeOnly<std::shared_ptr<InterstitialAd>> interstitial;

    void start() override;
    void onDestroy() override;

    void loadIntersitial();
    // The network's events, run on the main thread.
    void handleAdLoaded();
    void handleAdFailedToLoad(const std::string& message);
    void handleAdOpened();
    void handleAdClosed();
    void handleAdClosing();  // not subscribed
    void andleAdLeftApplication();
};

}  // namespace zk
