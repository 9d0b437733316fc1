#pragma once
// The banner along the bottom of the screen, below the game's view. It is asked for once, when
// the component first runs; the network shows it when it has loaded. It steps aside (the view
// takes the whole window) while a screen that needs the whole window is open.
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/services/ads.h"

namespace zk {

class AdBanner : public ComponentT<AdBanner> {
public:
    std::string adUnitId = "zellik-bottom-banner";
    // Screens under which no banner shows (the settings screen, the ball shop, the ranking):
    // while one of them is active in the scene the banner is hidden. A screen joins by being
    // added here in the scene data.
    std::vector<Ref<GameObject>> screensHidingBanner;

    void visitRefs(RefVisitor& v) override { v("screensHidingBanner", screensHidingBanner); }

    void start() override;
    void update() override;
    void onDestroy() override;

    // Is one of screensHidingBanner open?
    bool bannerHidden() const;
    BannerView* banner() const { return bannerView->get(); }

private:
    AdRequest CreateAdRequest() const;
    RuntimeOnly<std::shared_ptr<BannerView>> bannerView;
};

}  // namespace zk
