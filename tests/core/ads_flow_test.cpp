// Ads between levels: which levels show one, how the flow waits for it, what the network is
// asked for, and the banner's place below the game's view.
#include <thread>

#include "ads/ad_banner.h"
#include "ads/ad_interstitial.h"
#include "ads/house_ads.h"
#include "ads/intersitial_ads.h"
#include "platform/render/camera.h"
#include "platform/services/ads.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

using Outcome = TestAdNetwork::Outcome;

// Helpers shared by the fixtures of both networks.
template <class Net>
class AdsFixtureOf : public GameFixture {
protected:
    // NEXT leads on to the next level here, not to a daily gift.
    void SetUp() override {
        GameFixture::SetUp();
        noGiftDue();
    }
    // Takes the level being played to its end screen and presses NEXT; the scaled time of the press.
    double finishAndPressNext() {
        // The ball is put 0.6 below the tube's resting place with a small upward speed, so it
        // enters the tube through the ordinary flow instead of a direct call. This has to follow
        // the release.
        waitForRelease();
        gs.ball->gameObject().setPosition(gs.endTube->ballPosition->position() - Vec3(0, 0.6f, 0));
        gs.ball->body->setVelocity(Vec3(0, 1, 0));
        EXPECT_TRUE(runUntil([&] { return gs.endLevelGUI->gameObject().activeSelf(); }, 60 * 10));
        gs.nextButton->click();
        // Read straight after the click with no frame between, so callers can measure the delay
        // from the press itself.
        return Time::timeExact();
    }
    // Scaled seconds from `from` until level n's step.
    double secondsUntilLevel(int n, double from) {
        // Gives up after 600 frames, which fails the expectation instead of hanging the test.
        EXPECT_TRUE(runUntil([&] { return gs.level->number == n; }, 60 * 10));
        return Time::timeExact() - from;
    }
    // Set by each fixture's installAds and null until that has run; the subsystem itself is added
    // to the engine.
    Net* net = nullptr;
};

// Runs the game on the scripted network, where a test decides how each load ends and when a shown
// ad closes.
class AdsFixture : public AdsFixtureOf<TestAdNetwork> {
protected:
    void installAds() override { net = &engine->addSubsystem<TestAdNetwork>(-1.0); }
};

// Runs the same flow on the game's own ad cards, which are closed through their button and not by
// the network.
class HouseAdsFixture : public AdsFixtureOf<HouseAdNetwork> {
protected:
    void installAds() override { net = &engine->addSubsystem<HouseAdNetwork>(); }
};

// Every row plays one level to its end and expects the next level one scaled second later, counted
// from the press when no ad shows and from the ad's closing when one does.
TEST_F(AdsFixture, AnInterstitialComesAfterLevelsSixNineTwelveWhenOneHasLoaded) {
    struct Case { const char* what; int level; Outcome ad; bool shown; };
    // The level 6 rows that get no ad show that a missing, failed or late ad neither blocks nor
    // delays the flow; levels 3, 4 and 5 show that a loaded ad alone is not enough.
    const Case cases[] = {
        {"level 6 with an ad", 6, Outcome::fill(), true},
        {"level 9 with an ad", 9, Outcome::fill(), true},
        {"level 12 with an ad", 12, Outcome::fill(), true},
        {"level 6 offline", 6, Outcome::noFill(), false},
        {"level 6 after a failed load", 6, Outcome::fail("network unreachable"), false},
        {"level 6 while its ad still loads", 6, Outcome::slow(600), false},
        {"level 3", 3, Outcome::fill(), false},
        {"level 4", 4, Outcome::fill(), false},
        {"level 5", 5, Outcome::fill(), false},
    };
    for (const Case& c : cases) {
        // The outcome must be scripted before Load, because the load is what uses it up.
        net->script({c.ad});
        gs.adInterstitial->Load();  // the ad that waits for this level
        startLevel(c.level);
        const double next = finishAndPressNext();
        // Taken right after the press, so that any draw between here and the next level's step
        // would show as a changed state.
        const Random::State drawn = Random::global().state();
        if (c.shown) {
            ASSERT_NE(net->shown(), nullptr) << c.what;
            // The level number must still be the old one after these frames; otherwise the second
            // measured below would not begin at the closing.
            frames(240);  // the flow waits as long as the ad is open
            EXPECT_EQ(gs.level->number, c.level) << c.what;
            net->closeShown();
            engine->frame();  // the closed event runs at this tick
            EXPECT_NEAR(secondsUntilLevel(c.level + 1, Time::timeExact()), 1.0, 0.05) << c.what;
        } else {
            EXPECT_EQ(net->shown(), nullptr) << c.what;
            EXPECT_NEAR(secondsUntilLevel(c.level + 1, next), 1.0, 0.05) << c.what;
        }
        // The ads drew nothing from the game's generator: the next column is the one it would be.
        EXPECT_TRUE(Random::global().state() == drawn) << c.what;
        gs.zellik->goToMenu();
    }
}

