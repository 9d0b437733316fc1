// The menu's level selector, the tutorial's demonstration, the backdrop's colours and the like,
// trophies and share buttons.
#include <memory>

#include "platform/services/device.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

// Clicks the buttons of a fully built game scene and reads back label texts, stored values and
// what a recording device was asked to do. The fixture installs its recorder before the scene is
// built and keeps a raw pointer to it, so `device` is good only until TearDown installs another
// one. Tests that write PlayerPrefs directly call reopenMenu() before reading the labels.
// ReturningPlayer instead stores its value before the scene starts, so it sees the very first
// menu.
class MenuButtons : public GameFixture {
protected:
    void SetUp() override {
        auto d = std::make_unique<RecordingDevice>();
        device = d.get();
        Device::install(std::move(d));
        GameFixture::SetUp();
    }
    // The scene comes down while the recorder is still installed; only then does the headless
    // device take its place.
    void TearDown() override {
        GameFixture::TearDown();
        Device::install(std::make_unique<HeadlessDevice>());
    }
    // The menu shown afresh, as after coming back from a level.
    void reopenMenu() {
        gs.menu->hide();
        gs.menu->show();
    }
    // The selector draws its number on two labels. A mismatch is reported but does not stop the
    // test, and the first label's text is returned.
    std::string shown() const {
        EXPECT_EQ(gs.levelSelector->levelA->text, gs.levelSelector->levelB->text);
        return gs.levelSelector->levelA->text;
    }
    RecordingDevice* device = nullptr;
};

TEST_F(MenuButtons, TheSelectorStaysBetweenOneAndTheFirstLevelNotCompleted) {
    struct Case {
        int last;
        const char* presses;  // u = up, d = down
        std::vector<std::string> seen;  // after each press
    };
    // With 10 stored the selector opens on 11. Thirteen downs walk 10 to 1 and the last three stay
    // at 1, while four downs and four ups end at 11 again. With 0 stored both limits are 1, so
    // neither button moves it.
    const Case cases[] = {
        {0, "ud", {"1", "1"}},
        {10, "ddddddddddddd", {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "1", "1", "1"}},
        {10, "dddduuuu", {"10", "9", "8", "7", "8", "9", "10", "11"}},
        {10, "u", {"11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " " + c.presses);
        PlayerPrefs::setInt("last", c.last);
        reopenMenu();
        EXPECT_EQ(shown(), std::to_string(c.last + 1));
        // Runs to the string's terminating zero, so `seen` needs one entry for each press.
        for (size_t i = 0; c.presses[i]; ++i) {
            (c.presses[i] == 'u' ? gs.selectorUp : gs.selectorDown)->click();
            EXPECT_EQ(shown(), c.seen[i]) << "press " << i;
        }
    }
    // PLAY starts the level shown.
    PlayerPrefs::setInt("last", 10);
    // Opens on 11, and two downs give the 9 expected below.
    reopenMenu();
    gs.selectorDown->click();
    gs.selectorDown->click();
    gs.playButton->click();
    frames(2);
    EXPECT_FALSE(gs.menu->gameObject().activeSelf());
    EXPECT_EQ(gs.level->number, 9);
}

// A returning player's first menu offers the level after the last one completed, not level 1.
class ReturningPlayer : public GameFixture {
protected:
    // 12 is stored before the scene exists, so the first menu must show 13 without being reopened.
    void storeBeforeStart() override { PlayerPrefs::setInt("last", 12); }
};

TEST_F(ReturningPlayer, TheFirstMenuOffersTheNextLevel) {
    frames(1);
    EXPECT_EQ(gs.levelSelector->levelA->text, "13");
    EXPECT_EQ(gs.levelSelector->levelB->text, "13");
}

TEST_F(MenuButtons, ALevelCompletedWhileTheMenuWasHiddenRaisesTheSelector) {
    startLevel(3);
    gs.level->levelCompleted();  // stores "last" 3
    ASSERT_EQ(PlayerPrefs::getInt("last"), 3);
    gs.level->goToMenu();
    EXPECT_TRUE(gs.menu->gameObject().activeSelf());
    EXPECT_EQ(shown(), "4");
    // Level 4 is already the first one not completed, so up has nowhere to go.
    gs.selectorUp->click();
    EXPECT_EQ(shown(), "4");
}

TEST_F(MenuButtons, TheDemonstrationLoopsEveryFourPointTwoSecondsAndEndsWhereItBegan) {
    GameObject& model = *gs.howToPlay->references.front();
    const float start = headingDegrees(model.rotation());
    gs.zellik->playClicked(1);  // the tutorial shows before level 1
    ASSERT_TRUE(gs.howToPlay->gameObject().activeInScene());
    // Sampled mid-way through each step of one pass: finger shown and heading.
    struct Sample {
        double at;
        bool right, left;
        float turned;
    };
    // Two right touches turn the model to -90 and two left ones bring it back to 0. The last
    // sample lies 4.2 seconds after the second (5.35 - 1.15) and expects the same finger and
    // heading, which shows the loop repeating.
    const Sample samples[] = {{0.5, false, false, 0},  {1.15, true, false, -45}, {1.55, false, false, -45},
                              {1.95, true, false, -90}, {2.6, false, false, -90}, {3.25, false, true, -45},
                              {3.65, false, false, -45}, {4.05, false, true, 0},  {4.7, false, false, 0},
                              {5.35, true, false, -45}};
    const double t0 = Time::timeExact();
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.at);
        ASSERT_TRUE(runUntil([&] { return Time::timeExact() - t0 >= s.at; }, 600));
        EXPECT_EQ(gs.howToPlay->fingerR->activeSelf(), s.right);
        EXPECT_EQ(gs.howToPlay->fingerL->activeSelf(), s.left);
        // The difference of two headings can be a full turn off, so it is brought into -180 to 180
        // before comparing: 315 becomes -45.
        float d = headingDegrees(model.rotation()) - start;
        while (d > 180) d -= 360;
        while (d < -180) d += 360;
        EXPECT_NEAR(d, s.turned, 0.01f);
    }
    // Leaving the tutorial stops the loop where it is.
    gs.gotItButton->click();
    // The loop is left at about 5.35 s. Five seconds more would put a running one 1.95 s into its
    // third pass, at -90 instead of -45.
    const Quat q = model.rotation();
    frames(60 * 5);
    EXPECT_EQ(model.rotation(), q);
}

