/*
 * Reserves a strip at the bottom of the view while a banner is on, and plays interstitial ads from
 * a script of outcomes. Loading an interstitial takes the next outcome, changes the ad's state on
 * the calling thread and queues its event for a worker thread. Each poll fills slow ads that are
 * due, closes an ad shown long enough, then waits until the worker has delivered the queued
 * events. Ads and banners may outlive the network: banners hold the strip weakly, and the
 * network's destructor clears the back pointers of ads.
 */
#include "platform/services/ads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace zk {

// ---- AdNetwork ------------------------------------------------------------------------------------

AdNetwork* AdNetwork::current() { return Engine::hasCurrent() ? Engine::current().subsystem<AdNetwork>() : nullptr; }

int AdNetwork::bannerHeight(int screenWidth, int screenHeight) {
    const int shorter = std::max(0, std::min(screenWidth, screenHeight));
    // Scales 50 units per 360 of the shorter side: 1080 by 1920 gives 150, under the cap of a
    // sixth of the height, 320. Negative sizes give 0.
    const int h = static_cast<int>(std::lround(50.0 * shorter / 360.0));
    return std::clamp(h, 0, std::max(0, screenHeight / 6));
}

void AdNetwork::poll() {
    Input& in = Engine::current().input();
    if (strip_->banner) {
        // Set again on each poll, so the inset follows a change of screen size.
        in.setViewInsetBottom(bannerHeight(in.screenWidth(), in.screenHeight()));
        ownsStrip_ = true;
    } else if (ownsStrip_) {
        // Cleared once, and only if this network set it, so an inset set elsewhere is left alone
        // when no banner is on.
        in.setViewInsetBottom(0);
        ownsStrip_ = false;
    }
}

struct AdNetwork::StripBanner : BannerView {
    std::weak_ptr<Strip> strip;
    bool loaded = false;
    bool hidden = false;
    bool destroyed = false;

    void update() {
        auto s = strip.lock();
        if (!s) return;
        const bool on = loaded && !hidden && !destroyed;
        // There is one slot, taken by the last banner to turn on. A banner clears it only while
        // holding it, so hiding an older one does not remove its successor.
        if (on) s->banner = this;
        else if (s->banner == this) s->banner = nullptr;
    }
    void loadAd(const AdRequest&) override {
        if (destroyed) return;
        loaded = true;
        update();
    }
    bool isLoaded() const override { return loaded && !destroyed; }
    void hide() override {
        hidden = true;
        update();
    }
    void show() override {
        hidden = false;
        update();
    }
    bool isHidden() const override { return hidden; }
    void destroy() override {
        destroyed = true;
        update();
    }
    // The slot is a raw pointer, so it must be emptied before this object goes.
    ~StripBanner() override {
        destroyed = true;
        update();
    }
};

std::shared_ptr<BannerView> AdNetwork::makeStripBanner() {
    auto b = std::make_shared<StripBanner>();
    b->strip = strip_;
    return b;
}

// ---- TestAdNetwork --------------------------------------------------------------------------------

// One thread that runs the jobs it is given, in order: the network's own callback context.
struct TestAdNetwork::Worker {
    // Guards jobs, busy and stop, which both threads use.
    std::mutex m;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
    bool stop = false;
    // Declared last so that the mutex, conditions and flags exist before the thread starts
    // running.
    std::thread thread;

