// The HTTP client over loopback, against servers that answer well and badly.
#include "platform/services/http.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/services/sha256.h"
#include "support/http_test_server.h"

namespace zk::test {
namespace {

using Failure = HttpResponse::Failure;

// Gives each test a headless-style setup of one engine with one client and short limits. The
// client belongs to the engine, so the raw pointer is good only until the engine is reset.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        HttpOptions o;
        o.connectTimeoutMs = 2000;
        // Long enough for a loaded machine (two cores, sanitizers) to answer every good request;
        // the stalled ones then take this long.
        o.totalTimeoutMs = 3000;
        // The cap is inclusive: a body of 1024 bytes is delivered, one of 1025 is refused as
        // TooLarge.
        o.maxBodyBytes = 1024;
        client = &engine->addSubsystem<HttpClient>(o);
    }
    HttpResponse fetch(HttpRequest req) {
        // Transfers are completed by running frames, so waiting means stepping the engine. This
        // has to be EXPECT, since ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_TRUE(framesUntil(*engine, [&] { return req.done(); }));
        return req.response();
    }
    std::unique_ptr<Engine> engine;
    HttpClient* client = nullptr;
};

// Runs one request per kind of outcome and checks four things for each: the failure kind, the
// status, the body, and that an error text is there exactly when something failed.
TEST_F(HttpTest, SortsEveryKindOfAnswer) {
    TestHttpServer http;
    auto& s = http.server();
    s.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; r.set_content("no", "text/plain"); });
    s.Get("/broken", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
    s.Get("/busy", [](const httplib::Request&, httplib::Response& r) {
        r.status = 429;
        r.set_header("Retry-After", "7");
    });
    s.Get("/exactly-cap", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(1024, 'x'), "text/plain");
    });
    s.Get("/large", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(std::string(1025, 'x'), "text/plain");
    });
    // Chunked: no length announced, so only the running count can stop it.
    s.Get("/large-chunked", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            const std::string part(300, 'y');
            // Five parts of 300 bytes make 1500; the running count passes 1024 in the fourth part,
            // at 1200.
            for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
            sink.done();
            return true;
        });
    });
    s.Get("/stall", [&](const httplib::Request&, httplib::Response&) { http.stall(); });
    http.start();
    RawServer garbage("this is not HTTP at all\r\n\r\n", false);
    // Announces 100 bytes but sends 20 and closes, so the status line is good and the body is cut
    // short.
    RawServer truncated("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly twenty bytes...", false);
    RawServer silent("", true);
    // A port nobody listens on, so the connection itself is refused and no status is ever
    // received.
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";

    struct Case {
        std::string url;
        Failure failure;
        long status;
        std::string body;
    };
    // The status is kept whenever a status line arrived, even if the transfer failed later: the
    // oversized and truncated answers still read 200. Their partial bodies are dropped, while an
    // error status such as 404 keeps its body, "no". Failures before any status line read 0.
    const Case cases[] = {
        {http.base() + "ok", Failure::None, 200, "hello"},
        {http.base() + "exactly-cap", Failure::None, 200, std::string(1024, 'x')},
        {http.base() + "missing", Failure::Status, 404, "no"},
        {http.base() + "broken", Failure::Status, 500, ""},
        {http.base() + "busy", Failure::Status, 429, ""},
        {http.base() + "large", Failure::TooLarge, 200, ""},
        {http.base() + "large-chunked", Failure::TooLarge, 200, ""},
        {http.base() + "stall", Failure::Timeout, 0, ""},
        {silent.base() + "x", Failure::Timeout, 0, ""},
        {garbage.base() + "x", Failure::Transport, 0, ""},
        {truncated.base() + "x", Failure::Transport, 200, ""},
        {nobody + "x", Failure::Connect, 0, ""},
        {"ftp://127.0.0.1/", Failure::Transport, 0, ""},
    };
    // All at once: one stalled transfer must not hold the others up.
    std::vector<HttpRequest> reqs;
    // Same order as the cases; the loop below and the fixed indexes after it pair them up by
    // position.
    for (const Case& c : cases) reqs.push_back(client->request(c.url));
    ASSERT_TRUE(framesUntil(*engine, [&] {
        for (auto& r : reqs)
            if (!r.done()) return false;
        return true;
    }));
    for (size_t i = 0; i < reqs.size(); ++i) {
        const Case& c = cases[i];
        const HttpResponse& r = reqs[i].response();
        SCOPED_TRACE(c.url);
        EXPECT_EQ(r.failure, c.failure) << r.error;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.error.empty(), c.failure == Failure::None);
    }
    // Index 4 is the "busy" case, which sends Retry-After: 7. Index 0 sends no such header, which
    // reads as -1 rather than 0, so "no advice" differs from "retry now".
    EXPECT_EQ(reqs[4].response().retryAfter, 7);
    EXPECT_EQ(reqs[0].response().retryAfter, -1);
    // The handles in reqs are still alive here: a finished transfer stops counting even while its
    // response is held.
    EXPECT_EQ(client->activeTransfers(), 0u);
}

