#pragma once
// The ranking service over HTTP: ranking.php and completed.php under any base path, on a
// threaded cpp-httplib server. `runRankd` is the whole program behind main().
#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rankd/service.h"

namespace zk::rankd {

class Listener;

// The PEM files of an https service; both empty for plain http.
struct TlsFiles {
    std::string cert;
    std::string key;
};

class HttpServer {
public:
    // `log`, when set, gets one line per request. With `tls` files it speaks https only.
    // Requests from `trustedProxy` are taken to come from the last address of their
    // X-Forwarded-For header.
    explicit HttpServer(Service& service, std::ostream* log = nullptr, const TlsFiles& tls = {},
                        std::string trustedProxy = "");
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds `host`:`port` (0 picks a free port). False with `error` set when it cannot, or when
    // the certificate or its key could not be loaded.
    bool bind(const std::string& host, int port, std::string& error);
    int port() const { return port_; }

    // Serves until stop(); returns after the requests in flight were answered.
    void run();
    // Ends run(), from any thread, also when run() has not started yet.
    void stop();

private:
    std::unique_ptr<Listener> http_;
    int port_ = -1;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> runEntered_{false};
    std::atomic<bool> runReturned_{false};
};

// The program: parses `args` (without the program name), opens the database, listens, writes
// "listening on ADDR:PORT" to `out` and serves until SIGTERM or SIGINT. Returns the exit status:
// 0 after a signal, 1 when it cannot start, 2 on a bad command line.
int runRankd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zk::rankd
