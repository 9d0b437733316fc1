#pragma once
// The ad network: interstitial ads (full screen, between two moments of play) and a banner along
// the bottom edge, behind one interface with interchangeable providers. The network is an engine
// subsystem; with none installed nothing is requested or shown.
//
// Threads. A provider may raise an ad's events on any thread (a real network raises them from its
// own callback context), so their handlers must hand the work to the main thread
// (Engine::post) before touching the scene. Everything else here is called on the main thread.
//
// The banner. It sits below the game's view, never over it: while a banner is shown its network
// keeps Input's bottom strip (Input::viewInsetBottom) at the banner's height, so screen cameras,
// canvases and tap areas end above it.
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/services/event.h"

namespace zk {

struct AdRequest {
    std::vector<std::string> keywords;
    // The child-directed treatment tag; none when the request does not say.
    std::optional<bool> tagForChildDirectedTreatment;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;  // the network's message
    Event<> onAdOpening;
    Event<> onAdClosed;
    Event<> onAdLeavingApplication;

    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    // Shows the ad when it has loaded; does nothing otherwise.
    virtual void show() = 0;
    // Ends the ad: it raises nothing more and can no longer be shown.
    virtual void destroy() = 0;
};

enum class AdPosition { Bottom };

class BannerView {
public:
    virtual ~BannerView() = default;
    // Loads and, once loaded, shows the banner (unless hidden).
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    // A hidden banner gives its strip back to the view; show() brings both back.
    virtual void hide() = 0;
    virtual void show() = 0;
    virtual bool isHidden() const = 0;
    virtual void destroy() = 0;
};

class AdNetwork : public Subsystem {
public:
    // The current engine's network, or null (no ads).
    static AdNetwork* current();

    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) = 0;
    // A banner as wide as the screen, as high as bannerHeight() chooses.
    virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdPosition position) = 0;

    // The banner's height in pixels for a window: 50 device-independent pixels, a phone's 360
    // across the window's shorter side, and never more than a sixth of the window's height.
    static int bannerHeight(int screenWidth, int screenHeight);

    // Keeps the bottom strip at the height of the banner while one is shown (window sizes change).
    void poll() override;

    // Is a banner of this network on the screen now?
    bool bannerShown() const { return strip_->banner != nullptr; }

protected:
    // A banner that fills at once on every request and shows itself unless hidden; providers
    // without a server of their own hand these out.
    std::shared_ptr<BannerView> makeStripBanner();

private:
    // Which banner holds the strip; banners reach it weakly, so they may outlive the network.
    struct Strip {
        const BannerView* banner = nullptr;
    };
    struct StripBanner;
    std::shared_ptr<Strip> strip_ = std::make_shared<Strip>();
    bool ownsStrip_ = false;
};

// A network for tests and demonstrations. Every request is answered by the next outcome of a
// script (filling at once when the script is empty), and every event is raised on the network's
// own worker thread; each frame's poll waits for the events asked for so far, so a run is the
// same every time. A shown interstitial closes itself after `autoCloseAfter` seconds of
// unscaled time (never when negative), or when closeShown() is called. Banners always fill.
class TestAdNetwork : public AdNetwork {
public:
    struct Outcome {
        enum class Kind { Fill, NoFill, Fail, Slow };
        Kind kind = Kind::Fill;
        std::string message;     // Fail: the failure's message
        double delaySeconds = 0;  // Slow: unscaled seconds of the engine before it fills
        static Outcome fill() { return {}; }
        static Outcome noFill() { return {Kind::NoFill, "No fill", 0}; }
        static Outcome fail(std::string m) { return {Kind::Fail, std::move(m), 0}; }
        static Outcome slow(double s) { return {Kind::Slow, {}, s}; }
    };

    explicit TestAdNetwork(double autoCloseAfter = 2.0);
    ~TestAdNetwork() override;

    // Outcomes of the next interstitial loads, in order.
    void script(std::vector<Outcome> outcomes);
    // Closes the interstitial on show, if any (its events come from the worker thread).
    void closeShown();
    // The player follows the interstitial on show out of the game.
    void leaveApplication();
    // The last interstitial asked to show and not yet closed, or null.
    InterstitialAd* shown() const;

    // What was asked of the network so far.
    int interstitialsCreated() const { return created_; }
    int bannersCreated() const { return banners_; }
    const std::vector<AdRequest>& requests() const { return requests_; }
    const std::vector<std::string>& adUnits() const { return adUnits_; }
    // Waits (real time) until the worker has raised every event asked of it so far.
    void drain();
    // The thread the events are raised on.
    std::thread::id eventThread() const;

    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnitId) override;
    std::shared_ptr<BannerView> createBanner(const std::string& adUnitId, AdPosition position) override;
    void poll() override;

    struct Worker;
    struct Interstitial;

private:
    double autoCloseAfter_;
    std::vector<Outcome> script_;
    size_t next_ = 0;
    int created_ = 0;
    int banners_ = 0;
    std::vector<AdRequest> requests_;
    std::vector<std::string> adUnits_;
    std::shared_ptr<Interstitial> shown_;
    double shownAt_ = 0;
    std::vector<std::weak_ptr<Interstitial>> slow_;  // loads that fill later
    std::vector<std::weak_ptr<Interstitial>> all_;   // told when the network goes
    std::unique_ptr<Worker> worker_;
};

}  // namespace zk