TEST_F(MenuButtons, TheBackdropTakesTheColoursOfTheLastLevelsZone) {
    startLevel(7);  // the third zone
    const Zone& zone = *gs.level->getZone();
    // If this were the first zone, a backdrop that never changed could pass the checks below.
    ASSERT_NE(&zone, gs.level->zones.front().get());
    gs.level->goToMenu();
    // The zone's materials are dealt out in turn, starting over when there are more octagons than
    // materials.
    for (size_t i = 0; i < gs.background->octagons.size(); ++i)
        EXPECT_EQ(gs.background->octagons[i]->sharedMaterial, zone.octagons[i % zone.octagons.size()]) << i;
    EXPECT_EQ(gs.background->skyBox->sharedMaterial->color, zone.skyBox->color);
    EXPECT_NE(gs.background->skyBox->sharedMaterial, zone.skyBox) << "the sky gets its own copy";
}

TEST_F(MenuButtons, TrophiesShowTheirSum) {
    EXPECT_EQ(gs.trophiesButton->total->text, "x0");
    PlayerPrefs::setInt("1st", 2);
    PlayerPrefs::setInt("2nd", 3);
    PlayerPrefs::setInt("3rd", 4);
    reopenMenu();
    EXPECT_EQ(gs.trophiesButton->total->text, "x9");
}

TEST_F(MenuButtons, LikeOpensTheStorePageWhereThereIsAStoreAndElseTheWebPage) {
    gs.likeButton->gameObject().getComponent<Button>()->click();
    device->appStore = true;
    gs.likeButton->gameObject().getComponent<Button>()->click();
    // The recorder starts without a store, so the first click gives the web page and the second
    // the market link, in that order.
    EXPECT_EQ(device->urls, (std::vector<std::string>{gs.likeButton->webPage,
                                                      "market://details?id=" + gs.likeButton->packageId}));
}

TEST_F(MenuButtons, ShareSendsTheChallengeWithTheLevelOrTheBareAddress) {
    const std::string page = gs.shareButton->webPage;
    ASSERT_FALSE(page.empty());
    gs.level->number = 12;
    gs.shareButton->gameObject().getComponent<Button>()->click();
    // Without its level reference the button has no number to add, so the second share is the page
    // alone.
    gs.shareButton->level.reset();
    gs.shareButton->gameObject().getComponent<Button>()->click();
    ASSERT_EQ(device->shares.size(), 2u);
    for (const ShareRequest& r : device->shares)
        EXPECT_EQ(r.subject, "I challenge you to beat my high score in Zellik");
    EXPECT_EQ(device->shares[0].text, page + "?l=12");
    EXPECT_EQ(device->shares[1].text, page);
    // The clipboard's notice shows a moment, then goes.
    const GameObject& notice = *gs.shareButton->copied;
    EXPECT_TRUE(notice.activeSelf());
    frames(60 * 2);
    EXPECT_FALSE(notice.activeSelf());
    // The notice is already hidden here, so the last check shows that this share did not bring it
    // back.
    device->clipboard = false;  // a real share sheet: nothing to tell
    gs.shareButton->gameObject().getComponent<Button>()->click();
    EXPECT_FALSE(notice.activeSelf());
}

}  // namespace
}  // namespace zk::test
