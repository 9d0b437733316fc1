// The daily ranking screen in the real scene, against a service on loopback: the rows, the price
// of a try and paying for it, the name form, yesterday's prize and its countdown, the offline
// state and the decision to post a finished run.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "online/ranking.h"
#include "platform/audio/audio.h"
#include "platform/services/log.h"
#include "platform/ui/text_input.h"
#include "online/opponents.h"
#include "support/game_fixture.h"
#include "support/http_test_server.h"

namespace zk::test {
namespace {

// Writes the rows as a JSON array in the order given. Ids and names go in unescaped, so they must
// hold no quotes or backslashes. The speed is cut to a whole number: 2.75e6 becomes 2750000, and a
// fraction would be dropped.
std::string rowsJson(const std::vector<RankingEntry>& rows) {
    std::string s = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) s += ", ";
        s += R"({"id": ")" + rows[i].id + R"(", "name": ")" + rows[i].name + R"(", "speed": )" +
             std::to_string(static_cast<long long>(rows[i].speed)) + "}";
    }
    return s + "]";
}

// The "rnd" value "me" is the id the game stores as its own, and rowsWith gives the player's row
// that same id; the two must match for a row to count as the player's. With the default prices the
// first try costs 10, the second 15, the third 20.
std::string todayJson(int id, const std::vector<RankingEntry>& rows, int cost = 10, int tryPrice = 5) {
    return R"({"id": )" + std::to_string(id) + R"(, "rnd": "me", "rows": )" + rowsJson(rows) +
           R"(, "cost": )" + std::to_string(cost) + R"(, "try": )" + std::to_string(tryPrice) +
           R"(, "seed": 7, "blocks": 20})";
}

// Carries just the id and the rows, which is enough for finding the player's place and paying the
// prize. The tests keep its id one below today's, as for consecutive days.
std::string yesterdayJson(int id, const std::vector<RankingEntry>& rows) {
    return R"({"id": )" + std::to_string(id) + R"(, "rows": )" + rowsJson(rows) + "}";
}

// `n` rows of other players, with the player's own ("me") at `own` (1-based; 0: none).
std::vector<RankingEntry> rowsWith(int n, int own) {
    // Speeds fall by 10000 a row, so the list is already in ranking order without ties: row 1 has
    // 2990000, row 2 has 2980000, row 30 has 2700000. The player's row differs from the others in
    // its id alone; row 20 is still called "P20".
    std::vector<RankingEntry> rows;
    for (int i = 1; i <= n; ++i) {
        // Appended, not "p" + string: g++ 12 warns about a copy it imagines in that form.
        const std::string number = std::to_string(i);
        std::string id = "p", name = "P";
        id += number;
        name += number;
        rows.push_back({i == own ? "me" : id, name, 3e6 - i * 1e4});
    }
    return rows;
}

// Answers each day's ranking with what the test set; "down" answers 503 to everything.
class DayService {
public:
    // The handlers capture this and run on the server's own threads, so they are registered before
    // the server starts, and what they share with the test is guarded by m_. The default documents
    // are set by the member initializers, hence ready before the first request.
    DayService() {
        http.server().Get("/ranking.php", [this](const httplib::Request& q, httplib::Response& r) {
            std::lock_guard l(m_);
            const std::string o = q.get_param_value("o");
            // Recorded before the check of down, so that refused requests count too. The offline
            // test relies on this to see that the screen keeps trying.
            fetches_.push_back(o);
            if (down) {
                r.status = 503;
                return;
            }
            // Offset "0" asks for today; any other value, or none at all, gets yesterday's
            // document.
            r.set_content(o == "0" ? today : yesterday, "application/json");
        });
        http.server().Post("/completed.php", [this](const httplib::Request&, httplib::Response& r) {
            std::lock_guard l(m_);
            ++posts_;
            r.set_content("ok", "text/plain");
        });
        http.start();
    }
    // Replaces both days under one lock, so a request in progress reads a whole document, old or
    // new. The screen learns of the change at its next fetch.
    void set(std::string t, std::string y) {
        std::lock_guard l(m_);
        today = std::move(t);
        yesterday = std::move(y);
    }
    // Returns a copy taken under the lock, since a handler may append to the list while the test
    // compares it.
    std::vector<std::string> fetches() {
        std::lock_guard l(m_);
        return fetches_;
    }
    // Counts posts that have reached the service. One still on its way is not in it, so a test
    // that expects a post has to run frames until the number rises.
    int posts() {
        std::lock_guard l(m_);
        return posts_;
    }
    std::string base() const { return http.base(); }
    // Atomic because the test flips it without taking m_ while a handler may be reading it.
    std::atomic<bool> down{false};

private:
    std::mutex m_;
    std::string today = todayJson(100, rowsWith(3, 0));
    std::string yesterday = yesterdayJson(99, rowsWith(3, 0));
    std::vector<std::string> fetches_;
    int posts_ = 0;
    TestHttpServer http;  // last: it stops first
};

