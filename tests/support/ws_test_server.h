#pragma once
// g++ 12 inlining Beast's request parser under the sanitizers sees boost::optional's storage as
// maybe uninitialized (a false positive inside Boost); the tests that include this take it quiet.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// A WebSocket server on 127.0.0.1 for the tests, on Beast's blocking server side: each accepted
// connection runs the test's script on a thread of its own. Stopping cuts every socket, so a
// script blocked in a read ends at once.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zk::test {

class WsTestServer {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using Ws = boost::beast::websocket::stream<Socket>;
    // What the client asked for when it connected.
    struct Request {
        std::string target;
        std::string protocol;  // Sec-WebSocket-Protocol
    };
    using Script = std::function<void(Ws& ws, const Request& request, int index)>;

    explicit WsTestServer(Script script) : script_(std::move(script)), acceptor_(ioc_) {
        namespace net = boost::asio;
        const net::ip::tcp::endpoint at(net::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(at.protocol());
        acceptor_.set_option(net::socket_base::reuse_address(true));
        acceptor_.bind(at);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        acceptThread_ = std::thread([this] { acceptLoop(); });
    }
    ~WsTestServer() { stop(); }

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const { return "ws://127.0.0.1:" + std::to_string(port_) + path; }

    void stop() {
        if (stopped_.exchange(true)) return;
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        {
            std::lock_guard<std::mutex> l(mutex_);
            for (Socket* s : live_) ::shutdown(s->native_handle(), SHUT_RDWR);
        }
        if (acceptThread_.joinable()) acceptThread_.join();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> l(mutex_);
        return requests_;
    }
    int connections() const { return static_cast<int>(requests().size()); }

private:
    void acceptLoop() {
        namespace beast = boost::beast;
        for (int index = 0; !stopped_; ++index) {
            auto socket = std::make_shared<Socket>(ioc_);
            boost::system::error_code ec;
            acceptor_.accept(*socket, ec);
            if (ec || stopped_) return;
            threads_.emplace_back([this, socket, index] {
                // Listed while it runs, so stop() can cut it; unlisted before the socket closes.
                Ws ws(std::move(*socket));
                {
                    std::lock_guard<std::mutex> l(mutex_);
                    live_.push_back(&ws.next_layer());
                    if (stopped_) ::shutdown(ws.next_layer().native_handle(), SHUT_RDWR);
                }
                try {
                    beast::flat_buffer buffer;
                    beast::http::request<beast::http::string_body> req;
                    beast::http::read(ws.next_layer(), buffer, req);
                    Request r{std::string(req.target()),
                              std::string(req[beast::http::field::sec_websocket_protocol])};
                    {
                        std::lock_guard<std::mutex> l(mutex_);
                        requests_.push_back(r);
                    }
                    ws.set_option(beast::websocket::stream_base::decorator([](beast::websocket::response_type& res) {
                        res.set(beast::http::field::sec_websocket_protocol, "data");
                    }));
                    ws.accept(req);
                    script_(ws, r, index);
                } catch (const std::exception&) {
                    // A script ends at the first failure; the test checks what it saw.
                }
                std::lock_guard<std::mutex> l(mutex_);
                std::erase(live_, &ws.next_layer());
            });
        }
    }

    Script script_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    int port_ = 0;
    std::atomic<bool> stopped_{false};
    std::thread acceptThread_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::vector<Socket*> live_;
    std::vector<Request> requests_;
};

}  // namespace zk::test