    Worker() : thread([this] { run(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> l(m);
            // Stopping does not discard work: run() returns only once the queue is empty, so jobs
            // already pushed still run before the join.
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
    void push(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> l(m);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }
    void drain() {
        std::unique_lock<std::mutex> l(m);
        // An empty queue is not enough, because the last job has been popped while it still runs.
        // A job must not call this, as it would wait for itself.
        idle.wait(l, [this] { return jobs.empty() && !busy; });
    }
    void run() {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            wake.wait(l, [this] { return stop || !jobs.empty(); });
            if (jobs.empty()) return;  // stopping with nothing left
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            // Released during the job so that other threads, or the job itself, can push more.
            l.unlock();
            job();
            // Drops the captured ad reference before busy clears, so after drain() returns the
            // finished jobs no longer hold their ads.
            job = nullptr;
            l.lock();
            busy = false;
            if (jobs.empty()) idle.notify_all();
        }
    }
};

struct TestAdNetwork::Interstitial : InterstitialAd, std::enable_shared_from_this<Interstitial> {
    enum class State { New, Loading, Loaded, Failed, Showing, Closed };
    TestAdNetwork* network = nullptr;  // cleared when the network goes
    State state = State::New;
    double fillAt = 0;
    // Atomic because the worker tests it while destroy() may set it from another thread.
    std::atomic<bool> destroyed{false};

    // Raises one event on the worker thread, unless the ad has been destroyed by then.
    template <class F>
    void raise(F f) {
        if (!network) return;
        // The queued job shares ownership, so the ad stays alive until its event has run even if
        // the caller lets go of it.
        auto self = shared_from_this();
        network->worker_->push([self, f] {
            if (!self->destroyed.load()) f(*self);
        });
    }
    void fill() {
        // Set before the event is queued, so a handler of onAdLoaded already finds isLoaded()
        // true.
        state = State::Loaded;
        raise([](Interstitial& a) { a.onAdLoaded(); });
    }
    void loadAd(const AdRequest& request) override {
        // An ad loads once. Repeated calls use up no outcome, and after a failure a new ad is
        // needed.
        if (!network || destroyed || state != State::New) return;
        network->requests_.push_back(request);
        // Past the end of the script, loads fill: with a single NoFill scripted, the first load
        // fails and the second succeeds.
        const Outcome o = network->next_ < network->script_.size() ? network->script_[network->next_++] : Outcome::fill();
        switch (o.kind) {
            case Outcome::Kind::Fill:
                fill();
                break;
            case Outcome::Kind::NoFill:
            case Outcome::Kind::Fail: {
                state = State::Failed;
                const std::string message = o.message.empty() ? "No fill" : o.message;
                raise([message](Interstitial& a) { a.onAdFailedToLoad(message); });
                break;
            }
            case Outcome::Kind::Slow:
                state = State::Loading;
                fillAt = Engine::current().time().unscaledTime + o.delaySeconds;
                // Held weakly, so waiting for a slow fill does not keep an abandoned ad alive.
                network->slow_.push_back(weak_from_this());
                break;
        }
    }
    bool isLoaded() const override { return !destroyed && state == State::Loaded; }
    void show() override {
        if (!network || !isLoaded()) return;
        state = State::Showing;
        // Shared ownership keeps the ad alive while it is on screen.
        network->shown_ = shared_from_this();
        network->shownAt_ = Engine::current().time().unscaledTime;
        raise([](Interstitial& a) { a.onAdOpening(); });
    }
    void close() {
        state = State::Closed;
        raise([](Interstitial& a) { a.onAdClosed(); });
    }
    void destroy() override {
        destroyed = true;
        // Frees the screen slot without raising onAdClosed, and only if this ad occupies it.
        if (network && network->shown_.get() == this) network->shown_.reset();
    }
};

TestAdNetwork::TestAdNetwork(double autoCloseAfter)
    : autoCloseAfter_(autoCloseAfter), worker_(std::make_unique<Worker>()) {}

TestAdNetwork::~TestAdNetwork() {
    worker_.reset();  // joins: nothing is raised after this
    shown_.reset();
    // Callers may still hold ads. With the pointer cleared, their later loads, shows and events
    // return at once.
    for (auto& w : all_)
        if (auto ad = w.lock()) ad->network = nullptr;
}

void TestAdNetwork::script(std::vector<Outcome> outcomes) {
    script_ = std::move(outcomes);
    next_ = 0;
}

void TestAdNetwork::closeShown() {
    if (!shown_) return;
    // Emptied before closing, so the slot is already free when the closed event is queued. The
    // local reference keeps the ad alive through the call.
    auto ad = std::move(shown_);
    ad->close();
}

void TestAdNetwork::leaveApplication() {
    if (shown_) shown_->raise([](Interstitial& a) { a.onAdLeavingApplication(); });
}

InterstitialAd* TestAdNetwork::shown() const { return shown_.get(); }

void TestAdNetwork::drain() { worker_->drain(); }

std::thread::id TestAdNetwork::eventThread() const { return worker_->thread.get_id(); }

std::shared_ptr<InterstitialAd> TestAdNetwork::createInterstitial(const std::string& adUnitId) {
    ++created_;
    adUnits_.push_back(adUnitId);
    auto ad = std::make_shared<Interstitial>();
    ad->network = this;
    // Prunes ads that are gone, so the list does not grow with each ad ever created.
    std::erase_if(all_, [](const std::weak_ptr<Interstitial>& w) { return w.expired(); });
    all_.push_back(ad);
    return ad;
}

std::shared_ptr<BannerView> TestAdNetwork::createBanner(const std::string& adUnitId, AdPosition) {
    ++banners_;
    adUnits_.push_back(adUnitId);
    return makeStripBanner();
}

void TestAdNetwork::poll() {
    AdNetwork::poll();
    const double now = Engine::current().time().unscaledTime;
    for (auto it = slow_.begin(); it != slow_.end();) {
        auto ad = it->lock();
        // Ads released or destroyed while waiting leave the list without an event.
        if (!ad || ad->destroyed) {
            it = slow_.erase(it);
        } else if (now >= ad->fillAt) {
            ad->fill();
            it = slow_.erase(it);
        } else {
            ++it;
        }
    }
    // With a delay of 2, an ad shown at 10 closes on the first poll at 12 or later. A negative
    // delay keeps it open until closeShown() is called.
    if (shown_ && autoCloseAfter_ >= 0 && now - shownAt_ >= autoCloseAfter_) closeShown();
    // Blocks until the handlers have returned, so events raised above are delivered before the
    // poll ends.
    drain();
}

}  // namespace zk