class RankingScreen : public GameFixture {
protected:
    // The service address has to be set before the screen is opened, because opening it starts the
    // fetches. The service member is already listening by then: members are constructed before
    // SetUp runs.
    void SetUp() override {
        log.echo = false;
        GameFixture::SetUp();
        ranking = gs.ranking.get();
        ranking->uribase = service.base();
    }
    // Goes through the menu's button as a player would, then waits for the answers. Tests that
    // look at the states in between click the button themselves and skip settle.
    void open() {
        gs.menu->dailyClicked();
        settle();
    }
    // Both fetches done (today's, and yesterday's when it was due).
    void settle() {
        // A failed ASSERT leaves just this helper, not the test that called it, so after a timeout
        // the test goes on and its own checks report more failures.
        ASSERT_TRUE(framesUntil(*engine, [&] { return !ranking->requesting(); }));
        frames(2);
    }
    // Closing and opening again makes the screen fetch today's ranking anew, which is how the
    // tests get a document changed with set() onto it.
    void reopen() {
        ranking->hide();
        open();
    }
    std::string text(const Ref<Text>& t) const { return t ? t->text : "<none>"; }

    LogCapture log;
    DayService service;
    Ranking* ranking = nullptr;
};

// The order of the recorded fetches matters here: today's document comes first, as it brings both
// the player's id and the day's id by which the screen decides whether yesterday's is due.
TEST_F(RankingScreen, FirstOpeningTakesThePlayerIdThenFetchesYesterdayOnceAndCentresTheOwnRow) {
    service.set(todayJson(100, rowsWith(30, 20)), yesterdayJson(99, rowsWith(3, 0)));
    open();
    EXPECT_EQ(PlayerPrefs::getString("appid"), "me");
    EXPECT_EQ(service.fetches(), (std::vector<std::string>{"0", "1"}));
    const std::vector<RankingRow*> rows = ranking->rows();
    ASSERT_EQ(rows.size(), 30u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->isOwn(), i == 19) << i;
    // The own row is brought to the middle of the list's view.
    frames(30);
    // Both rectangles are taken in canvas space, so the row and the view can be compared directly
    // although they sit at different depths of the hierarchy.
    const RectTransform::Rect view = ranking->scrollRect->viewport->canvasRect();
    const RectTransform::Rect own = rows[19]->gameObject().getComponent<RectTransform>()->canvasRect();
    EXPECT_NEAR(own.center().y, view.center().y, 2.0f);
    EXPECT_EQ(text(ranking->costA), "now 10");
    EXPECT_EQ(text(ranking->tryB), "every try +5");

    // Reopened the same day: today's ranking again, yesterday's not.
    reopen();
    EXPECT_EQ(service.fetches(), (std::vector<std::string>{"0", "1", "0"}));
    // A later day's ranking empties yesterday's slot: it is fetched again.
    service.set(todayJson(101, rowsWith(3, 0)), yesterdayJson(100, rowsWith(3, 0)));
    reopen();
    // The list accumulates over the whole test: the last "0", "1" pair belongs to the opening with
    // id 101. Had the day's id stayed 100, just a "0" would have been added.
    EXPECT_EQ(service.fetches(), (std::vector<std::string>{"0", "1", "0", "0", "1"}));
}

