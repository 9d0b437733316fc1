// The ball shop: buying with either currency, selecting and wearing a ball, the stored choice
// at start-up, the daily gift rule, the lists, and the stand pictures.
#include <filesystem>
#include <functional>

#include "platform/render/render_texture.h"
#include "platform/services/log.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;
using Clock = PurchaseStamp::Clock;

// Gives the tests short ways to reach a shelf line and its shop entry by the same pair of indices.
// The accessors use at(), so a list that has become too short throws instead of reading past its
// end.
class Shop : public GameFixture {
protected:
    ShelfsGUI& shop() { return *gs.shelfsGUI; }
    ShelfLine& line(size_t i) { return *shop().gui3DShelfs->lines.at(i); }
    StanGUI& entry(size_t list, size_t i) { return *shop().shelfScrollViews.at(list)->stanGUIs.at(i); }
    // The game started again on the same store, as a player quitting and coming back.
    void restart() {
        // The old engine must be gone before the next is built; assigning the new one directly
        // would keep both alive during construction. References taken earlier through gs are stale
        // after this, so tests look entries up again once restart() returns.
        engine.reset();
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->input().setScreenSize(1080, 1920);
        installSubsystems(*engine, true);
        gs = buildGameScene(*engine);
        engine->frame();
    }
    // The label of the skin the ball wears (its clone carries the template's BallElement).
    std::string worn() const {
        // No skin, or a skin without a BallElement, gives an empty string, so a comparison with a
        // label fails with a readable message instead of crashing.
        const BallElement* e = gs.ball->skin ? gs.ball->skin->getComponent<BallElement>() : nullptr;
        return e ? e->label : "";
    }
};

// One purchase attempt. list and index go straight to entry(), and the balances after are written
// out as numbers rather than computed from the price, so a wrong price also fails the case.
struct BuyCase {
    const char* name;
    size_t list, index;  // the entry offered
    int total, neon;     // balances before
    bool buys;
    int totalAfter, neonAfter;
};
void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class Buying : public Shop, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(Buying, ABalanceCoversThePriceOrNothingChanges) {
    const BuyCase c = GetParam();
    StanGUI& e = entry(c.list, c.index);
    const BallElement& ball = *e.stan->ballElement;
    PlayerPrefs::setInt("total", c.total);
    PlayerPrefs::setInt("neon", c.neon);
    shop().show([] {});
    frames(1);
    // Tapping an entry only brings up the buy panel; money moves when getIt() is called on that
    // panel.
    e.clicked();
    ASSERT_TRUE(shop().getBall->gameObject().activeInScene());
    EXPECT_EQ(shop().getBall->nameA->text, ball.label);
    EXPECT_EQ(shop().getBall->neonUnits->activeSelf(), ball.neon);
    shop().getBall->getIt();
    EXPECT_EQ(e.stan->bought, c.buys);
    // Ownership has two records that must agree: the bought flag on the stand and a stored key
    // named after the ball's label. A refused purchase must leave neither.
    EXPECT_EQ(PlayerPrefs::hasKey(ball.label), c.buys);
    // The price may use up the whole balance: 50 arrows buy lime and leave 0, while 99 against
    // tangerine's 100 stay 99.
    EXPECT_EQ(PlayerPrefs::getInt("total"), c.totalAfter);
    // The currencies never stand in for each other: silver takes 12 neon to 7 and leaves the 40
    // arrows, and 1000 arrows do not make up for the one neon missing from gold's 10.
    EXPECT_EQ(PlayerPrefs::getInt("neon"), c.neonAfter);
    EXPECT_EQ(shop().getBall->gameObject().activeSelf(), !c.buys) << "the panel closes on a purchase";
    EXPECT_EQ(shop().totalA->text, std::to_string(c.totalAfter));
    EXPECT_EQ(shop().neonA->text, std::to_string(c.neonAfter));
    // A purchase selects the ball at once and dresses the ball in it.
    EXPECT_EQ(PlayerPrefs::getString("selected"), c.buys ? ball.label : "cyan");
    EXPECT_EQ(worn(), c.buys ? ball.label : "cyan");
    EXPECT_EQ(e.priceA->gameObject().activeSelf(), !c.buys);
}

