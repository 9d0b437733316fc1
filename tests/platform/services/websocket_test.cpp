// The WebSocket client against a Beast server on the loopback address, driven by engine frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/scene/component.h"
#include "platform/scene/scene.h"
#include "platform/services/log.h"
#include "platform/services/websocket.h"
#include "support/ws_test_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

namespace zk {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using test::WsTestServer;

// What a server script saw, read by the test thread.
struct Seen {
    // Held for each access to the two fields below: the server's script writes them while the test
    // thread polls them from `pump`.
    std::mutex m;
    std::vector<std::string> messages;
    // Stays -1 until a close is recorded, so tests wait for `code() >= 0` and take -1 to mean that
    // the connection has not been closed.
    int closeCode = -1;  // the code of the client's close frame

    void add(std::string s) {
        std::lock_guard<std::mutex> l(m);
        messages.push_back(std::move(s));
    }
    // Returns a copy made under the lock, so the caller can compare it at leisure while the script
    // goes on adding.
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> l(m);
        return messages;
    }
    int code() {
        std::lock_guard<std::mutex> l(m);
        return closeCode;
    }
    void setCode(int c) {
        std::lock_guard<std::mutex> l(m);
        closeCode = c;
    }
};

// Reads until the client closes, keeping the texts; records the close code.
void readUntilClosed(WsTestServer::Ws& ws, Seen& seen) {
    // A read error is the only way out: Beast reports the peer's close frame as an error from
    // `read`, after answering it. The buffer is made anew each round because `read` appends, and a
    // shared one would join each text to those before it.
    for (;;) {
        beast::flat_buffer b;
        beast::error_code ec;
        ws.read(b, ec);
        if (ec) {
            // The close frame's code, even when the connection went down right after it.
            if (ws.reason().code != websocket::close_code::none) seen.setCode(ws.reason().code);
            return;
        }
        seen.add(beast::buffers_to_string(b.data()));
    }
}

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->addSubsystem<WebSocketNetwork>();
        GameObject& o = engine->scene().create("Socket");
        client = &o.addComponent<WebSocketClient>();
        client->onConnect.add([this] { ++connects; });
        client->onDisconnect.add([this] { ++disconnects; });
        client->onMessage.add([this](const std::string& s) { received.push_back(s); });
    }
    // `engine` is the first field, so it would by default be destroyed after `received`. Resetting
    // it here ends it while everything the listeners write to through `this` still exists.
    void TearDown() override { engine.reset(); }

    // Frames at a real pace until `done` holds; false when it did not within ten seconds.
    bool pump(const std::function<bool()>& done) {
        // The steady clock keeps the limit at ten seconds even if the system time is changed
        // during a test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // `done` is asked before the first frame, so a condition that already holds runs no frame
        // at all.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A few more frames, for what must not happen.
    void settle() {
        // Thirty frames with 2 ms pauses give at least 60 ms for a late or repeated event to show
        // up in the counters.
        for (int i = 0; i < 30; ++i) {
            engine->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::unique_ptr<Engine> engine;
    // Borrowed from the engine's scene: not to be used after `TearDown`, nor once a test has
    // destroyed the component.
    WebSocketClient* client = nullptr;
    int connects = 0;
    int disconnects = 0;
    std::vector<std::string> received;
};

TEST_F(WebSocketTest, LongTextIsRaisedOnceAndBinaryIsDroppedWhileTheLoopGoesOn) {
    const std::string longText(5000, 'x');
    WsTestServer server([&](WsTestServer::Ws& ws, const WsTestServer::Request&, int) {
        // The binary message goes first on purpose. WebSocket keeps messages in order, so once
        // "tail" has been raised the binary one has been dealt with and cannot merely be late.
        ws.binary(true);
        ws.write(boost::asio::buffer(std::string(3000, 'b')));
        ws.text(true);
        ws.write(boost::asio::buffer(longText));
        ws.write(boost::asio::buffer(std::string("tail")));
        // Reading on keeps the connection open until the client leaves; what arrives is of no
        // interest here.
        Seen ignored;
        readUntilClosed(ws, ignored);
    });
    client->url = server.url("/play");
    client->Connect();
    ASSERT_TRUE(pump([&] { return received.size() >= 2; }));
    settle();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(received, (std::vector<std::string>{longText, "tail"}));
    ASSERT_EQ(server.connections(), 1);
    EXPECT_EQ(server.requests()[0].protocol, "data");
    EXPECT_EQ(server.requests()[0].target, "/play?d=null");
}

TEST_F(WebSocketTest, TheApplicationTravelsInTheUrlAsEncodedWireJson) {
    struct Case {
        JsonValue app;
        std::string target;
    };
    JsonValue::Object named;
    named.emplace("name", "a b&c/\xc3\xa9");
    const Case cases[] = {
        {JsonValue(), "/?d=null"},
        {JsonValue(JsonValue::Object{}), "/?d=null"},
        // {"name": "a b&c/\u00e9"}
        {JsonValue(named), "/?d=%7B%22name%22%3A%22a%20b%26c%2F%5Cu00e9%22%7D"},
    };
    // No server is needed: the target is computed without connecting, so the port in the URL does
    // not matter.
    for (const Case& c : cases) {
        client->app = c.app;
        std::string error;
        EXPECT_EQ(client->requestTarget("ws://127.0.0.1:1", error), c.target);
        EXPECT_EQ(error, "");
    }
}

TEST_F(WebSocketTest, BadUrlsAndNothingListeningFailWithALogLine) {
    // A port that was free a moment ago: nothing answers there.
    int freePort = 0;
    {
        // The inner scope ends this server before its port number is used, which is what leaves
        // the port without a listener.
        WsTestServer gone([](WsTestServer::Ws&, const WsTestServer::Request&, int) {});
        freePort = gone.port();
    }
    // The first five each carry one flaw: a scheme other than ws or wss, a port above 65535, a
    // query of their own, a user part, a space in the host. The last is well formed and fails only
    // when connecting.
    const std::string urls[] = {"http://127.0.0.1/", "ws://127.0.0.1:99999/", "ws://127.0.0.1/?q=1",
                                "ws://user@127.0.0.1/", "ws://bad host/", "ws://127.0.0.1:" + std::to_string(freePort) + "/"};
    for (const std::string& url : urls) {
        // A new capture for each URL, so a line logged for an earlier one cannot satisfy the
        // check.
        LogCapture log;
        log.echo = false;
        AsyncResult<WebSocketEnd> r = client->Connection(url);
        ASSERT_TRUE(pump([&] { return r.done(); })) << url;
        EXPECT_EQ(r.value(), WebSocketEnd::Failed) << url;
        EXPECT_TRUE(log.contains("WebSocket: ")) << url;
    }
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(client->Send("x").value());
}

TEST_F(WebSocketTest, APeersCloseIsAnsweredWith1000AndRaisesOnDisconnectOnce) {
    Seen seen;
    WsTestServer server([&](WsTestServer::Ws& ws, const WsTestServer::Request&, int) {
        // An unusual code, so an echo of it would show.
        ws.close(websocket::close_code::going_away);
        // Beast's blocking `close` returns after the peer's close frame has come in, so `reason`
        // now holds the code the client answered with. An echo would be 1001.
        seen.setCode(ws.reason().code);
    });
    client->url = server.url();
    AsyncResult<WebSocketEnd> r = client->Connection(client->url);
    // The client's result and the server's record are set on different threads in no fixed order,
    // so both are waited for.
    ASSERT_TRUE(pump([&] { return r.done() && seen.code() >= 0; }));
    settle();
    EXPECT_EQ(seen.code(), 1000);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(r.value(), WebSocketEnd::PeerClosed);
    EXPECT_FALSE(client->isOpen());
}

TEST_F(WebSocketTest, AMessageOverTheCapClosesWith1009AndIsNotRaised) {
    // One frame (Beast's header check) and many small frames (the assembled length).
    for (const bool fragmented : {false, true}) {
        Seen seen;
        WsTestServer server([&](WsTestServer::Ws& ws, const WsTestServer::Request&, int) {
            ws.auto_fragment(fragmented);
            // With automatic fragmenting a frame holds at most this many bytes. The 4608 bytes
            // sent below make nine frames: eight add up to exactly 4096, the cap, and only the
            // ninth goes over it.
            ws.write_buffer_bytes(512);
            ws.text(true);
            // Fragmented, just over the cap: the client has read all of it when it says 1009, so
            // nothing unread is left behind to turn its close into a reset that loses the frame.
            ws.write(boost::asio::buffer(std::string(fragmented ? 4608 : 10000, 'y')));
            readUntilClosed(ws, seen);
        });
        client->maxMessageBytes = 4096;
        LogCapture log;
        log.echo = false;
        AsyncResult<WebSocketEnd> r = client->Connection(server.url());
        ASSERT_TRUE(pump([&] { return r.done() && seen.code() >= 0; })) << fragmented;
        EXPECT_EQ(seen.code(), 1009) << fragmented;
        EXPECT_TRUE(log.contains("larger than 4096 bytes")) << fragmented;
        EXPECT_TRUE(received.empty());
        // The client ended this connection itself, and `onDisconnect` is expected only when the
        // peer closes.
        EXPECT_EQ(disconnects, 0);
        settle();  // the first connection wholly gone before the next one
    }
}

TEST_F(WebSocketTest, SendsGoOutOneAfterAnotherInOrder) {
    Seen seen;
    WsTestServer server([&](WsTestServer::Ws& ws, const WsTestServer::Request&, int) { readUntilClosed(ws, seen); });
    std::vector<AsyncResult<bool>> sent;
    // All forty sends are asked for inside one callback, with no frame between them, so they have
    // to queue up behind each other.
    client->onConnect.add([&] {
        // Long enough that a write is still under way when the next one is asked for.
        for (int i = 0; i < 40; ++i) sent.push_back(client->Send(std::to_string(i) + std::string(20000, '.')));
    });
    client->url = server.url();
    client->Connect();
    ASSERT_TRUE(pump([&] { return seen.all().size() >= 40; }));
    // Every send is reported done, and nothing more arrives.
    ASSERT_TRUE(pump([&] { return std::all_of(sent.begin(), sent.end(), [](auto& r) { return r.done(); }); }));
    settle();
    for (auto& r : sent) EXPECT_TRUE(r.value());
    // Each text starts with its own number, so a swapped, lost or doubled message makes the lists
    // differ.
    std::vector<std::string> want;
    for (int i = 0; i < 40; ++i) want.push_back(std::to_string(i) + std::string(20000, '.'));
    EXPECT_EQ(seen.all(), want);
    client->Disconnect();
    ASSERT_TRUE(pump([&] { return seen.code() >= 0; }));
    EXPECT_EQ(seen.code(), 1000);
}

TEST_F(WebSocketTest, ASecondConnectClosesTheFirstConnection) {
    Seen first, second;
    WsTestServer server([&](WsTestServer::Ws& ws, const WsTestServer::Request&, int index) {
        readUntilClosed(ws, index == 0 ? first : second);
    });
    client->url = server.url();
    client->Connect();
    ASSERT_TRUE(pump([&] { return connects == 1; }));
    // There is no `Disconnect` before this: connecting again must by itself close the connection
    // that is open.
    client->Connect();
    ASSERT_TRUE(pump([&] { return connects == 2 && first.code() >= 0; }));
    EXPECT_EQ(first.code(), 1000);
    // Still -1, so the new connection was not closed along with the old one.
    EXPECT_EQ(second.code(), -1);
    // The component's end closes the one still open and says so.
    LogCapture log;
    log.echo = false;
    client->destroy();
    engine->frame();
    ASSERT_TRUE(pump([&] { return second.code() >= 0; }));
    EXPECT_EQ(second.code(), 1000);
    EXPECT_TRUE(log.contains("WebSocket closed."));
    // Neither being replaced nor being destroyed counts as a disconnect by the peer.
    EXPECT_EQ(disconnects, 0);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// A self-signed certificate for the name "localhost" (and nothing else), with its key, in PEM.
struct TestCertificate {
    std::string cert, key;
};

// Makes a new P-256 key and a certificate signed with that same key, then copies both out as PEM
// text, so nothing of OpenSSL's outlives the call.
TestCertificate makeCertificate() {
    TestCertificate out;
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extensions added below.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from a minute ago until an hour from now, so a small difference in clocks does not
    // make it "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer and subject are the same name, which together with signing by its own key makes the
    // certificate self-signed.
    X509_set_issuer_name(x, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, x, x, nullptr, nullptr, 0);
    // The alternative name is what host names are checked against; CA:TRUE lets the certificate
    // serve as a root when a test hands it to the client.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}})
        if (X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, nid, value)) {
            X509_add_ext(x, e, -1);
            // `X509_add_ext` stores a copy, so this one is still ours to free.
            X509_EXTENSION_free(e);
        }
    // Signing comes last because the signature covers every field set above; a later change would
    // make it invalid.
    X509_sign(x, pkey, EVP_sha256());
    auto pem = [](auto write) {
        BIO* b = BIO_new(BIO_s_mem());
        write(b);
        char* data = nullptr;
        // The memory BIO keeps ownership of these bytes and does not end them with a zero, so they
        // are copied by length before the BIO is freed.
        const long n = BIO_get_mem_data(b, &data);
        std::string s(data, static_cast<size_t>(n));
        BIO_free(b);
        return s;
    };
    out.cert = pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
    out.key = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(x);
    EVP_PKEY_free(pkey);
    return out;
}

// One wss connection at a time: TLS with the certificate, then the WebSocket handshake, "hello",
// and reads until the client goes.
class TlsServer {
public:
    explicit TlsServer(const TestCertificate& c) : ctx_(boost::asio::ssl::context::tls_server), acceptor_(ioc_) {
        namespace net = boost::asio;
        ctx_.use_certificate_chain(net::buffer(c.cert));
        ctx_.use_private_key(net::buffer(c.key), net::ssl::context::pem);
        // Port 0 lets the system pick a free one. It is read back into `port` before the thread
        // starts, so it is ready when the constructor returns.
        const net::ip::tcp::endpoint at(net::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(at.protocol());
        acceptor_.bind(at);
        acceptor_.listen();
        port = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] {
            for (;;) {
                net::ip::tcp::socket s(ioc_);
                boost::system::error_code ec;
                acceptor_.accept(s, ec);
                if (ec || stopped_) return;
                // Published so that the destructor can wake this thread out of a handshake or read
                // that is blocking.
                fd_ = s.native_handle();
                // A client that refuses the certificate makes the handshake throw, and a closing
                // client makes the read throw. Both are expected, so the exception ends only this
                // connection and the loop accepts the next.
                try {
                    websocket::stream<boost::beast::ssl_stream<net::ip::tcp::socket>> ws(std::move(s), ctx_);
                    ws.next_layer().handshake(net::ssl::stream_base::server);
                    ws.accept();
                    ws.text(true);
                    ws.write(net::buffer(std::string("hello")));
                    beast::flat_buffer b;
                    // Holds the connection open after "hello" until the client closes or sends
                    // something.
                    ws.read(b);
                } catch (const std::exception&) {
                }
                fd_ = -1;
            }
        });
    }
    ~TlsServer() {
        // Set before the sockets are shut down: the thread woken from `accept` must find the flag
        // already true, or it could go round and block again.
        stopped_ = true;
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        if (const int fd = fd_; fd >= 0) ::shutdown(fd, SHUT_RDWR);
        // The thread uses the context, acceptor and atomics, so it has to finish before those
        // members are destroyed.
        thread_.join();
    }
    int port = 0;

private:
    boost::asio::ssl::context ctx_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stopped_{false};
    std::atomic<int> fd_{-1};
    std::thread thread_;
};

TEST_F(WebSocketTest, WssTrustsOnlyVerifiedCertificatesForTheirOwnHostName) {
    const TestCertificate cert = makeCertificate();
    TlsServer server(cert);
    const std::string port = std::to_string(server.port);
    struct Case {
        std::string url;
        bool trusted;  // the certificate given as a root
        bool opens;
    };
    // The second and third cases each change one thing from the first, the trusted root or the
    // host name, so each failure has a single cause.
    const Case cases[] = {
        {"wss://localhost:" + port + "/", true, true},
        {"wss://localhost:" + port + "/", false, false},  // not signed by any root
        {"wss://127.0.0.1:" + port + "/", true, false},   // not the name on the certificate
    };
    for (const Case& c : cases) {
        received.clear();
        client->extraRootCertificate = c.trusted ? cert.cert : "";
        LogCapture log;
        log.echo = false;
        AsyncResult<WebSocketEnd> r = client->Connection(c.url);
        if (c.opens) {
            ASSERT_TRUE(pump([&] { return !received.empty(); })) << c.url;
            EXPECT_EQ(received, std::vector<std::string>{"hello"});
            // The server handles one connection at a time, so this one has to end before the next
            // case can be served.
            client->Disconnect();
            ASSERT_TRUE(pump([&] { return r.done(); }));
        } else {
            ASSERT_TRUE(pump([&] { return r.done(); })) << c.url;
            EXPECT_EQ(r.value(), WebSocketEnd::Failed) << c.url;
            // The failure must come from the TLS stage, which shows that the certificate was
            // refused before any WebSocket handshake.
            EXPECT_TRUE(log.contains("TLS handshake")) << c.url;
        }
    }
}

}  // namespace
}  // namespace zk