TEST_F(AdsFixture, EveryLevelStepReplacesTheAdObject) {
    startLevel(3);
    // startLevel runs once; each pass goes on from the level the previous one reached, so n
    // matches the level being played: 3 to 4, 4 to 5, 5 to 6.
    for (int n = 3; n <= 5; ++n) {
        const int created = net->interstitialsCreated();
        finishAndPressNext();
        ASSERT_TRUE(runUntil([&] { return gs.level->number == n + 1; }));
        EXPECT_EQ(net->interstitialsCreated(), created + 1) << "after level " << n;
        EXPECT_EQ(net->adUnits().back(), gs.adInterstitial->adUnitId);
        const AdRequest& r = net->requests().back();
        EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
        // The tag must be present and false, which differs from a tag that was left unset.
        EXPECT_EQ(r.tagForChildDirectedTreatment, std::optional<bool>(false));
    }
}

TEST_F(AdsFixture, WithoutTheInterstitialComponentLevelsGoOnWithoutAds) {
    // Level 6 is used because it would show a loaded ad if the component were there. The flow has
    // to cope with the null reference and create no new ad object either.
    gs.level->adInterstitial = nullptr;
    const int created = net->interstitialsCreated();
    startLevel(6);
    const double next = finishAndPressNext();
    EXPECT_EQ(net->shown(), nullptr);
    EXPECT_NEAR(secondsUntilLevel(7, next), 1.0, 0.05);
    EXPECT_EQ(net->interstitialsCreated(), created);
}

TEST_F(AdsFixture, EventsFromTheNetworksThreadRunOnTheMainThreadWithTheirLines) {
    LogCapture log;
    log.echo = false;
    std::thread::id ranOn;
    int closedRuns = 0;
    gs.adInterstitial->addClosedHandler([&] {
        ranOn = std::this_thread::get_id();
        ++closedRuns;
    });
    // Outcomes are used in order: the first Load fails, the second succeeds. The frame after every
    // step lets its event run before the next one is raised, which fixes the order of the log
    // lines.
    net->script({Outcome::fail("timeout"), Outcome::fill()});
    gs.adInterstitial->Load();
    frames(1);
    gs.adInterstitial->Load();
    frames(1);
    gs.adInterstitial->Show();
    frames(1);
    net->leaveApplication();
    frames(1);
    net->closeShown();
    // After the drain the closed event has been raised but its handler has not run; only the next
    // frame may run it.
    net->drain();
    EXPECT_EQ(closedRuns, 0) << "raised on the network's thread, run at the next tick";
    engine->frame();
    EXPECT_EQ(closedRuns, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_NE(net->eventThread(), std::this_thread::get_id());
    std::vector<std::string> lines;
    // rfind with position 0 matches only at the start of a line, so this keeps the lines that
    // begin with the prefix and drops other logging.
    for (const auto& l : log.lines())
        if (l.rfind("HandleInterstitial", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "HandleInterstitialFailedToLoad event received with message: timeout",
                         "HandleInterstitialLoaded event received",
                         "HandleInterstitialOpened event received",
                         "HandleInterstitialLeftApplication event received",
                         "HandleInterstitialClosed event received",
                     }));
}

TEST_F(AdsFixture, TheViewAndItsTapAreaEndAboveTheBannerAtEveryWindowSize) {
    startLevel(2);
    waitForRelease();
    struct Size { int w, h; };
    for (Size s : {Size{540, 960}, Size{1080, 1920}, Size{720, 1280}, Size{1280, 720}, Size{2000, 300}, Size{64, 64}}) {
        input().setScreenSize(s.w, s.h);
        // The banner's strip follows the new size in the next frame, so the inset is read only
        // after it.
        frames(1);
        const int strip = input().viewInsetBottom();
        EXPECT_GT(strip, 0) << s.w << "x" << s.h;
        EXPECT_EQ(strip, AdNetwork::bannerHeight(s.w, s.h));
        const float viewH = static_cast<float>(s.h - strip);
        EXPECT_EQ(Camera::main()->pixelHeight(), s.h - strip);
        // The game's screens start at the banner's top edge.
        EXPECT_NEAR(gs.zellik->background->getComponent<RectTransform>()->screenRect().min.y, strip, 0.5f);
        struct Tap { const char* what; float y; bool turns; };
        // The taps sit half a pixel either side of each edge. With a strip of 60 in a window 960
        // high, the view is 900 high and its top fifth starts at 60 + 720 = 780, so 779.5 turns
        // and 780.5 does not.
        const Tap taps[] = {
            {"on the banner's top row", strip - 0.5f, false},
            {"on the banner's bottom row", 0.5f, false},
            {"just above the banner", strip + 0.5f, true},
            {"just under the view's top fifth", strip + 0.8f * viewH - 0.5f, true},
            {"in the view's top fifth", strip + 0.8f * viewH + 0.5f, false},
        };
        for (const Tap& t : taps) {
            const float before = referenceHeading();
            // Three quarters across is the right half, where a tap that counts turns the heading
            // by plus 45 degrees.
            input().tap(s.w * 0.75f, t.y);
            engine->frame();
            EXPECT_NEAR(wrapDegrees(referenceHeading() - before), t.turns ? 45 : 0, 0.01f)
                << t.what << " at " << s.w << "x" << s.h;
            frames(2);
        }
    }
}

