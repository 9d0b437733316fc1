#include "rankd/server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>

#include "rankd/options.h"

namespace zk::rankd {
namespace {

void send(httplib::Response& res, const Reply& r) {
    res.status = r.status;
    res.set_content(r.body, r.contentType.c_str());
    // Every fetch carries a fresh player id; nothing in between may keep an answer.
    res.set_header("Cache-Control", "no-store");
}

// A failing database must not take the request thread down; the client retries.
template <class F>
void guarded(httplib::Response& res, std::ostream* log, F&& f) {
    try {
        send(res, f());
    } catch (const std::exception& e) {
        if (log) *log << "error: " << e.what() << std::endl;
        send(res, Reply{500, "server error, try again\n"});
    }
}

}  // namespace

// The library listens with a backlog of 5: a burst of new players would wait a second for the
// SYN to be sent again. Listening again on the bound socket widens the queue.
template <class Base>
class Widened : public Base {
public:
    using Base::Base;
    void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

class Listener {
public:
    explicit Listener(const TlsFiles& tls) {
        if (tls.cert.empty()) {
            auto s = std::make_unique<Widened<httplib::Server>>();
            widen_ = [p = s.get()] { p->widenBacklog(); };
            server_ = std::move(s);
        } else {
            auto s = std::make_unique<Widened<httplib::SSLServer>>(tls.cert.c_str(), tls.key.c_str());
            widen_ = [p = s.get()] { p->widenBacklog(); };
            server_ = std::move(s);
        }
    }
    httplib::Server& server() { return *server_; }
    void widenBacklog() { widen_(); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::function<void()> widen_;
};

namespace {

// Who sent a request, for the post rate. Behind a reverse proxy every request comes from the
// proxy, so the proxy's last X-Forwarded-For entry (the address it saw) names the player; anyone
// else's header could be forged and is ignored.
std::string clientAddress(const httplib::Request& req, const std::string& trustedProxy) {
    if (trustedProxy.empty() || req.remote_addr != trustedProxy || !req.has_header("X-Forwarded-For"))
        return req.remote_addr;
    std::string h = req.get_header_value("X-Forwarded-For");
    const size_t comma = h.rfind(',');
    if (comma != std::string::npos) h.erase(0, comma + 1);
    const size_t b = h.find_first_not_of(' '), e = h.find_last_not_of(' ');
    h = b == std::string::npos ? "" : h.substr(b, e - b + 1);
    if (h.empty() || h.size() > 45 || h.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
        return req.remote_addr;
    return h;
}

std::string hostPort(const std::string& host, int port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

HttpServer::HttpServer(Service& service, std::ostream* log, const TlsFiles& tls, std::string trustedProxy)
    : http_(std::make_unique<Listener>(tls)) {
    auto logMutex = std::make_shared<std::mutex>();
    http_->server().Get(R"(.*/ranking\.php)", [&service, log](const httplib::Request& req, httplib::Response& res) {
        guarded(res, log, [&] {
            const bool has = req.has_param("o");
            const std::string o = has ? req.get_param_value("o") : "";
            return service.ranking(has ? &o : nullptr);
        });
    });
    http_->server().Post(R"(.*/completed\.php)", [&service, log, trustedProxy](const httplib::Request& req,
                                                                              httplib::Response& res) {
        guarded(res, log, [&] {
            if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
                return Reply{415, "refused: the body must be an application/x-www-form-urlencoded form\n"};
            return service.completed(req.body, clientAddress(req, trustedProxy));
        });
    });
    // Statuses the library sets itself (no such path, a body over the cap) get a reason too.
    http_->server().set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* reason = res.status == 404   ? "refused: no such endpoint\n"
                             : res.status == 413 ? "refused: the body is too large\n"
                             : res.status == 405 ? "refused: method not allowed\n"
                                                 : "refused: bad request\n";
        res.set_content(reason, "text/plain; charset=utf-8");
    });
    http_->server().set_payload_max_length(Service::kMaxBody);
    // Answers go out at once, not after the client's delayed acknowledgement.
    http_->server().set_tcp_nodelay(true);
    // Idle keep-alive connections hold a worker; a short wait lets a stop finish soon.
    http_->server().set_keep_alive_timeout(2);
    http_->server().set_read_timeout(5);
    http_->server().set_write_timeout(5);
    // Plain SO_REUSEADDR, without the library's SO_REUSEPORT: a second service on a port in use
    // must fail to start, not share the port.
    http_->server().set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (log) {
        http_->server().set_logger([log, logMutex](const httplib::Request& req, const httplib::Response& res) {
            std::lock_guard lock(*logMutex);
            *log << req.remote_addr << " " << req.method << " " << req.path << " " << res.status << std::endl;
        });
    }
}

HttpServer::~HttpServer() = default;

bool HttpServer::bind(const std::string& host, int port, std::string& error) {
    if (!http_->server().is_valid()) {
        // The files' contents stay out of the message: one of them is the private key.
        error = "cannot load the TLS certificate and key (PEM files, the key unencrypted, matching the certificate)";
        return false;
    }
    errno = 0;
    bool ok;
    if (port == 0) {
        port_ = http_->server().bind_to_any_port(host);
        ok = port_ > 0;
    } else {
        ok = http_->server().bind_to_port(host, port);
        port_ = ok ? port : -1;
    }
    if (ok) http_->widenBacklog();
    if (!ok) {
        const int e = errno;
        error = "cannot listen on " + hostPort(host, port) + (e ? std::string(": ") + std::strerror(e) : "");
    }
    return ok;
}

void HttpServer::run() {
    runEntered_ = true;
    if (!stopRequested_) http_->server().listen_after_bind();
    runReturned_ = true;
}

void HttpServer::stop() {
    stopRequested_ = true;
    if (!runEntered_) return;  // run() will see the request and not start
    // The library ignores a stop before its accept loop is up: wait for it.
    while (!http_->server().is_running() && !runReturned_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_->server().stop();
}

int runRankd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParseResult parsed = parseCommandLine(args);
    if (parsed.help) {
        out << usage();
        return 0;
    }
    if (!parsed.error.empty()) {
        err << "zellik-rankd: " << parsed.error << "\n" << usage();
        return 2;
    }
    const Options& o = parsed.options;

    // Signals are taken by sigtimedwait below: block them before any thread exists, so every
    // thread inherits the mask and none is interrupted.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    struct RestoreMask {
        sigset_t& m;
        ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &m, nullptr); }
    } restore{previous};
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::unique_ptr<Store> store = Store::open(o.db, error);
    if (!store) {
        err << "zellik-rankd: cannot use database \"" << redactedDb(o.db) << "\": " << error << std::endl;
        return 1;
    }
    ServiceSettings settings;
    settings.multiplier = o.multiplier;
    settings.previousMultiplier = o.previousMultiplier;
    settings.day = DaySettings{o.cost, o.tryPrice, o.blocksMin, o.blocksMax};
    settings.rows = o.rows;
    settings.maxSpeed = static_cast<int64_t>(std::floor(o.maxSpeed * 1e6 + 1e-6));
    settings.postsPerMinute = o.postsPerMinute;
    settings.freeTries = o.freeTries;
    const int64_t offsetMs = o.nowOffset * 1000;
    Service service(*store, settings, [offsetMs] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offsetMs;
    });

    HttpServer server(service, &err, TlsFiles{o.cert, o.key}, o.trustedProxy);
    if (!server.bind(o.bind, o.port, error)) {
        err << "zellik-rankd: " << error << std::endl;
        return 1;
    }
    out << "listening on " << hostPort(o.bind, server.port()) << std::endl;
    err << "zellik-rankd: " << (o.cert.empty() ? "http" : "https") << " on " << hostPort(o.bind, server.port())
        << ", database " << redactedDb(o.db) << std::endl;

    std::atomic<bool> ended{false};
    std::thread serving([&] {
        server.run();
        ended = true;
    });
    const timespec tick{0, 200'000'000};
    int signalled = 0;
    while (!ended && signalled <= 0) signalled = sigtimedwait(&stopSignals, nullptr, &tick);
    server.stop();
    serving.join();
    if (signalled <= 0) {
        err << "zellik-rankd: the server stopped unexpectedly" << std::endl;
        return 1;
    }
    err << "zellik-rankd: stopped by signal " << signalled << std::endl;
    return 0;
}

}  // namespace zk::rankd
