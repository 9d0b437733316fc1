// The daily challenge run: its level, length and pace from the day's document, the ghosts that
// race the ball, the posting decision and the way back to the ranking screen.
#include <atomic>
#include <cmath>

#include "gadgets/blop.h"
#include "online/opponents.h"
#include "online/ranking.h"
#include "platform/services/json_value.h"
#include "support/game_fixture.h"
#include "support/http_test_server.h"
#include "ui/end_challenge_gui.h"

namespace zk::test {
namespace {

JsonValue document(const std::string& text) {
    auto d = parseJson(text);
    EXPECT_TRUE(d) << text;
    return d ? *d : JsonValue();
}

// A day's document with the given rows ("speed" in millionths of a unit per second).
JsonValue day(int id, const std::vector<double>& speeds, int seed = 77, int blocks = 6,
              const std::string& ownId = "") {
    // Appended piece by piece: g++ 12 warns (falsely) about chains of string temporaries.
    std::string t = "{\"id\":";
    t += std::to_string(id);
    t += ",\"rnd\":\"r\",\"rows\":[";
    for (size_t i = 0; i < speeds.size(); ++i) {
        if (i) t += ",";
        t += "{\"id\":\"";
        if (i == 0 && !ownId.empty()) t += ownId;
        else t += "p", t += std::to_string(i);
        t += "\",\"name\":\"N\",\"speed\":";
        t += std::to_string(speeds[i]);
        t += "}";
    }
    t += "],\"cost\":0,\"try\":0,\"seed\":";
    t += std::to_string(seed);
    t += ",\"blocks\":";
    t += std::to_string(blocks);
    t += "}";
    return document(t);
}

class Challenge : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Posts go nowhere unless a test gives the service.
        gs.ranking->uribase = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    }
    // Today's document arrives at the ranking screen and the screen's play starts a run of it.
    void play(const JsonValue& doc) {
        const Ref<Block> before = gs.column->blocks.empty() ? Ref<Block>() : gs.column->blocks.front();
        gs.ranking->onRanking(doc);
        ASSERT_TRUE(gs.zellik->playChallenge(gs.ranking->todayDocument()));
        ASSERT_TRUE(runUntil([&] {
            return !gs.column->blocks.empty() && gs.column->blocks.front() != before &&
                   gs.levelGUI->gameObject().activeSelf();
        }, 10));
    }
    Opponents& opponents() { return *gs.opponents; }
    Opponent& ghost(size_t i) { return *opponents().opponents.at(i); }
    bool shown(size_t i) { return ghost(i).visuals->activeSelf(); }
    float seconds(float s) {
        const double t0 = Time::timeExact();
        runUntil([&] { return Time::timeExact() - t0 >= s; }, 60 * 120);
        return static_cast<float>(Time::timeExact() - t0);
    }
};

TEST_F(Challenge, TheDocumentSetsLevelLengthAndPace) {
    struct Case { int id; int blocks; int last; int level; int built; float scale; };
    const Case cases[] = {
        {7, 6, 0, 121, 6, 1.0f},    {10, 6, 50, 100, 6, 1.3f},  {0, 1, 30, 100, 1, 1.3f},
        {9, 22, 12, 127, 22, 1.12f}, {-7, 6, 0, 79, 6, 1.0f},    {2147483647, 6, 0, 121, 6, 1.0f},
        {11, 0, 0, 103, 1, 1.0f},   {11, -4, 0, 103, 1, 1.0f},  {11, 250, 0, 103, 100, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + ", blocks " + std::to_string(c.blocks));
        PlayerPrefs::setInt("last", c.last);
        play(day(c.id, {1e6}, 5, c.blocks));
        EXPECT_EQ(gs.level->number, c.level);
        EXPECT_EQ(gs.column->totalBlocks, c.built);
        EXPECT_NEAR(gs.level->timeScale, c.scale, 1e-4);
        // Regular blocks, and a blop block before the 13th, 19th, ...
        int regular = 0;
        for (auto& b : gs.column->blocks) regular += dynamic_cast<BlopBlock*>(b.get()) ? 0 : 1;
        EXPECT_EQ(regular, c.built);
        EXPECT_TRUE(gs.opponents->gameObject().activeSelf());
        gs.zellik->goToMenu();
        EXPECT_FALSE(gs.opponents->gameObject().activeSelf());
    }
}

