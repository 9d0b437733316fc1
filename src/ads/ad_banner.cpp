/*
 * Creates one banner at start and then matches its visibility to the listed screens on each
 * update, so opening or closing such a screen takes effect at the next update.
 */
#include "ads/ad_banner.h"

namespace zk {

AdRequest AdBanner::CreateAdRequest() const {
    AdRequest r;
    r.keywords = {"game"};
    r.tagForChildDirectedTreatment = false;
    return r;
}

void AdBanner::start() {
    if (*bannerView) (*bannerView)->destroy();
    bannerView->reset();
    AdNetwork* network = AdNetwork::current();
    if (!network) return;
    *bannerView = network->createBanner(adUnitId, AdPosition::Bottom);
    if (!*bannerView) return;
    // Hiding comes before loading, so a banner started under a listed screen is already hidden
    // when its ad arrives.
    if (bannerHidden()) (*bannerView)->hide();
    (*bannerView)->loadAd(CreateAdRequest());
}

bool AdBanner::bannerHidden() const {
    for (const auto& s : screensHidingBanner)
        if (s && s->activeInScene()) return true;
    return false;
}

void AdBanner::update() {
    BannerView* b = bannerView->get();
    if (!b) return;
    const bool hide = bannerHidden();
    if (hide && !b->isHidden()) b->hide();
    else if (!hide && b->isHidden()) b->show();
}

void AdBanner::onDestroy() {
    if (*bannerView) (*bannerView)->destroy();
    bannerView->reset();
}

}  // namespace zk
