// The command channel end to end: a Beast server on the loopback address plays the peer, the game
// side is RootWS on a WebSocketClient polled by engine frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/operations.h"
#include "online/remote.h"
#include "platform/services/log.h"
#include "platform/services/websocket.h"
#include "support/game_fixture.h"
#include "support/ws_test_server.h"

namespace zk::test {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;

// The peer: sends its messages once the game is connected, then keeps what the game sends until
// the test has seen enough.
class Peer {
public:
    explicit Peer(std::vector<std::string> toSend)
        : toSend_(std::move(toSend)), server_([this](WsTestServer::Ws& ws, const WsTestServer::Request&, int) {
              ws.text(true);
              for (const std::string& m : toSend_) ws.write(boost::asio::buffer(m));
              for (;;) {
                  beast::flat_buffer b;
                  ws.read(b);
                  std::lock_guard<std::mutex> l(m_);
                  got_.push_back(beast::buffers_to_string(b.data()));
              }
          }) {}
    std::string url() const { return server_.url(); }
    std::vector<std::string> got() {
        std::lock_guard<std::mutex> l(m_);
        return got_;
    }

private:
    std::vector<std::string> toSend_;
    std::mutex m_;
    std::vector<std::string> got_;
    WsTestServer server_;
};

// Frames at a real pace until `done` holds; false after ten seconds.
bool pump(Engine& engine, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> g_hits;

class Hit : public ComponentT<Hit> {};

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        declareOperations<Hit>().add("hit", [](Hit& h, const JsonValue&) {
            g_hits.push_back(h.gameObject().name);
            return std::string();
        });
        g_hits.clear();
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->addSubsystem<WebSocketNetwork>();
        GameObject& r = engine->scene().create("Root");
        r.setActive(false);
        client = &r.addComponent<WebSocketClient>();
        root = &r.addComponent<RootWS>();
        root->websocket.reset(client);
        root->obj.reset(root);
        // Root / A (hit), B (hit), Upper / Lower (both offering their own command)
        for (const char* n : {"A", "B"}) {
            Node& x = node(*root, n);
            x.obj.reset(&x.gameObject().addComponent<Hit>());
        }
        Node& upper = node(*root, "Upper");
        lower = &node(upper, "Lower");
        r.setActive(true);
    }
    void TearDown() override { engine.reset(); }

    Node& node(Node& parent, const char* name) {
        GameObject& g = engine->scene().create(name);
        g.setParent(&parent.gameObject(), false);
        Node& n = g.addComponent<Node>();
        n.parent.reset(&parent);
        n.obj.reset(&n);
        return n;
    }

    std::unique_ptr<Engine> engine;
    WebSocketClient* client = nullptr;
    RootWS* root = nullptr;
    Node* lower = nullptr;
};

TEST_F(ChannelTest, MessagesFromThePeerRouteAndBadOnesAreDroppedWhileTheConnectionStays) {
    Peer peer({
        "not json",
        "[1, 2]",
        R"({"A": 5})",
        // An unknown key stops at once: the hit inside it never happens.
        R"({"nope": {"hit": null}, "A": {"hit": null}})",
        R"({"A": {"hit": null}, "B": {"hit": {}}})",
        R"({"Upper": {"Lower": {"command": {"p": [1, "two"]}}}})",
    });
    LogCapture log;
    log.echo = false;
    client->url = peer.url();
    client->Connect();
    ASSERT_TRUE(pump(*engine, [&] { return !peer.got().empty(); }));
    // The unknown key's message has no effect: only the two members of the next one hit.
    std::vector<std::string> hits = g_hits;
    std::sort(hits.begin(), hits.end());
    const auto nope = *parseJson(R"({"nope": {"hit": null}, "A": {"hit": null}})");
    const bool aBeforeNope = nope.asObject()->begin()->first == "A";
    const std::vector<std::string> want =
        aBeforeNope ? std::vector<std::string>{"A", "A", "B"} : std::vector<std::string>{"A", "B"};
    EXPECT_EQ(hits, want);
    // Two levels down, payload P: the root sends {"Upper": {"Lower": P}}.
    EXPECT_EQ(parseJson(peer.got().at(0)), parseJson(R"({"Upper": {"Lower": {"p": [1, "two"]}}})"));
    EXPECT_TRUE(log.contains("Connected :::::: :)"));
    EXPECT_TRUE(log.contains("received: not json"));
    EXPECT_TRUE(log.contains("remote: the message is not valid JSON; dropped"));
    EXPECT_TRUE(log.contains("remote: the message is not a JSON object; dropped"));
    EXPECT_TRUE(client->isOpen());
}

