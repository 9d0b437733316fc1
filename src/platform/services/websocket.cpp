/*
 * Runs WebSocket connections, plain or TLS, on one Asio context that moves only while poll() is
 * called. The client checks the URL, builds a session and starts it; the session then goes through
 * resolve, connect, TLS, upgrade and a read loop, each step started by the handler of the one
 * before. Handlers share ownership of their session, so it can outlive the client, which clears
 * the session's back pointer before letting go. Outcomes travel by two ways: results completed
 * once, and the client's events.
 */
#include "platform/services/websocket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <optional>

#include "platform/services/log.h"

namespace zk {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// ---- WebSocketNetwork --------------------------------------------------------------------

struct WebSocketNetwork::Impl {
    net::io_context context;
    // Keeps poll() from seeing a context with nothing to do as stopped for good.
    net::executor_work_guard<net::io_context::executor_type> guard = net::make_work_guard(context);
};

WebSocketNetwork::WebSocketNetwork() : impl_(std::make_unique<Impl>()) {}

WebSocketNetwork::~WebSocketNetwork() {
    // Handlers still queued (connections of objects already gone) are destroyed with the context.
    impl_->guard.reset();
}

void WebSocketNetwork::poll() {
    // Runs the handlers that are ready and returns without waiting. The sessions' handlers, and
    // the client events they raise, run inside this call on the caller's thread.
    impl_->context.poll();
    // A stopped context would run nothing in later polls until it is restarted.
    if (impl_->context.stopped()) impl_->context.restart();
}

// Handed out untyped; Connection() casts it back to net::io_context, so the two types must stay
// the same.
void* WebSocketNetwork::context() { return &impl_->context; }

// ---- URL ---------------------------------------------------------------------------------

namespace {

// Filled by parseEndpoint, which leaves the port never empty: the scheme's default, or a number
// without leading zeros.
struct Endpoint {
    bool tls = false;
    std::string host;  // without the brackets of an IPv6 literal
    std::string port;
    std::string path;  // starts with "/"
};

// For host names only; IPv6 literals have their own character set in parseEndpoint. An underscore
// is refused.
bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// ws://host[:port][/path] or wss://...; no user, no query, no fragment, printable ASCII only.
std::optional<Endpoint> parseEndpoint(const std::string& uri, std::string& error) {
    Endpoint e;
    std::string rest;
    if (uri.rfind("ws://", 0) == 0) {
        rest = uri.substr(5);
    } else if (uri.rfind("wss://", 0) == 0) {
        e.tls = true;
        rest = uri.substr(6);
    } else {
        error = "not a ws:// or wss:// URL";
        return std::nullopt;
    }
    // The path goes into the HTTP request line as it stands, so a space or line break in it would
    // break the request.
    for (char c : rest)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            error = "the URL holds a space or a character outside printable ASCII";
            return std::nullopt;
        }
    // The request target gets its own "?d=..." appended, so a query already present would clash
    // with it.
    if (rest.find_first_of("?#") != std::string::npos) {
        error = "the URL must not carry a query or a fragment";
        return std::nullopt;
    }
    const size_t slash = rest.find('/');
    // Without a slash the position is npos, and substr then takes the whole rest.
    std::string authority = rest.substr(0, slash);
    e.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (authority.find('@') != std::string::npos) {
        error = "the URL must not carry a user name";
        return std::nullopt;
    }
    std::string port;
    // The brackets have to be handled first: an IPv6 address holds colons itself, so the first
    // colon would not mark the port.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "an IPv6 address without its closing ']'";
            return std::nullopt;
        }
        e.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                error = "text after the IPv6 address";
                return std::nullopt;
            }
            port = after.substr(1);
        }
        // Checks the characters only; whether they form an address is left to the resolver.
        if (e.host.empty() || e.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos) {
            error = "not an IPv6 address";
            return std::nullopt;
        }
    } else {
        // Splits at the first colon, so "a:1:2" gives port "1:2", which the digit check below
        // refuses.
        const size_t colon = authority.find(':');
        e.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
        bool ok = !e.host.empty();
        for (char c : e.host) ok = ok && hostChar(c);
        if (!ok) {
            error = "not a host name";
            return std::nullopt;
        }
    }
    // "host:" with nothing after the colon lands here too and gets the default port.
    if (port.empty()) {
        e.port = e.tls ? "443" : "80";
    } else {
        // At most five digits, so stol cannot overflow or throw; the range test then refuses 0 and
        // 65536 to 99999.
        bool digits = port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
        const long n = digits ? std::stol(port) : 0;
        if (!digits || n < 1 || n > 65535) {
            error = "not a port in 1..65535";
            return std::nullopt;
        }
        // Written back from the number, so "0080" becomes "80" and handshake() can recognise a
        // default port by comparing text.
        e.port = std::to_string(n);
    }
    return e;
}

