#pragma once
// Servers on 127.0.0.1 for the HTTP tests: a real HTTP server (cpp-httplib) whose handlers the
// test sets, and a raw socket server that answers every connection with fixed bytes, or with
// nothing at all, to play the broken peers an HTTP server library would never be.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/engine.h"

namespace zk::test {

class TestHttpServer {
public:
    TestHttpServer() {
        // One request per connection: an idle kept-alive connection holds one of the server's
        // few worker threads, and the tests send many requests at once.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~TestHttpServer() { stop(); }
    httplib::Server& server() { return server_; }
    // Starts serving; register the handlers first.
    void start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Its accept loop must run before the requests come: the listen backlog is short.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        stopping = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int port() const { return port_; }
    // Set when the server is going down: a stalling handler waits for it.
    std::atomic<bool> stopping{false};
    void stall() {
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Accepts connections on 127.0.0.1 and writes `reply` to each (then closes it); with `hold` set it
// reads and never answers until the server goes down.
class RawServer {
public:
    RawServer(std::string reply, bool hold) : reply_(std::move(reply)), hold_(hold) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RawServer() {
        stopping_ = true;
        thread_.join();
        for (int c : clients_) close(c);
        close(fd_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    void run() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            if (hold_) {
                clients_.push_back(c);
                continue;
            }
            char buf[4096];
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 1000) > 0) (void)!read(c, buf, sizeof buf);  // the request
            (void)!write(c, reply_.data(), reply_.size());
            shutdown(c, SHUT_RDWR);
            close(c);
        }
    }
    std::string reply_;
    bool hold_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<int> clients_;
    std::thread thread_;
};

// A loopback port with nothing listening on it.
inline int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs frames (at the engine's fixed delta, with a short real sleep so the network can move)
// until `done` holds; false after `wallSeconds` of real time.
inline bool framesUntil(Engine& engine, const std::function<bool()>& done, double wallSeconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.frame();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

}  // namespace zk::test