TEST_F(ChannelTest, ANodeSendingUpIsWrappedInEveryNameOnTheWay) {
    Peer peer({});
    client->url = peer.url();
    client->Connect();
    ASSERT_TRUE(pump(*engine, [&] { return client->isOpen(); }));
    lower->command(JsonValue(JsonValue::Object{{"score", JsonValue(3)}}));
    lower->command(JsonValue(JsonValue::Object{{"score", JsonValue(4)}}));
    ASSERT_TRUE(pump(*engine, [&] { return peer.got().size() >= 2; }));
    EXPECT_EQ(peer.got(), (std::vector<std::string>{R"({"Upper":{"Lower":{"score":3}}})",
                                                    R"({"Upper":{"Lower":{"score":4}}})"}));
}

// ---- the game's own tree -----------------------------------------------------------------

class GameChannelTest : public GameFixture {
protected:
    // A message from the peer, as the client would raise it.
    void say(const std::string& text) { gs.rootWS->OnMessage(text); }
};

TEST_F(GameChannelTest, AChallengeDocumentIsValidatedLikeTheRankingServicesOwn) {
    struct Case {
        const char* document;
        const char* logged;
    };
    const Case cases[] = {
        {R"({"id": 5, "rnd": "r", "rows": [{"id": "a", "name": "A", "speed": 1}], "cost": 1, "try": 1, "seed": 7, "blocks": 12})",
         "it will not be posted"},
        {R"({"id": 5, "rnd": "r", "rows": [], "cost": 1, "try": 1, "blocks": 12})", "no readable \"seed\""},
        {R"({"id": 5, "rnd": "r", "rows": [], "cost": 1, "try": 1, "seed": 7})", "no readable \"blocks\""},
        {R"({"id": 5, "rnd": "r", "rows": {}, "cost": 1, "try": 1, "seed": 7, "blocks": 12})", "no readable \"rows\""},
        {R"({"id": 5, "rnd": "r", "rows": [{"id": "a"}], "cost": 1, "try": 1, "seed": 7, "blocks": 12})",
         "no readable \"rows[].name\""},
        {"null", "no readable \"id\""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        log.echo = false;
        say(std::string(R"({"Zellik": {"playChallenge": )") + c.document + "}}");
        EXPECT_TRUE(log.contains(c.logged)) << c.document;
        // Played (level 100 + 5 * 3), never posted: the document is not the ranking screen's.
        const bool valid = std::string(c.logged) == "it will not be posted";
        EXPECT_EQ(log.contains("it will not be posted"), valid) << c.document;
        if (valid) {
            EXPECT_EQ(gs.level->number, 115);
        }
    }
}

TEST_F(GameChannelTest, APeerPlaysAsAPlayerWouldAndOnlyWhereAPlayerCould) {
    LogCapture log;
    log.echo = false;
    // A level's operations wait for a level.
    say(R"({"Level": {"Column": {"rotate": {"direction": 1}}}})");
    EXPECT_TRUE(log.contains("only while a level is showing"));
    say(R"({"Menu": {"playClicked": {"current": 3}}})");
    ASSERT_TRUE(runUntil([&] { return !gs.ball->body->isKinematic(); }));
    EXPECT_EQ(gs.level->number, 3);
    say(R"({"Menu": {"startClicked": null}})");
    EXPECT_TRUE(log.contains("only while the menu is showing"));
    const float before = referenceHeading();
    say(R"({"Level": {"Column": {"rotate": {"direction": 1}}}})");
    EXPECT_NEAR(wrapDegrees(referenceHeading() - before), 45.0f, 0.5f);
    say(R"({"Level": {"Column": {"rotate": {"direction": 2}}}})");
    EXPECT_TRUE(log.contains("\"direction\" must be a whole number in -1..1"));
    // Pausing goes through the HUD's own path, and the settings' OK resumes.
    say(R"({"Level": {"LevelGUI": {"showSettings": null}}})");
    EXPECT_TRUE(gs.settings->gameObject().activeInScene());
    say(R"({"Settings": {"okClicked": {}}})");
    EXPECT_FALSE(gs.settings->gameObject().activeInScene());
    EXPECT_TRUE(gs.levelGUI->gameObject().activeInScene());
}

}  // namespace
}  // namespace zk::test