TEST_F(Challenge, ADocumentThatCannotBuildARunIsRefusedBeforeAnythingChanges) {
    const char* bad[] = {
        R"({"id":5,"rows":[],"seed":1})",                       // no blocks
        R"({"id":5,"rows":[],"blocks":5})",                     // no seed
        R"({"id":5,"rows":[],"seed":"1","blocks":5})",          // a seed that is not a number
        R"({"id":5,"rows":{"a":1},"seed":1,"blocks":5})",       // rows not a list
        R"({"rows":[],"seed":1,"blocks":5})",                   // no id
        R"([1,2])",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Random::global().initState(99);
        const float expected = Random(99).range(0.0f, 1.0f);
        EXPECT_FALSE(gs.zellik->playChallenge(document(text)));
        EXPECT_FALSE(gs.level->playChallenge(document(text)));
        frames(3);
        EXPECT_TRUE(gs.menu->gameObject().activeSelf());
        EXPECT_FALSE(gs.opponents->gameObject().activeSelf());
        EXPECT_TRUE(gs.column->blocks.empty());
        EXPECT_EQ(Random::global().range(0.0f, 1.0f), expected) << "the generator was drawn from or seeded";
    }
}

TEST_F(Challenge, GhostsAreLabelledByPositionAndTheEndsShowFromTheStart) {
    struct Case { std::vector<double> speeds; std::vector<std::string> labels; std::vector<bool> shown; };
    const Case cases[] = {
        {{}, {}, {}},
        {{1e6}, {"1 st"}, {true}},
        {{2e6, 1e6}, {"1 st", "2 nd last"}, {true, true}},
        {{4e6, 3e6, 2e6, 1e6, 5e5, 1e5, 0},
         {"1 st", "2 nd", "3 rd", "4 th", "5 th", "6 th", "7 th last"},
         {true, false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.speeds.size()) + " rows");
        play(day(3, c.speeds));
        ASSERT_EQ(opponents().opponents.size(), c.labels.size());
        const float startY = gs.column->initialBlock->startPosition->position().y;
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(ghost(i).label->text, c.labels[i]);
            EXPECT_EQ(shown(i), c.shown[i]) << i;
            EXPECT_EQ(ghost(i).pos, static_cast<int>(i) + 1);
            EXPECT_FLOAT_EQ(ghost(i).gameObject().position().y, startY);
            // Neighbours on either side of the ball, so their labels never sit on each other.
            if (i > 0) {
                EXPECT_FLOAT_EQ(ghost(i).gameObject().position().x, -ghost(i - 1).gameObject().position().x);
                EXPECT_NE(ghost(i).gameObject().position().x, 0.0f);
            }
            // Ghosts sit on the ghost layer, which meets no other layer.
            EXPECT_EQ(ghost(i).gameObject().layer(), 11);
        }
        gs.zellik->goToMenu();
    }
    // A new run replaces the last one's ghosts.
    play(day(4, {1e6, 1e6}));
    EXPECT_EQ(gs.opponents->gameObject().getComponentsInChildren<Opponent>(true).size(), 2u);
}

TEST_F(Challenge, GhostsWaitForTheReleaseThenClimbAtTheirRowsSpeedThroughEverything) {
    play(day(3, {2e6, 0}));
    const float startY = gs.column->initialBlock->startPosition->position().y;
    frames(30);  // the countdown: everyone waits
    EXPECT_FLOAT_EQ(ghost(0).gameObject().position().y, startY);
    waitForRelease();
    frames(2);
    const float y0 = ghost(0).gameObject().position().y;
    const float slow0 = ghost(1).gameObject().position().y;
    const float dt = seconds(2.0f);
    EXPECT_NEAR((ghost(0).gameObject().position().y - y0) / dt, 2.001f, 0.01);
    // A row of speed 0 still moves, at a thousandth of a unit per second.
    EXPECT_NEAR((ghost(1).gameObject().position().y - slow0) / dt, 0.001f, 2e-4);
    EXPECT_NEAR(ghost(0).body->velocity().y, 2.001f, 1e-4);
    EXPECT_NEAR(ghost(0).body->velocity().x, 0.0f, 1e-6);
}