// Everything but the unreserved characters is percent-encoded, so the JSON text stays one query
// value whatever it holds.
std::string percentEncode(const std::string& s) {
    // Works byte by byte: {"a":1} becomes %7B%22a%22%3A1%7D.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, so bytes from 0x80 up still give table indexes in 0..15; a negative char
    // would index outside the table.
    for (unsigned char c : s) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Null and an empty object both become the text null, so the query value is not left blank.
std::string appText(const JsonValue& app) {
    const bool empty = app.isNull() || (app.isObject() && app.asObject()->empty());
    return empty ? std::string("null") : toWireJson(app);
}

}  // namespace

// ---- Session -----------------------------------------------------------------------------

// One connection. Its handlers hold it alive; the client points at it until it is replaced or the
// client goes, after which it raises nothing.
struct WebSocketClient::Session : std::enable_shared_from_this<Session> {
    // Moves forward only, but may skip steps: end() goes to Closed from any state. A cut during
    // Connecting leaves the state as it is until the interrupted step's handler reports the error.
    enum class State { Connecting, Open, Closing, Closed };

    // The write uses `text` in place, so an entry must stay in the queue until its write has
    // finished. Appending to a deque leaves references to its elements valid, so Send may add more
    // meanwhile.
    struct Outgoing {
        std::string text;
        AsyncResult<bool> result;
    };

    // Not owned. Null once the client has dropped this session, so it is tested before each event.
    WebSocketClient* owner = nullptr;
    State state = State::Connecting;
    AsyncResult<WebSocketEnd> result;
    Endpoint endpoint;
    std::string target;
    // Limit in bytes for a whole message, summed over its reads.
    size_t maxMessage = 0;
    std::chrono::steady_clock::duration connectTimeout{};
    std::deque<Outgoing> queue;
    // Beast allows one write at a time on a stream; this flag holds back the next one.
    bool writing = false;
    // Set when close() starts a closing handshake; read errors that follow are then expected and
    // not reported.
    bool closingByUs = false;
    bool peerClosed = false;
    // Keeps onDisconnect to one call per session.
    bool disconnectRaised = false;
    // Receives one piece at a time; longer messages are put together in `message`.
    std::array<char, 1024> buffer{};
    std::string message;

    virtual ~Session() = default;
    virtual void start() = 0;
    virtual void close(websocket::close_code code) = 0;
    // Cuts the socket: every operation under way ends with an error.
    virtual void cut() = 0;
    virtual void writeFront() = 0;

    // Several paths can reach the end of one connection; the first decides the result and later
    // calls do nothing. Messages still queued, including one being written, complete with false.
    void end(WebSocketEnd how) {
        if (result.done()) return;
        state = State::Closed;
        result.complete(how);
        for (Outgoing& o : queue) o.result.complete(false);
        queue.clear();
    }
    // The test comes before the log line, so operations that break off after the end stay quiet.
    // This path raises no onDisconnect: a lost connection shows in the result and the log.
    void fail(const std::string& what, const beast::error_code& ec) {
        if (result.done()) return;
        logLine("WebSocket: " + what + ": " + ec.message());
        end(WebSocketEnd::Failed);
    }
};