TEST_F(HttpTest, PostsAFormFieldThatArrivesAsWritten) {
    TestHttpServer http;
    std::string got, type;
    http.server().Post("/completed.php", [&](const httplib::Request& q, httplib::Response& r) {
        got = q.get_param_value("p");
        type = q.get_header_value("Content-Type");
        r.set_content("thanks", "text/plain");
    });
    http.start();
    // Full of characters that mean something in a form body. An unescaped "&" would end the field,
    // "+" would decode to a space and "%" would start an escape; the last bytes before the quote
    // are a two-byte UTF-8 letter.
    const std::string value = "{\"name\":\"A & B = C+D 100% caf\xC3\xA9\", \"x\":\"?/#\"}";
    HttpResponse r = fetch(client->postForm(http.base() + "completed.php", {{"p", value}}));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "thanks");
    EXPECT_EQ(got, value);
    EXPECT_EQ(type, "application/x-www-form-urlencoded");
}

// Covers both ways a request can lose its other half: the handle goes first, or the client does.
TEST_F(HttpTest, DroppedRequestsAndAClosedClientLeaveNothingRunning) {
    TestHttpServer http;
    http.server().Get("/stall", [&](const httplib::Request&, httplib::Response&) { http.stall(); });
    http.start();
    {
        HttpRequest dropped = client->request(http.base() + "stall");
        engine->runFrames(3);
        EXPECT_EQ(client->activeTransfers(), 1u);
    }
    // Checked before any further frame runs: dropping the last handle ends the transfer at once,
    // not at the next update.
    EXPECT_EQ(client->activeTransfers(), 0u);
    engine->runFrames(3);

    // A request that outlives its client reads as failed instead of dangling.
    HttpRequest orphan = client->request(http.base() + "stall");
    // Takes the client down with the engine, so client must not be used below this line. The
    // handle still answers: done, with Unavailable.
    engine.reset();
    EXPECT_TRUE(orphan.done());
    EXPECT_EQ(orphan.response().failure, Failure::Unavailable);
}

// Records what a sequence sees once its request is answered. The request lives in the coroutine's
// own frame, which keeps the response reference valid after the await and lets the request go when
// the sequence is destroyed.
struct Waiter : ComponentT<Waiter> {
    std::string url;
    std::string body;
    std::thread::id resumedOn;
    bool afterAwait = false;
    Sequence run() {
        HttpRequest req = HttpClient::get(url);
        const HttpResponse& r = co_await req;
        afterAwait = true;
        body = r.body;
        resumedOn = std::this_thread::get_id();
    }
};

TEST_F(HttpTest, ASequenceResumesOnTheMainThreadAndAStoppedOneAbandonsItsTransfer) {
    TestHttpServer http;
    http.server().Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("fine", "text/plain"); });
    http.server().Get("/stall", [&](const httplib::Request&, httplib::Response&) { http.stall(); });
    http.start();
    GameObject& g = engine->scene().create("W");
    auto& w = g.addComponent<Waiter>();
    w.url = http.base() + "ok";
    w.startSequence(w.run());
    // Starting the sequence runs it only as far as the await; the answer is taken up in a later
    // frame.
    EXPECT_FALSE(w.afterAwait);
    ASSERT_TRUE(framesUntil(*engine, [&] { return w.afterAwait; }));
    EXPECT_EQ(w.body, "fine");
    EXPECT_EQ(w.resumedOn, std::this_thread::get_id());

    // Cleared so that the last check speaks of the second run alone.
    w.afterAwait = false;
    w.url = http.base() + "stall";
    w.startSequence(w.run());
    engine->runFrames(2);
    EXPECT_EQ(client->activeTransfers(), 1u);
    g.setActive(false);  // ends the sequence, and with it the request
    EXPECT_EQ(client->activeTransfers(), 0u);
    EXPECT_FALSE(w.afterAwait);
}

// The digest is compared as text, so it must be 64 lowercase hex digits; empty input has a digest
// of its own as well.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace zk::test