// Centring the first or the last row would scroll the list beyond its end, so here the row need
// not be in the middle, just fully inside the view, with half a unit left for rounding.
TEST_F(RankingScreen, TheOwnRowAtTheEndsStaysWithinTheList) {
    for (int own : {1, 30}) {
        SCOPED_TRACE(own);
        service.set(todayJson(100, rowsWith(30, own)), yesterdayJson(99, {}));
        // The screen stays open from one round to the next, so the second round has to close it
        // first to get the new document fetched.
        if (ranking->gameObject().activeSelf()) reopen();
        else open();
        frames(30);
        const RectTransform::Rect view = ranking->scrollRect->viewport->canvasRect();
        const auto rows = ranking->rows();
        const RectTransform::Rect r = rows[static_cast<size_t>(own - 1)]->gameObject().getComponent<RectTransform>()->canvasRect();
        EXPECT_GE(r.min.y, view.min.y - 0.5f);
        EXPECT_LE(r.max.y, view.max.y + 0.5f);
    }
}

// Hands a document straight to showRanking, without the service, so the player's id is stored by
// hand. A repeated name gets its number from its own earlier occurrences, not from its place: the
// Ann in fifth place is "Ann 2". Speeds arrive in millionths: 2.75e6 is shown as 2.7500.
TEST_F(RankingScreen, RowsNumberEqualNamesAndShowSpeedTrophiesAndPrizes) {
    PlayerPrefs::setString("appid", "me");
    ranking->gameObject().setActive(true);
    const std::vector<RankingEntry> list = {
        {"a", "Bo", 4e6}, {"b", "Ann", 3.2e6}, {"c", "Cy", 3e6}, {"me", "Dee", 2.75e6}, {"e", "Ann", 2.5e6},
        {"f", "Ann", 1e6}};
    RankingDocument doc;
    doc.rows = list;
    ranking->showRanking(doc);
    frames(1);
    struct Case { const char* name; const char* speed; bool trophy; float scale; const char* prize; bool own; };
    const Case cases[] = {
        {"Bo", "4.0000 /s", true, 1.0f, "+400", false},
        {"Ann", "3.2000 /s", true, 0.85f, "+300", false},
        {"Cy", "3.0000 /s", true, 0.7f, "+200", false},
        {"Dee", "2.7500 /s", false, 0, "+100", true},
        {"Ann 2", "2.5000 /s", false, 0, "+98", false},
        {"Ann 3", "1.0000 /s", false, 0, "+96", false},
    };
    const auto rows = ranking->rows();
    // Must hold before the loop, which uses the same index for the rows and the expected cases.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        const RankingRow& r = *rows[i];
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.nameA->text, c.name);
        EXPECT_EQ(r.nameB->text, c.name);
        EXPECT_EQ(r.positionA->text, std::to_string(i + 1));
        EXPECT_EQ(r.speedA->text, c.speed);
        EXPECT_EQ(r.trophy->activeSelf(), c.trophy);
        // The trophy and the plain place marker exclude each other: the first three places show
        // the trophy, at a shrinking scale, the rest the marker.
        EXPECT_EQ(r.ranked->activeSelf(), !c.trophy);
        if (c.trophy) {
            EXPECT_NEAR(r.trophy->localScale().x, c.scale, 1e-5f);
        }
        EXPECT_EQ(r.obtained->text, c.prize);
        EXPECT_EQ(r.background->color, c.own ? r.own : r.other);
    }
    // Drawing the list again replaces its rows.
    doc.rows.resize(2);
    ranking->showRanking(doc);
    EXPECT_EQ(ranking->rows().size(), 2u);
}

// From fourth place on the prize drops by 2 a place from 100: place 53 gets 100 - 49 * 2 = 2 and
// place 54 exactly 0. Place 55 would come to -2, so it is the first that needs the lower limit.
TEST_F(RankingScreen, PrizeRuleNeverGoesBelowNothing) {
    const std::pair<int, int> cases[] = {{1, 400}, {2, 300}, {3, 200}, {4, 100}, {5, 98},
                                         {53, 2},  {54, 0},  {55, 0},  {500, 0}};
    for (auto [p, prize] : cases) EXPECT_EQ(Ranking::obtained(p), prize) << p;
}