namespace {

// The TLS variant puts an ssl_stream between the WebSocket and TCP layers; get_lowest_layer
// reaches the TCP stream in both.
template <bool Tls>
struct StreamOf {
    using type = websocket::stream<beast::tcp_stream>;
};
template <>
struct StreamOf<true> {
    using type = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
};

// One implementation for both kinds. TLS-only calls sit under `if constexpr`, since the plain
// stream has no such layer and they would not compile there.
template <bool Tls>
class SessionT final : public WebSocketClient::Session {
public:
    SessionT(net::io_context& ioc, std::shared_ptr<net::ssl::context> tls)
        : tls_(std::move(tls)), resolver_(ioc), ws_(makeStream(ioc, tls_.get())) {}

    // Needs a session already held by a shared_ptr, with endpoint, target and limits filled in.
    // The captured `self` keeps the session alive while the operation is pending, here and in the
    // steps below.
    void start() override {
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        resolver_.async_resolve(endpoint.host, endpoint.port,
                                [self](beast::error_code ec, tcp::resolver::results_type results) {
                                    self->onResolve(ec, results);
                                });
    }

    void close(websocket::close_code code) override {
        if (state == State::Closing || state == State::Closed) return;
        // No WebSocket exists yet, so there is no close frame to send. The interrupted step
        // reports its error through fail(), which makes the result Failed rather than Closed.
        if (state == State::Connecting) {
            cut();
            return;
        }
        // Set before the handshake starts, so Send refuses new messages and neither writeFront nor
        // read starts another operation.
        state = State::Closing;
        closingByUs = true;
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        ws_.async_close(code, [self](beast::error_code) {
            // The peer's answer (or its absence) changes nothing more: the connection is over.
            self->end(WebSocketEnd::Closed);
        });
    }