TEST_F(Challenge, AMiddleGhostShowsOnlyOutOfViewAndApartFromItsShownNeighbours) {
    struct Case { const char* what; std::vector<double> speeds; float minDistance; float after; bool shown; };
    const Case cases[] = {
        // Far above the camera and far from both neighbours.
        {"apart, out of view", {9e6, 6e6, 0}, 1, 3, true},
        // As fast as the leader: never a unit apart from it.
        {"beside the leader", {6e6, 6e6, 0}, 1, 3, false},
        // Standing at the start with the last ghost: within the distance of it.
        {"beside the last", {9e6, 0, 0}, 1, 0.4f, false},
        // Standing at the start, no distance asked, but the camera still sees the start.
        {"in view", {9e6, 0, 0}, 0, 0.4f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(day(3, c.speeds));
        opponents().minDistance = c.minDistance;
        waitForRelease();
        seconds(c.after);
        EXPECT_EQ(shown(1), c.shown);
        EXPECT_TRUE(shown(0));
        EXPECT_TRUE(shown(2));
        gs.zellik->goToMenu();
    }
}

TEST_F(Challenge, ARunNeverRaisesLastAndEndsOnTheChallengeScreenThenTheRankingScreen) {
    PlayerPrefs::setInt("last", 3);
    play(day(12, {1e6}));
    waitForRelease();
    seconds(0.5f);
    gs.column->levelCompleted();
    EXPECT_EQ(PlayerPrefs::getInt("last", 0), 3);
    EXPECT_GT(gs.level->speed, 0);
    EXPECT_FALSE(gs.opponents->enabled()) << "the ghosts' tick stops at the tube";
    EXPECT_FALSE(gs.opponents->labels->activeInScene()) << "no label over the end screen";
    ASSERT_TRUE(runUntil([&] { return gs.endChallengeGUI->gameObject().activeSelf(); }, 60 * 3));
    EXPECT_FALSE(gs.endLevelGUI->gameObject().activeSelf());
    EXPECT_NE(gs.zellik->postState(), Zellik::PostState::None) << "the end screen hands the result on";
    EXPECT_EQ(gs.endChallengeGUI->speedText->text, EndChallengeGUI::speedLabel(gs.level->speed));
    gs.challengeOkButton->click();
    frames(1);
    EXPECT_FALSE(gs.endChallengeGUI->gameObject().activeSelf());
    EXPECT_FALSE(gs.opponents->gameObject().activeSelf());
    EXPECT_TRUE(gs.ranking->gameObject().activeInScene());
    EXPECT_NEAR(Time::timeScale(), 1.0f, 1e-6);
    // A numbered level afterwards is a numbered level again.
    startLevel(4);
    EXPECT_FALSE(gs.opponents->gameObject().activeSelf());
}

TEST_F(Challenge, OnlyABetterRunOfTodaysDocumentIsPosted) {
    TestHttpServer http;
    std::atomic<int> posts{0};
    http.server().Post("/completed.php", [&](const httplib::Request&, httplib::Response& r) {
        ++posts;
        r.set_content(R"({"ranking":5,"best":1,"position":1})", "application/json");
    });
    http.server().Get("/ranking.php", [&](const httplib::Request&, httplib::Response& r) {
        r.set_content(R"({"id":5,"rnd":"r","rows":[],"cost":0,"try":0,"seed":1,"blocks":5})", "application/json");
    });
    http.start();
    gs.ranking->uribase = http.base();
    PlayerPrefs::setString("appid", "me");
    // How the run starts: the screen's play with today's document, the root with a document of
    // its own (a remote command's, say), or the level itself (played, never posted).
    enum class Start { Screen, OwnDocument, Level };
    struct Case { const char* what; std::vector<double> speeds; bool ownRow; float speed; Start start; bool posted; };
    const Case cases[] = {
        {"as fast as the own row", {3e6, 2e6}, true, 3.0f, Start::Screen, false},
        {"slower than the own row", {3e6}, true, 2.5f, Start::Screen, false},
        {"faster than the own row", {3e6}, true, 3.01f, Start::Screen, true},
        {"no own row yet", {9e6}, false, 0.5f, Start::Screen, true},
        {"a document of its own", {9e6}, false, 0.5f, Start::OwnDocument, false},
        {"today's, but not from the screen", {9e6}, false, 0.5f, Start::Level, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonValue doc = day(5, c.speeds, 1, 5, c.ownRow ? "me" : "");
        gs.ranking->onRanking(doc);
        // Every case follows a run that could be posted.
        ASSERT_TRUE(gs.zellik->playChallenge(gs.ranking->todayDocument()));
        frames(2);
        if (c.start == Start::OwnDocument) {
            ASSERT_TRUE(gs.zellik->playChallenge(day(5, c.speeds, 2, 5)));
        } else if (c.start == Start::Level) {
            ASSERT_TRUE(gs.level->playChallenge(gs.ranking->todayDocument()));
        }
        frames(2);
        const int before = posts;
        gs.ranking->completed(c.speed);
        EXPECT_EQ(gs.zellik->postState() == Zellik::PostState::Posting, c.posted);
        if (c.posted) {
            EXPECT_TRUE(runUntil([&] { return gs.zellik->postState() == Zellik::PostState::Acknowledged; }, 600));
            EXPECT_EQ(posts, before + 1);
        } else {
            EXPECT_EQ(gs.zellik->postState(), Zellik::PostState::NotPosted);
        }
        frames(5);
        gs.zellik->goToMenu();
    }
    EXPECT_EQ(posts, 2);
}

}  // namespace
}  // namespace zk::test