// The id of the last ranking handled is kept in "lcr", and a document with that id pays nothing
// more. Each case therefore takes a fresh id, starting at 51, and is then delivered twice.
TEST_F(RankingScreen, YesterdaysPlaceIsPaidOncePerDay) {
    struct Case { int position; int prize; const char* place; bool panel; };
    const Case cases[] = {{1, 400, "1st", true}, {3, 200, "3rd", true}, {4, 100, nullptr, true},
                          {54, 0, nullptr, false}, {70, 0, nullptr, false}};
    PlayerPrefs::setString("appid", "me");
    PlayerPrefs::setInt("neon", 5);
    ranking->gameObject().setActive(true);
    int day = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Read anew for each case, because the prizes and podiums of the earlier cases stay in the
        // stored totals.
        const int neon = PlayerPrefs::getInt("neon");
        const int podios = PlayerPrefs::getInt("podios");
        const auto doc = parseJson(yesterdayJson(++day, rowsWith(c.position + 2, c.position)));
        // Switched off beforehand so that a panel found open was opened by this very call and not
        // by the case before.
        ranking->gettingPrice->gameObject().setActive(false);
        ranking->onYesterdays(*doc);
        EXPECT_EQ(PlayerPrefs::getInt("neon"), neon + c.prize);
        EXPECT_EQ(PlayerPrefs::getInt("lcr"), day);
        EXPECT_EQ(PlayerPrefs::getInt("podios"), podios + (c.place ? 1 : 0));
        if (c.place) {
            EXPECT_EQ(PlayerPrefs::getInt(c.place), 1);
        }
        EXPECT_EQ(ranking->gettingPrice->gameObject().activeSelf(), c.panel);
        EXPECT_EQ(ranking->ranked->text, "+" + std::to_string(c.prize));
        const std::string trophies = ranking->trophies->text;
        // The same day's ranking again (a restart, or a reopening): nothing more is paid.
        ranking->gettingPrice->gameObject().setActive(false);
        ranking->onYesterdays(*doc);
        EXPECT_EQ(PlayerPrefs::getInt("neon"), neon + c.prize);
        EXPECT_EQ(PlayerPrefs::getInt("podios"), podios + (c.place ? 1 : 0));
        EXPECT_FALSE(ranking->gettingPrice->gameObject().activeSelf());
        EXPECT_EQ(ranking->trophies->text, trophies);
        // While the prize is counting down, the shown total starts without it; after the repeated
        // delivery it must be the full stored amount again.
        EXPECT_EQ(ranking->neonA->text, std::to_string(neon + c.prize));
    }
    EXPECT_EQ(PlayerPrefs::getInt("1st") + PlayerPrefs::getInt("2nd") + PlayerPrefs::getInt("3rd"),
              PlayerPrefs::getInt("podios"));
    // Two of the cases are podium places, first and third, so two trophies have been added up.
    EXPECT_EQ(ranking->trophies->text, "x2");
    // Not among yesterday's rows: nothing paid, the texts keep what they showed.
    const int neon = PlayerPrefs::getInt("neon");
    // A new id, so it is the missing own row, not the once-a-day rule, that keeps the prize from
    // being paid.
    ranking->onYesterdays(*parseJson(yesterdayJson(++day, rowsWith(3, 0))));
    EXPECT_EQ(PlayerPrefs::getInt("neon"), neon);
    EXPECT_EQ(ranking->trophies->text, "x2");
}