    void cut() override {
        beast::error_code ignored;
        resolver_.cancel();
        // Closes the TCP socket directly, without a TLS or WebSocket farewell; the error_code
        // overload keeps a failing close from throwing.
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    void writeFront() override {
        // Called after Send, after the upgrade and after each finished write; these tests make a
        // surplus call harmless.
        if (writing || queue.empty() || state != State::Open) return;
        writing = true;
        ws_.text(true);
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        ws_.async_write(net::buffer(queue.front().text), [self](beast::error_code ec, size_t) {
            self->writing = false;
            if (self->queue.empty()) return;  // failed and cleared as the connection ended
            // Taken out of the queue before its result completes, so a Send made in response finds
            // the queue consistent. If that Send starts the next write, the call at the end of
            // this handler does nothing.
            Outgoing done = std::move(self->queue.front());
            self->queue.pop_front();
            done.result.complete(!ec);
            // Later messages cannot follow a failed one. The connection's own result is not
            // touched here.
            if (ec) {
                for (Outgoing& o : self->queue) o.result.complete(false);
                self->queue.clear();
                return;
            }
            self->writeFront();
        });
    }

private:
    using Stream = typename StreamOf<Tls>::type;

    // A plain session is built with a null context, so `tls` may be dereferenced in the TLS branch
    // only.
    static Stream makeStream(net::io_context& ioc, net::ssl::context* tls) {
        if constexpr (Tls) return Stream(ioc, *tls);
        else {
            (void)tls;
            return Stream(ioc);
        }
    }

    void onResolve(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (ec) return fail("cannot resolve " + endpoint.host, ec);
        if (state != State::Connecting) return;
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        // The clock starts after name resolution and goes on through the TLS handshake;
        // handshake() turns it off.
        beast::get_lowest_layer(ws_).expires_after(connectTimeout);
        // Tries the resolved addresses in turn until one accepts, all within the one time limit.
        beast::get_lowest_layer(ws_).async_connect(
            results, [self](beast::error_code e, const tcp::endpoint&) { self->onConnect(e); });
    }

    void onConnect(beast::error_code ec) {
        if (ec) return fail("cannot connect to " + endpoint.host + ":" + endpoint.port, ec);
        if constexpr (Tls) {
            auto& tlsStream = ws_.next_layer();
            // SNI, and the certificate must name the host we asked for.
            if (!SSL_set_tlsext_host_name(tlsStream.native_handle(), endpoint.host.c_str()))
                return fail("TLS host name", beast::error_code(static_cast<int>(::ERR_get_error()),
                                                               net::error::get_ssl_category()));
            // Both must be set before the handshake: the mode refuses a bad certificate chain, the
            // callback adds the check of the host name.
            tlsStream.set_verify_mode(net::ssl::verify_peer);
            tlsStream.set_verify_callback(net::ssl::host_name_verification(endpoint.host));
            auto self = std::static_pointer_cast<SessionT>(shared_from_this());
            tlsStream.async_handshake(net::ssl::stream_base::client, [self](beast::error_code e) {
                if (e) return self->fail("TLS handshake with " + self->endpoint.host, e);
                self->handshake();
            });
        } else {
            handshake();
        }
    }

    void handshake() {
        if (state != State::Connecting) return;
        // From here the WebSocket layer's own timer is in charge; a TCP deadline left running
        // would cut an open connection when it expired.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout t = websocket::stream_base::timeout::suggested(beast::role_type::client);
        // Beast applies this limit to the closing handshake as well, so a peer that never answers
        // a close cannot hold the session for ever.
        t.handshake_timeout = connectTimeout;
        ws_.set_option(t);
        ws_.set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::sec_websocket_protocol, "data");
            req.set(beast::http::field::user_agent, "zellik");
        }));
        // Beast's own cap is a step above ours, so an oversized frame is refused before it is read.
        ws_.read_message_max(maxMessage + 1);
        // The callback is stored in the stream, which the session owns; a shared_ptr here would be
        // a cycle and the session would never be freed.
        std::weak_ptr<Session> weak = weak_from_this();
        // Beast calls this while a read is in progress, for pings and pongs too, so the peer's
        // close is noticed only as long as the read loop runs.
        ws_.control_callback([weak](websocket::frame_type kind, beast::string_view) {
            if (kind != websocket::frame_type::close) return;
            if (auto s = weak.lock()) static_cast<SessionT*>(s.get())->onPeerClose();
        });
        // The Host header leaves out the scheme's default port: wss on 443 sends "game", on 8443
        // "game:8443".
        std::string host = endpoint.host;
        if ((Tls && endpoint.port != "443") || (!Tls && endpoint.port != "80")) host += ":" + endpoint.port;
        // An IPv6 host is rebuilt whole, because its own colons need brackets: "::1" on port 80
        // gives "[::1]:80".
        if (endpoint.host.find(':') != std::string::npos) host = "[" + endpoint.host + "]:" + endpoint.port;
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        ws_.async_handshake(host, target, [self](beast::error_code ec) { self->onHandshake(ec); });
    }

    void onHandshake(beast::error_code ec) {
        if (ec) return fail("handshake with " + endpoint.host + ":" + endpoint.port, ec);
        if (state != State::Connecting) return;
        // Set before onConnect is raised, so a handler may Send at once; if it closes instead,
        // writeFront() and read() see the new state and do nothing.
        state = State::Open;
        logLine("WebSocket: Open");
        if (owner) owner->onConnect();
        writeFront();
        read();
    }

    // Beast would echo the peer's code; this channel answers every close with 1000.
    void onPeerClose() {
        // When this side began the closing, the peer's frame is just the answer to it.
        if (closingByUs || peerClosed) return;
        peerClosed = true;
        state = State::Closing;
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->onCloseAnswered(); });
    }

    // The result completes before onDisconnect is raised. Only this path raises that event; a
    // close begun here does not.
    void onCloseAnswered() {
        if (disconnectRaised) return;
        disconnectRaised = true;
        WebSocketClient* o = owner;
        end(WebSocketEnd::PeerClosed);
        if (o) o->onDisconnect();
    }

    void read() {
        // Ends the loop once closing has begun. Each read is started after the previous one was
        // handled, as Beast allows only one at a time.
        if (state != State::Open) return;
        auto self = std::static_pointer_cast<SessionT>(shared_from_this());
        ws_.async_read_some(net::buffer(buffer), [self](beast::error_code ec, size_t n) { self->onRead(ec, n); });
    }

    void onRead(beast::error_code ec, size_t n) {
        if (ec == websocket::error::closed) {
            // The close frame came in: answered in onPeerClose, or the end of our own closing.
            if (!peerClosed && !closingByUs) end(WebSocketEnd::PeerClosed);
            return;
        }
        if (ec == websocket::error::message_too_big) {
            logLine("WebSocket: a message larger than " + std::to_string(maxMessage) +
                    " bytes; connection closed (1009)");
            // Beast has already sent the close frame itself when it reports this error, so only
            // the result is left to settle.
            end(WebSocketEnd::Closed);
            return;
        }
        if (ec) {
            // The handler of the close under way settles the result; calling fail() here would
            // turn an orderly end into Failed.
            if (closingByUs || peerClosed) return;
            return fail("receive", ec);
        }
        // Tested before appending, so `message` never grows past the limit: with a limit of 1000
        // and 900 held, a piece of 200 closes the connection, while one of 100 still fits.
        if (message.size() + n > maxMessage) {
            logLine("WebSocket: a message larger than " + std::to_string(maxMessage) +
                    " bytes; connection closed (1009)");
            message.clear();
            close(websocket::close_code::too_big);
            return;
        }
        message.append(buffer.data(), n);
        // A piece holds at most 1024 bytes, so a message of 2500 needs at least three reads before
        // it is handed on.
        if (!ws_.is_message_done()) return read();
        std::string text;
        // Leaves `message` empty for the next one before any handler runs.
        text.swap(message);
        // Binary data is not for this channel; the loop goes on.
        if (ws_.got_text() && owner) {
            auto self = shared_from_this();  // a handler may replace or drop this connection
            owner->onMessage(text);
        }
        read();
    }

    std::shared_ptr<net::ssl::context> tls_;  // before the stream, which uses it
    tcp::resolver resolver_;
    Stream ws_;
};

}  // namespace

