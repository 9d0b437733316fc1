// The HTTP client over https on loopback: it takes an answer only from a server whose
// certificate names the host it asked for and comes from an authority it trusts.
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "platform/services/http.h"
#include "support/http_test_server.h"
#include "support/test_certs.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// A temporary folder that lasts as long as the object. The destructor uses the error_code form of
// remove_all, so a failed cleanup does not throw out of it.
struct Folder {
    fs::path path;
    Folder() {
        std::string t = (fs::temp_directory_path() / "zk-tls-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const char* name) const { return (path / name).string(); }
};

// An https server on 127.0.0.1 with the given certificate, answering "hello" at /ok.
class TlsServer {
public:
    // Binding comes before the thread starts, so the port is known by the time the constructor
    // returns. The listening call blocks until the server is stopped and therefore needs its own
    // thread; the wait after it ensures that the server is running before a request or stop()
    // reaches it.
    TlsServer(const std::string& cert, const std::string& key) : server_(cert.c_str(), key.c_str()) {
        server_.set_keep_alive_max_count(1);
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TlsServer() {
        // Makes the listening call return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::SSLServer server_;
    int port_ = -1;
    std::thread thread_;
};

TEST(HttpTls, TrustsOnlyTheRightHostFromAKnownAuthority) {
    Folder dir;
    const TestCa ours("zellik test CA"), stranger("someone else's CA");
    ours.writeCert(dir / "ca.pem");
    ours.issue("IP:127.0.0.1", dir / "good.pem", dir / "good-key.pem");
    // Signed by the trusted authority but for another name, so only the host check can turn it
    // down.
    ours.issue("DNS:ranking.example", dir / "other-host.pem", dir / "other-host-key.pem");
    // The reverse: the right address, signed by an authority that is not in ca.pem, so only the
    // check of the issuer can refuse it.
    stranger.issue("IP:127.0.0.1", dir / "stranger.pem", dir / "stranger-key.pem");

    struct Case {
        const char* what;
        const char* cert;
        const char* key;
        std::string caFile;
        bool ok;
    } cases[] = {
        {"our authority, our host", "good.pem", "good-key.pem", dir / "ca.pem", true},
        {"a certificate for another host", "other-host.pem", "other-host-key.pem", dir / "ca.pem", false},
        {"an unknown authority", "stranger.pem", "stranger-key.pem", dir / "ca.pem", false},
        {"the system's authorities only", "good.pem", "good-key.pem", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlsServer server(dir / c.cert, dir / c.key);
        // Each case gets its own engine and client, because the authority file is part of the
        // options the client is created with.
        Engine engine(EngineOptions{true, 1.0 / 60.0});
        HttpOptions o;
        o.connectTimeoutMs = 5000;
        o.totalTimeoutMs = 10000;
        o.caFile = c.caFile;
        HttpClient& client = engine.addSubsystem<HttpClient>(o);
        HttpRequest req = client.request("https://127.0.0.1:" + std::to_string(server.port()) + "/ok");
        ASSERT_TRUE(framesUntil(engine, [&] { return req.done(); }));
        const HttpResponse& r = req.response();
        if (c.ok) {
            EXPECT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.body, "hello");
        } else {
            // A refused certificate ends the connection during the handshake, before any HTTP is
            // exchanged, so it counts as Transport and "hello" must not show up in the body.
            EXPECT_EQ(r.failure, HttpResponse::Failure::Transport) << r.error;
            EXPECT_TRUE(r.body.empty());
            EXPECT_FALSE(r.error.empty());
        }
    }
}

}  // namespace
}  // namespace zk::test