// The prize is already stored when the panel opens; the countdown is display only. It moves the
// amount from the panel to the shown total, a step every tenth of a second after a one-second
// wait. The small prizes check that the step is at least 1: with a step of 0 the count would never
// end.
TEST_F(RankingScreen, ThePrizePanelCountsDownToItsEndEvenForASmallPrize) {
    ranking->gameObject().setActive(true);
    GettingPrice& panel = *ranking->gettingPrice;
    struct Case { int prize; int firstStep; };
    const Case cases[] = {{400, 26}, {7, 1}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prize);
        PlayerPrefs::setInt("neon", 1000 + c.prize);  // stored with the prize already in
        panel.gameObject().setActive(false);
        panel.show(c.prize);
        EXPECT_EQ(panel.totalA->text, "+" + std::to_string(c.prize));
        EXPECT_EQ(ranking->neonA->text, "1000");
        engine->runFor(1.05);
        EXPECT_EQ(panel.totalA->text, "+" + std::to_string(c.prize)) << "the count waits a second";
        engine->runFor(0.1);
        EXPECT_EQ(panel.totalB->text, "+" + std::to_string(c.prize - c.firstStep));
        EXPECT_EQ(ranking->neonB->text, std::to_string(1000 + c.firstStep));
        // The number of steps rounded up, plus one to spare. For 400 in steps of 26: 425 / 26 =
        // 16, plus 1 is 17 ticks, so 1.9 seconds. Fifteen full steps take 390, and the sixteenth
        // has just 10 left to take, yet the display must end at exactly "+0".
        const int ticks = (c.prize + c.firstStep - 1) / c.firstStep + 1;
        engine->runFor(ticks * 0.1 + 0.2);
        EXPECT_EQ(panel.totalA->text, "+0");
        EXPECT_EQ(ranking->neonA->text, std::to_string(1000 + c.prize));
        EXPECT_EQ(panel.runningSequences(), 0) << "the countdown ended";
    }
    // Thanks in the middle of a count: the panel goes, the stored total shows.
    PlayerPrefs::setInt("neon", 1400);
    panel.show(400);
    // A second of waiting and a few steps: late enough for the shown total to have moved, too
    // early for it to be complete. The click must therefore both stop the count and put the stored
    // 1400 on show.
    engine->runFor(1.35);
    panel.thanksClicked();
    EXPECT_FALSE(panel.gameObject().activeSelf());
    EXPECT_EQ(ranking->neonA->text, "1400");
    EXPECT_EQ(panel.runningSequences(), 0);
}

// The price is the base plus the step for each try already made: 10 + 2 * 5 = 20. The tries belong
// to the ranking whose id is in "lrid"; storing 200 there, the id of the document served, keeps
// the two tries from being reset on opening.
TEST_F(RankingScreen, ATryCostsMoreEachTimeAndTheBaseAgainOnANewDay) {
    service.set(todayJson(200, rowsWith(3, 0), 10, 5), yesterdayJson(199, {}));
    PlayerPrefs::setInt("lrid", 200);
    PlayerPrefs::setInt("tries", 2);
    PlayerPrefs::setInt("total", 25);
    open();
    EXPECT_EQ(ranking->price(), 20);
    EXPECT_EQ(text(ranking->costA), "now 20");
    ranking->playClicked();
    ASSERT_TRUE(ranking->playerForm->gameObject().activeSelf());
    InputField& field = *ranking->playerForm->inputField;
    EXPECT_TRUE(field.isFocused());
    field.setText("  Zo\xC3\xAB  ");
    ranking->playerForm->okClicked();
    EXPECT_FALSE(ranking->playerForm->gameObject().activeSelf());
    EXPECT_EQ(PlayerPrefs::getString("name"), "Zo\xC3\xAB");
    // 25 less the price of 20. The payment, the raised try count and the trimmed name are all
    // stored by the one confirmation of the form.
    EXPECT_EQ(PlayerPrefs::getInt("total"), 5);
    EXPECT_EQ(PlayerPrefs::getInt("tries"), 3);
    EXPECT_EQ(PlayerPrefs::getInt("lrid"), 200);
    // Paid, the run of today's document starts.
    EXPECT_TRUE(gs.column->opponents->gameObject().activeSelf());
    // The level follows from the ranking's id: 100 + 200 * 3 % 30 = 100.
    EXPECT_EQ(gs.level->number, 100);
    gs.zellik->goToMenu();

    // The next day's ranking: the first try costs the base price again.
    service.set(todayJson(201, rowsWith(3, 0), 10, 5), yesterdayJson(200, {}));
    open();
    EXPECT_EQ(PlayerPrefs::getInt("tries"), 0);
    EXPECT_EQ(ranking->price(), 10);
    EXPECT_EQ(text(ranking->costB), "now 10");
}

// The total of 15 is below the price of 20. Both ways in are tried: the button, which must not
// open the form, and play() called directly, which has to check the total itself and neither
// charge nor count a try.
TEST_F(RankingScreen, ATotalBelowThePriceOnlyShakesAndBlops) {
    service.set(todayJson(300, rowsWith(3, 0), 20, 5), yesterdayJson(299, {}));
    PlayerPrefs::setInt("total", 15);
    open();
    // Silenced first, so that the sound heard afterwards can come from the refused click alone.
    gs.zellik->blopSound->stop();
    ranking->playClicked();
    EXPECT_FALSE(ranking->playerForm->gameObject().activeSelf());
    EXPECT_TRUE(gs.zellik->blopSound->isPlaying());
    ranking->play();
    EXPECT_EQ(PlayerPrefs::getInt("total"), 15);
    EXPECT_EQ(PlayerPrefs::getInt("tries"), 0);
    EXPECT_TRUE(ranking->playButton->activeSelf());
}