// ---- WebSocketClient ---------------------------------------------------------------------

WebSocketClient::WebSocketClient() = default;
// Copies handlers and settings but not `webSocket`, so two clients never share one connection.
WebSocketClient::WebSocketClient(const WebSocketClient& o)
    : ComponentT<WebSocketClient>(o),
      onConnect(o.onConnect),
      onDisconnect(o.onDisconnect),
      onMessage(o.onMessage),
      url(o.url),
      app(o.app),
      maxMessageBytes(o.maxMessageBytes),
      connectTimeoutSeconds(o.connectTimeoutSeconds),
      extraRootCertificate(o.extraRootCertificate) {}

WebSocketClient::~WebSocketClient() {
    // The scene's end (the game closing) frees components without onDestroy.
    if (*webSocket) {
        // Clears the session's back pointer while this object still exists; handlers that run
        // later find null instead of a destroyed client.
        dispose();
        logLine("WebSocket closed.");
    }
}

// Uses the same parser as Connection(), so both accept the same URLs.
bool WebSocketClient::checkUrl(const std::string& uri, std::string& error) {
    return parseEndpoint(uri, error).has_value();
}

// Connection() builds its target with the same expression; the two must change together. With path
// "/play" and an empty `app` the result is "/play?d=null".
std::string WebSocketClient::requestTarget(const std::string& uri, std::string& error) const {
    auto e = parseEndpoint(uri, error);
    if (!e) return {};
    return e->path + "?d=" + percentEncode(appText(app));
}

void WebSocketClient::Connect() { Connection(url); }