// Arrow line 1: cyan (owned), lime 50, tangerine 100; neon line 2: silver 5, gold 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, Buying,
    ::testing::Values(BuyCase{"arrowsExactlyThePrice", 1, 1, 50, 7, true, 0, 7},
                      BuyCase{"arrowsOneShort", 1, 2, 99, 500, false, 99, 500},
                      BuyCase{"neonExactlyThePrice", 2, 1, 300, 10, true, 300, 0},
                      BuyCase{"neonLowersOnlyNeon", 2, 0, 40, 12, true, 40, 7},
                      BuyCase{"neonOneShortWithArrowsToSpare", 2, 1, 1000, 9, false, 1000, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shop, EachListShowsItsOwnLine) {
    // The loop indexes both containers with i, so unequal sizes have to stop the test here.
    ASSERT_EQ(shop().shelfScrollViews.size(), shop().gui3DShelfs->lines.size());
    for (size_t i = 0; i < shop().shelfScrollViews.size(); ++i) {
        const ShelfScrollView& list = *shop().shelfScrollViews[i];
        ASSERT_EQ(list.stanGUIs.size(), line(i).stans.size()) << "list " << i;
        for (size_t k = 0; k < list.stanGUIs.size(); ++k) {
            EXPECT_EQ(list.stanGUIs[k]->stan, line(i).stans[k]) << "list " << i << " entry " << k;
            EXPECT_EQ(list.stanGUIs[k]->gameObject().parent(), &list.content->gameObject());
        }
    }
    // The gift rule reads the stored value of balls on the first line as a time stamp, so a
    // starting ball owned with a plain "1" would block gifts if it stood there.
    EXPECT_NE(line(0).stans.front()->ballElement->label, "cyan") << "cyan's stored 1 is no date";
}

TEST_F(Shop, AGiftOnlyBallShowsNoPriceAndIgnoresTaps) {
    StanGUI& gift = entry(0, 1);
    // A price below 1 is what marks a ball as not for sale; the test depends on this entry being
    // one.
    ASSERT_LT(gift.stan->ballElement->price, 1);
    shop().show([] {});
    frames(1);
    EXPECT_EQ(gift.nameA->text, "GIFT");
    EXPECT_FALSE(gift.priceA->gameObject().activeSelf());
    gift.clicked();
    EXPECT_FALSE(shop().getBall->gameObject().activeSelf());
    EXPECT_EQ(PlayerPrefs::getString("selected"), "cyan");
}

TEST_F(Shop, APurchaseSurvivesARestartAndTheBallIsWorn) {
    // The process id keeps test runs going on at the same time out of each other's store.
    const fs::path dir = fs::temp_directory_path() / ("zk-shop-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Prefs::setInstance(Prefs::open(dir.string()));
    // The scene has to be rebuilt after the store is swapped, so that its start-up reads the new,
    // empty one.
    restart();
    PlayerPrefs::setInt("total", 500);
    shop().show([] {});
    entry(1, 3).clicked();  // beach, 150 arrows
    shop().getBall->getIt();
    const std::string label = entry(1, 3).stan->ballElement->label;
    ASSERT_EQ(PlayerPrefs::getString("selected"), label);

    // Opening the directory anew means the checks below see what reached the disk, not values left
    // in the previous instance.
    Prefs::setInstance(Prefs::open(dir.string()));
    restart();
    EXPECT_TRUE(entry(1, 3).stan->bought);
    EXPECT_EQ(shop().selected.get(), &entry(1, 3)) << "selected again without a tap";
    // 500 less the 150 for beach; starting again must not charge twice.
    EXPECT_EQ(PlayerPrefs::getInt("total"), 350);
    startLevel(3);
    EXPECT_EQ(worn(), label);
    // The store is switched back to memory before its directory is deleted, and later tests do not
    // inherit it.
    Prefs::setInstance(Prefs::inMemory());
    fs::remove_all(dir);
}

TEST_F(Shop, AStoredChoiceNotBoughtPreparesTheBuyPanel) {
    PlayerPrefs::setString("selected", "zebra");
    restart();
    EXPECT_EQ(shop().selected.get(), nullptr);
    // A stored choice that isn't owned goes to the buy panel instead of becoming the selection, so
    // the panel must already hold an entry before it is read through.
    ASSERT_TRUE(shop().getBall->stanGUI);
    EXPECT_EQ(shop().getBall->stanGUI->stan->ballElement->label, "zebra");
    EXPECT_EQ(worn(), "cyan") << "the default skin";
    shop().show([] {});
    EXPECT_FALSE(shop().getBall->gameObject().activeSelf()) << "opening the shop hides the panel";
}

struct GiftCase {
    const char* name;
    std::function<void(ShelfLine&)> setup;
    int expected;  // stand index, -1 for none
    bool logged;
};
void PrintTo(const GiftCase& c, std::ostream* os) { *os << c.name; }

// Marks a stand as received the given time ago, setting both the flag and the stamp. Some time
// passes before the rule reads the clock, so a stamp of exactly 24h is at least that old by then,
// and 23h leaves an hour to spare.
void given(ShelfLine& l, size_t i, Clock::duration ago) {
    l.stans[i]->bought = true;
    PlayerPrefs::setString(l.stans[i]->ballElement->label, PurchaseStamp::format(Clock::now() - ago));
}

class NextGift : public Shop, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(NextGift, OneADayAlongTheFirstLine) {
    const GiftCase& c = GetParam();
    ShelfLine& l = line(0);
    c.setup(l);
    // Capturing starts after the setup, so only messages from the gift lookup count.
    LogCapture log;
    log.echo = false;
    Stan* s = gs.level->getNextGift();
    if (c.expected < 0) EXPECT_EQ(s, nullptr);
    else EXPECT_EQ(s, l.stans.at(static_cast<size_t>(c.expected)).get());
    EXPECT_EQ(log.contains("error"), c.logged);
    EXPECT_EQ(gs.level->isGift(), c.expected >= 0);
}

using namespace std::chrono_literals;
// The newest stamp decides: with stands 0 and 1 given 48h and 23h ago nothing is due, but at 24h
// the next one, index 2, is. Once the final stand is given the line is finished, even if earlier
// stands were not.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextGift,
    ::testing::Values(
        GiftCase{"nothingGiven", [](ShelfLine&) {}, 0, false},
        GiftCase{"finalGiven", [](ShelfLine& l) { given(l, l.stans.size() - 1, 48h); }, -1, false},
        GiftCase{"lastGiven23hAgo", [](ShelfLine& l) { given(l, 0, 48h); given(l, 1, 23h); }, -1, false},
        GiftCase{"lastGiven24hAgo", [](ShelfLine& l) { given(l, 0, 48h); given(l, 1, 24h); }, 2, false},
        GiftCase{"stampNotADate", [](ShelfLine& l) {
                     // An owned ball with an unreadable stamp yields no gift and an error in the
                     // log, rather than counting as long ago.
                     l.stans[0]->bought = true;
                     PlayerPrefs::setString(l.stans[0]->ballElement->label, "23/12/2026 21:15");
                 }, -1, true},
        GiftCase{"emptyFirstLine", [](ShelfLine& l) { l.stans.clear(); }, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PurchaseStampText, ReadsBackWhatItWritesAndNothingElse) {
    const auto t = Clock::time_point(std::chrono::seconds(1798056900));  // 2026-12-23T20:15:00Z
    const std::string s = PurchaseStamp::format(t);
    // 19 characters of date and time plus 6 of numeric offset; a trailing Z would make it 20.
    ASSERT_EQ(s.size(), 25u) << s;
    EXPECT_EQ(PurchaseStamp::parse(s), t);
    // The offset is subtracted to reach UTC: 21:15 less one hour is 20:15, and below, 15:15 plus
    // five hours is the same instant.
    EXPECT_EQ(PurchaseStamp::parse("2026-12-23T21:15:00+01:00"), t);
    EXPECT_EQ(PurchaseStamp::parse("2026-12-23T15:15:00-05:00"), t);
    // Each text breaks one rule, among them a missing offset, a day that doesn't exist, hour 24, a
    // trailing character and a full-width digit.
    for (const char* bad : {"", "1", "2026-12-23 21:15:00+01:00", "2026-02-30T10:00:00+00:00", "2026-12-23T21:15:00",
                            "2026-12-23T24:00:00+00:00", "2026-12-23T21:15:00+01:00x", "２026-12-23T21:15:00+01:00"})
        EXPECT_FALSE(PurchaseStamp::parse(bad).has_value()) << bad;
}

TEST_F(Shop, StandCamerasRunOnlyWhileOpenAndOpeningMakesNoPictures) {
    std::vector<Camera*> cams;
    for (auto& l : shop().gui3DShelfs->lines)
        for (auto& s : l->stans) cams.push_back(s->cam.get());
    auto running = [&] {
        int n = 0;
        for (Camera* c : cams) n += c->isActiveAndEnabled();
        return n;
    };
    EXPECT_EQ(running(), 0);
    uint64_t pictures = 0;
    int closed = 0;
    for (int i = 0; i < 25; ++i) {
        // The buy panel's stand gets its picture the first time the panel comes up; after that
        // nothing is made again.
        if (i == 1) pictures = RenderTexture::createdCount();
        shop().show([&] { ++closed; });
        frames(1);
        EXPECT_EQ(running(), static_cast<int>(cams.size())) << "every picture is drawn as the shop opens";
        frames(2);
        // Only some cameras need to be running by now; the full count is required just for the
        // first frame after opening.
        EXPECT_GT(running(), 0);
        entry(1, 2).clicked();  // the buy panel and its stand come and go too
        frames(1);
        shop().getBall->hide();
        shop().hide();
        frames(1);
        EXPECT_EQ(running(), 0);
    }
    // The callback passed to show() runs once for each closing.
    EXPECT_EQ(closed, 25);
    EXPECT_EQ(RenderTexture::createdCount(), pictures);
    for (auto& list : shop().shelfScrollViews)
        for (auto& e : list->stanGUIs) {
            // Checked first because two null textures would compare equal below.
            ASSERT_TRUE(e->rawImage->texture);
            EXPECT_EQ(e->rawImage->texture, e->stan->cam->targetTexture);
        }
}

TEST_F(Shop, TapsDoNotTurnTheColumnWhileTheShopIsOpenAndClosingGivesTheTotalBack) {
    noGiftDue();
    startLevel(2);
    waitForRelease();
    gs.endLevelGUI->show("2", "", "");  // the shop opens from the end screen
    gs.endShopButton->click();
    ASSERT_TRUE(shop().gameObject().activeInScene());
    const float heading = referenceHeading();
    gs.ball->body->setKinematic(false);
    input().tap(900, 600);
    frames(2);
    EXPECT_FLOAT_EQ(referenceHeading(), heading);
    // Changed while the shop is open, so the end screen passes only if closing refreshes its
    // label.
    PlayerPrefs::setInt("total", 77);
    gs.shopCloseButton->click();
    EXPECT_EQ(gs.endLevelGUI->totalArrows->text, "77");
    EXPECT_TRUE(gs.endLevelGUI->gameObject().activeInScene());
    // The same tap as before, now expected to work; without it, the earlier check could pass
    // merely because taps there do nothing.
    input().tap(900, 600);
    frames(2);
    EXPECT_NE(referenceHeading(), heading) << "closed, taps turn again";
}

TEST_F(Shop, SettingsOpensTheShopAndShowsTheTotalsAfter) {
    gs.menu->showSettings();
    gs.settings->showShelfs();
    EXPECT_TRUE(shop().gameObject().activeInScene());
    // Settings was already showing when this changed, so its old text would fail the check after
    // closing.
    PlayerPrefs::setInt("neon", 9);
    shop().hide();
    EXPECT_EQ(gs.settings->neonA->text, "9");
    EXPECT_TRUE(gs.settings->gameObject().activeInScene());
}

}  // namespace
}  // namespace zk::test