// The total covers the price, so the name is the one thing that holds the run back. The form stays
// open for another attempt, and the name stored earlier is not overwritten by the blank one.
TEST_F(RankingScreen, ABlankNameDoesNotStartTheRun) {
    PlayerPrefs::setInt("total", 100);
    PlayerPrefs::setString("name", "Kept");
    open();
    for (const char* typed : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(typed);
        ranking->playClicked();
        ranking->playerForm->inputField->text = typed;
        ranking->playerForm->okClicked();
        EXPECT_TRUE(ranking->playerForm->gameObject().activeSelf());
        EXPECT_EQ(PlayerPrefs::getString("name"), "Kept");
        EXPECT_EQ(PlayerPrefs::getInt("total"), 100);
    }
}

// The limit counts characters, not bytes: the accented letter takes two bytes, so that result is
// 24 characters in 25 bytes. Spaces are trimmed after the cut as well as before it: 23 letters, a
// space and "y" are cut to 24 characters, and the space now at the end goes too.
TEST_F(RankingScreen, AStoredNameIsOneTheServiceTakes) {
    // The service takes 1 to 24 characters of well-formed UTF-8 without control characters.
    const std::pair<std::string, std::string> cases[] = {
        {"  Ann  ", "Ann"},
        {"A\tn\x7Fn\xC2\x85", "Ann"},                       // C0, DEL and C1 controls go
        {"Bad\xFF\xC3UTF8", "BadUTF8"},                     // broken bytes go
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},                   // printable as far as the service cares
        {std::string(30, 'x'), std::string(24, 'x')},
        {std::string(23, 'x') + " y", std::string(23, 'x')},  // a cut does not leave a space at the end
        {"\xC3\xA9" + std::string(30, 'e'), "\xC3\xA9" + std::string(23, 'e')},
        {" \t ", ""},
    };
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(playerName(typed), stored);
    }
}

// The documents lack a usable seed, block count or row list, in turn: absent, of the wrong type or
// null. The total of 1000 rules out the price as the reason for the refusal, and play() is called
// directly as well because it is the step that takes the payment.
TEST_F(RankingScreen, ADocumentThatCannotBeBuiltIsRefusedBeforeTheTryIsPaid) {
    const char* docs[] = {
        R"({"id": 400, "rnd": "me", "rows": [], "cost": 10, "try": 5, "blocks": 20})",
        R"({"id": 400, "rnd": "me", "rows": [], "cost": 10, "try": 5, "seed": "7", "blocks": 20})",
        R"({"id": 400, "rnd": "me", "rows": [], "cost": 10, "try": 5, "seed": 7})",
        R"({"id": 400, "rnd": "me", "rows": [], "cost": 10, "try": 5, "seed": 7, "blocks": null})",
        R"({"id": 400, "rnd": "me", "rows": {}, "cost": 10, "try": 5, "seed": 7, "blocks": 20})",
    };
    PlayerPrefs::setInt("total", 1000);
    open();
    // Shows that a good document was in place first, so the checks below prove that a bad one
    // displaces it instead of leaving the old one playable.
    ASSERT_TRUE(ranking->hasToday());
    for (const char* d : docs) {
        SCOPED_TRACE(d);
        ranking->onRanking(*parseJson(d));
        EXPECT_FALSE(ranking->hasToday());
        ranking->playClicked();
        EXPECT_FALSE(ranking->playerForm->gameObject().activeSelf());
        ranking->play();
        EXPECT_EQ(PlayerPrefs::getInt("total"), 1000);
        EXPECT_EQ(PlayerPrefs::getInt("tries"), 0);
        EXPECT_TRUE(ranking->playButton->activeSelf());
        EXPECT_TRUE(ranking->notice->gameObject().activeSelf());
        EXPECT_TRUE(ranking->gameObject().activeSelf());
    }
}