// Returns a result that is already Failed when the URL or the network is missing or unusable;
// otherwise the session completes it later. The old connection is dropped before the URL is
// checked, so a bad URL ends it too.
AsyncResult<WebSocketEnd> WebSocketClient::Connection(const std::string& uri) {
    // A second connection replaces the first, which is closed rather than left open unseen.
    if (*webSocket) {
        (*webSocket)->owner = nullptr;
        (*webSocket)->close(websocket::close_code::normal);
        // Gives up only this reference; the pending close handler keeps the old session until its
        // closing is over.
        webSocket->reset();
    }
    AsyncResult<WebSocketEnd> failed;
    std::string error;
    auto endpoint = parseEndpoint(uri, error);
    if (!endpoint) {
        logLine("WebSocket: cannot connect to \"" + uri + "\": " + error);
        failed.complete(WebSocketEnd::Failed);
        return failed;
    }
    WebSocketNetwork* network = Engine::hasCurrent() ? Engine::current().subsystem<WebSocketNetwork>() : nullptr;
    if (!network) {
        logLine("WebSocket: no network in this engine; not connected");
        failed.complete(WebSocketEnd::Failed);
        return failed;
    }
    auto& ioc = *static_cast<net::io_context*>(network->context());
    std::shared_ptr<Session> s;
    if (endpoint->tls) {
        // One context per connection: it holds nothing but the system's roots and the rules.
        auto ctx = std::make_shared<net::ssl::context>(net::ssl::context::tls_client);
        ctx->set_default_verify_paths();
        ctx->set_verify_mode(net::ssl::verify_peer);
        // Added to the system's roots, not put in their place. An unusable certificate is only
        // logged, and the attempt goes on without it.
        if (!extraRootCertificate.empty()) {
            boost::system::error_code ec;
            ctx->add_certificate_authority(net::buffer(extraRootCertificate), ec);
            if (ec) logLine("WebSocket: the extra root certificate is not usable: " + ec.message());
        }
        s = std::make_shared<SessionT<true>>(ioc, ctx);
    } else {
        s = std::make_shared<SessionT<false>>(ioc, nullptr);
    }
    // Settings are copied into the session, so changing them on the client affects the next
    // connection only. All must be in place before start().
    s->owner = this;
    s->endpoint = *endpoint;
    s->target = endpoint->path + "?d=" + percentEncode(appText(app));
    s->maxMessage = maxMessageBytes;
    // Going through double keeps fractions: 2.5 gives 2500 milliseconds.
    s->connectTimeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(connectTimeoutSeconds));
    *webSocket = s;
    // Only queues the name lookup. Its handler waits for a later poll(), so the caller holds the
    // result before any event is raised.
    s->start();
    return s->result;
}

// Keeps the session and its back pointer, unlike dispose(), so stateName() can still show Closing
// and then Closed.
void WebSocketClient::Disconnect() {
    if (*webSocket) (*webSocket)->close(websocket::close_code::normal);
}

// True in the result means the message was written to the stream, not that the peer has handled
// it. Nothing is kept for later: outside Open the message is refused at once.
AsyncResult<bool> WebSocketClient::Send(const std::string& message) {
    AsyncResult<bool> r;
    Session* s = webSocket->get();
    if (!s || s->state != Session::State::Open) {
        logLine("WebSocket: not open; a message was not sent");
        r.complete(false);
        return r;
    }
    // The queue entry and the caller refer to the same outcome, completed by the write handler or
    // by end().
    s->queue.push_back({message, r});
    s->writeFront();
    return r;
}

bool WebSocketClient::isOpen() const { return *webSocket && (*webSocket)->state == Session::State::Open; }

std::string WebSocketClient::stateName() const {
    // Before the first connection, or after dispose().
    if (!*webSocket) return "None";
    switch ((*webSocket)->state) {
        case Session::State::Connecting: return "Connecting";
        case Session::State::Open: return "Open";
        case Session::State::Closing: return "Closing";
        case Session::State::Closed: return "Closed";
    }
    return "None";
}

// The back pointer goes first, so closing raises no more events. A second call finds no session
// and returns.
void WebSocketClient::dispose() {
    if (!*webSocket) return;
    (*webSocket)->owner = nullptr;
    (*webSocket)->close(websocket::close_code::normal);
    webSocket->reset();
}

// Leaves `webSocket` empty, so the destructor does not close or log a second time.
void WebSocketClient::onDestroy() {
    dispose();
    logLine("WebSocket closed.");
}

}  // namespace zk
