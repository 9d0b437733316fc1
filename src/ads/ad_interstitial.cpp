/*
 * Keeps one interstitial at a time and turns its events into calls on the main thread. Load()
 * makes the ad, subscribes to it and only then asks it to load; Show() either shows it or raises
 * onClosed itself. A shown ad raises onClosed later, through HandleInterstitialClosed, so a
 * listener must be added before Show().
 */
#include "ads/ad_interstitial.h"

#include "platform/loop/engine.h"
#include "platform/services/log.h"

namespace zk {

AdRequest AdInterstitial::CreateAdRequest() const {
    AdRequest r;
    r.keywords = {"game"};
    r.tagForChildDirectedTreatment = false;
    return r;
}

void AdInterstitial::start() { Load(); }

void AdInterstitial::onDestroy() {
    if (*interstitial) (*interstitial)->destroy();
    interstitial->reset();
}

void AdInterstitial::Load() {
    if (*interstitial) (*interstitial)->destroy();
    interstitial->reset();
    AdNetwork* network = AdNetwork::current();
    if (!network) return;  // no network: nothing is asked for, and Show goes straight on
    std::shared_ptr<InterstitialAd> ad = network->createInterstitial(adUnitId);
    if (!ad) return;
    // The number is captured by this load's handlers. If the closed event of ad 1 is still queued
    // when ad 2 is created, 1 no longer equals 2 and the event is dropped.
    const uint64_t serial = ++*serial_;
    Engine* engine = &Engine::current();
    Ref<AdInterstitial> self(this);
    // Runs `handler` on the main thread for the ad of this load only.
    auto deliver = [engine, self, serial](std::function<void(AdInterstitial&)> handler) {
        engine->post([self, serial, handler = std::move(handler)] {
            // Tested when the posted call runs, not when the event fires, because the component
            // may be destroyed or the ad replaced in between.
            if (self && *self->serial_ == serial) handler(*self);
        });
    };
    ad->onAdLoaded.add([deliver] { deliver([](AdInterstitial& a) { a.HandleInterstitialLoaded(); }); });
    ad->onAdFailedToLoad.add([deliver](const std::string& message) {
        deliver([message](AdInterstitial& a) { a.HandleInterstitialFailedToLoad(message); });
    });
    ad->onAdOpening.add([deliver] { deliver([](AdInterstitial& a) { a.HandleInterstitialOpened(); }); });
    ad->onAdClosed.add([deliver] { deliver([](AdInterstitial& a) { a.HandleInterstitialClosed(); }); });
    ad->onAdLeavingApplication.add(
        [deliver] { deliver([](AdInterstitial& a) { a.HandleInterstitialLeftApplication(); }); });
    *interstitial = ad;
    ad->loadAd(CreateAdRequest());
}

void AdInterstitial::Show() {
    if (*interstitial && (*interstitial)->isLoaded())
        (*interstitial)->show();
    else
        onClosed();
}

void AdInterstitial::HandleInterstitialLoaded() { logLine("HandleInterstitialLoaded event received"); }

// onClosed is not raised here, since nobody is waiting yet: a later Show() finds the ad not loaded
// and raises it then.
void AdInterstitial::HandleInterstitialFailedToLoad(const std::string& message) {
    // No retry: the next level asks again.
    logLine("HandleInterstitialFailedToLoad event received with message: " + message);
}

void AdInterstitial::HandleInterstitialOpened() { logLine("HandleInterstitialOpened event received"); }

void AdInterstitial::HandleInterstitialClosed() {
    logLine("HandleInterstitialClosed event received");
    onClosed();
}

void AdInterstitial::HandleInterstitialLeftApplication() {
    logLine("HandleInterstitialLeftApplication event received");
}

}  // namespace zk