// Follows the screen from loading to offline and back. It does not use open(), which would wait
// for the requests to end and miss the states between. After the service returns nothing is
// clicked: the screen's own retries have to bring the ranking in.
TEST_F(RankingScreen, AnUnansweredServiceShowsOfflineUntilTheRankingArrives) {
    service.down = true;
    gs.menu->dailyClicked();
    frames(2);
    EXPECT_TRUE(ranking->loading->activeSelf());
    EXPECT_FALSE(ranking->isOffline());
    ASSERT_TRUE(framesUntil(*engine, [&] { return ranking->isOffline(); }));
    EXPECT_FALSE(ranking->loading->activeSelf());
    EXPECT_GE(service.fetches().size(), 2u) << "it keeps trying";
    service.down = false;
    ASSERT_TRUE(framesUntil(*engine, [&] { return ranking->hasToday(); }));
    EXPECT_FALSE(ranking->isOffline());
    EXPECT_FALSE(ranking->loading->activeSelf());
    EXPECT_EQ(ranking->rows().size(), 3u);
}

// The days have different row counts, 4 and 2, so the number of rows tells which one is on show.
// Yesterday's came in with the opening, so a single frame is enough to draw it, while going back
// to today needs settle() for the new fetch.
TEST_F(RankingScreen, TheDayButtonShowsYesterdayOnceItIsIn) {
    service.set(todayJson(500, rowsWith(4, 0)), yesterdayJson(499, rowsWith(2, 0)));
    open();
    ranking->toggleRanking();
    EXPECT_EQ(ranking->getOffset(), 1);
    EXPECT_LT(ranking->rankDayButton->localScale().x, 0);
    EXPECT_TRUE(ranking->yesterdayCaption->gameObject().activeSelf());
    EXPECT_FALSE(ranking->todayCaption->gameObject().activeSelf());
    frames(1);
    EXPECT_EQ(ranking->rows().size(), 2u);
    const size_t fetches = service.fetches().size();
    ranking->toggleRanking();
    EXPECT_EQ(ranking->getOffset(), 0);
    settle();
    EXPECT_EQ(service.fetches().size(), fetches + 1) << "today's is fetched afresh";
    EXPECT_EQ(ranking->rows().size(), 4u);
}

// Beating the own row means strictly faster: 2.98 equals the row's 2980000 millionths and is not
// posted, 2.99 is. Without an own row even 0.5 is posted.
TEST_F(RankingScreen, ARunIsPostedWhenItBeatsTheOwnRowOrIsTheFirst) {
    struct Case { int own; float speed; bool posted; };
    // rowsWith gives row i the speed 3e6 - i * 1e4: row 2 has 2.98 units per second.
    const Case cases[] = {{2, 2.98f, false}, {2, 2.5f, false}, {2, 2.99f, true}, {0, 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        service.set(todayJson(600, rowsWith(3, c.own)), yesterdayJson(599, {}));
        if (ranking->gameObject().activeSelf()) reopen();
        else open();
        // A run paid from the screen, of the document it shows.
        PlayerPrefs::setInt("total", 1000);
        // The id stays 600, so the tries add up and the price climbs from case to case: 10, 15,
        // 20, 25. Refilling the total before each keeps the payment from failing.
        ranking->play();
        ASSERT_TRUE(gs.column->opponents->gameObject().activeSelf());
        const int before = service.posts();
        ranking->completed(c.speed);
        if (c.posted) {
            ASSERT_TRUE(framesUntil(*engine, [&] { return service.posts() == before + 1; }));
        }
        // Frames for an unwanted post to arrive: one after a run that should not be posted, or a
        // second one after a run that should.
        frames(10);
        EXPECT_EQ(service.posts(), before + (c.posted ? 1 : 0));
        gs.zellik->goToMenu();
    }
}

// The total changes while the shop is open, as a purchase would change it. Closing the shop must
// refresh the ranking screen's text, although the screen itself is not reopened.
TEST_F(RankingScreen, TheBallShopOpensFromTheScreenAndItsTotalsFollow) {
    open();
    gs.rankingShopButton->click();
    EXPECT_TRUE(gs.shelfsGUI->gameObject().activeSelf());
    PlayerPrefs::setInt("total", 77);
    gs.shopCloseButton->click();
    EXPECT_EQ(ranking->totalA->text, "77");
}

}  // namespace
}  // namespace zk::test