TEST_F(AdsFixture, TheBannerStepsAsideForTheSettingsScreen) {
    startLevel(2);
    frames(1);
    ASSERT_GT(input().viewInsetBottom(), 0);
    gs.level->showSettings();
    frames(1);
    // Hiding the banner must also give its strip back to the view, so the inset drops to 0 until
    // the settings close.
    EXPECT_TRUE(gs.adBanner->banner()->isHidden());
    EXPECT_EQ(input().viewInsetBottom(), 0);
    gs.settings->okClicked();
    frames(1);
    EXPECT_FALSE(gs.adBanner->banner()->isHidden());
    EXPECT_GT(input().viewInsetBottom(), 0);
}

TEST_F(AdsFixture, TheStartUpInterstitialShowsItsAdAsSoonAsItLoads) {
    // The slow row waits 0.6 seconds for an ad that takes 0.5; the no-fill row waits as long, so a
    // late ad would be noticed.
    struct Case { const char* what; Outcome ad; double wait; bool shown; };
    const Case cases[] = {
        {"loaded at once", Outcome::fill(), 0, true},
        {"loaded half a second later", Outcome::slow(0.5), 0.6, true},
        {"no fill", Outcome::noFill(), 0.6, false},
    };
    for (const Case& c : cases) {
        net->script({c.ad});
        GameObject& g = engine->scene().create("StartUpAd");
        auto& ads = g.addComponent<IntersitialAds>();
        frames(1);
        engine->runFor(c.wait);
        EXPECT_EQ(net->shown() != nullptr, c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(net->shown(), ads.interstitial->get()) << c.what;
        }
        // Unlike the request made between levels, this one carries no keywords and leaves the
        // child tag unset.
        const AdRequest& r = net->requests().back();
        EXPECT_TRUE(r.keywords.empty());
        EXPECT_FALSE(r.tagForChildDirectedTreatment.has_value());
        net->closeShown();
        // The object goes before the next row, so only one start-up component is alive at a time.
        destroy(&g);
        frames(1);
    }
}

TEST_F(HouseAdsFixture, AHouseCardClosesOnlyAfterItsWaitAndTheNextLevelFollows) {
    HouseAds& house = *gs.houseAds;
    EXPECT_LE(house.closeAfter, HouseAds::kLongestWait);
    startLevel(6);
    finishAndPressNext();
    const Random::State drawn = Random::global().state();
    frames(1);
    ASSERT_TRUE(house.isOpen());
    EXPECT_FALSE(house.closeButton->gameObject().activeInScene());
    // Calls the handler directly, since the button is still hidden; the handler must enforce the
    // wait itself.
    house.closeClicked();
    EXPECT_TRUE(house.isOpen()) << "not before its wait";
    // Passing the wait only brings up the button. The card stays open, and the level stays 6,
    // until the player clicks.
    engine->runFor(house.closeAfter + 0.1);
    EXPECT_TRUE(house.isOpen());
    EXPECT_EQ(gs.level->number, 6);
    ASSERT_TRUE(house.closeButton->gameObject().activeInScene());
    house.closeButton->click();
    EXPECT_FALSE(house.isOpen());
    // As with the other network, the closed event runs in the next frame, and the second before
    // level 7 counts from there.
    engine->frame();
    EXPECT_NEAR(secondsUntilLevel(7, Time::timeExact()), 1.0, 0.05);
    EXPECT_TRUE(Random::global().state() == drawn);
    EXPECT_EQ(house.nextCard(), 1u) << "the next ad shows the next card";
}

}  // namespace
}  // namespace zk::test
