/*
 * Asks for a single ad in start() and shows it by one of two paths: directly at the end of start()
 * if it is loaded by then, or from handleAdLoaded() when the event comes later. Events are posted
 * to the engine, so they run after the call that raised them.
 */
#include "ads/intersitial_ads.h"

#include "platform/loop/engine.h"

namespace zk {

void IntersitialAds::loadIntersitial() {
    AdNetwork* network = AdNetwork::current();
    if (!network) return;
    *interstitial = network->createInterstitial(adUnitId);
    if (*interstitial) (*interstitial)->loadAd(AdRequest{});
}

void IntersitialAds::start() {
    // An ad may load inside this call, as a house ad does, before any handler is subscribed. The
    // show() at the end of start() covers that case.
    loadIntersitial();
    InterstitialAd* ad = interstitial->get();
    if (!ad) return;
    // Showing touches the screen: the events are run on the main thread.
    Engine* engine = &Engine::current();
    Ref<IntersitialAds> self(this);
    auto deliver = [engine, self](void (IntersitialAds::*handler)()) {
        engine->post([self, handler] {
            // The component may be gone by the time the posted call runs.
            if (self) ((*self).*handler)();
        });
    };
    ad->onAdLoaded.add([deliver] { deliver(&IntersitialAds::handleAdLoaded); });
    ad->onAdFailedToLoad.add([engine, self](const std::string& message) {
        engine->post([self, message] {
            if (self) self->handleAdFailedToLoad(message);
        });
    });
    ad->onAdOpening.add([deliver] { deliver(&IntersitialAds::handleAdOpened); });
    ad->onAdClosed.add([deliver] { deliver(&IntersitialAds::handleAdClosed); });
    ad->onAdLeavingApplication.add([deliver] { deliver(&IntersitialAds::andleAdLeftApplication); });
    // Shown only if it has loaded already; otherwise the loaded event shows it.
    ad->show();
}

void IntersitialAds::onDestroy() {
    if (*interstitial) (*interstitial)->destroy();
    interstitial->reset();
}

void IntersitialAds::handleAdLoaded() {
    if (*interstitial) (*interstitial)->show();
}

// No handler asks for another ad, so after a failed load nothing is shown.
void IntersitialAds::handleAdFailedToLoad(const std::string&) {}
void IntersitialAds::handleAdOpened() {}
void IntersitialAds::handleAdClosed() {}
void IntersitialAds::handleAdClosing() {}
void IntersitialAds::andleAdLeftApplication() {}

}  // namespace zk
