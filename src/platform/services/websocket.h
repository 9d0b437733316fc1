#pragma once
// A WebSocket client component on Boost.Beast, driven like the HTTP client: an engine subsystem
// (WebSocketNetwork) polls Asio's io_context once per frame on the main thread, so every step of
// a connection (resolve, connect, TLS, handshake, each receive and send) completes there, between
// frames, and no thread of the game waits on the network.
//
//   WebSocketClient& ws = obj.addComponent<WebSocketClient>();
//   ws.url = "ws://127.0.0.1:8000/";
//   ws.onMessage.add([](const std::string& text) { ... });
//   ws.Connect();
//
// The connection asks for the sub-protocol "data" at url + "?d=" + the wire JSON text of `app`
// (percent-encoded; "null" while `app` is empty). Text messages are assembled from reads of at
// most 1024 bytes and raised once each; other data messages are dropped; a message over
// `maxMessageBytes` closes the connection with 1009. The peer's close is answered with 1000 and
// raises onDisconnect. Sends are queued: each starts when the one before it has finished. wss
// verifies the peer's certificate against the system's roots and its host name.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/loop/engine.h"
#include "platform/scene/component.h"
#include "platform/sequences/sequence.h"
#include "platform/services/event.h"
#include "platform/services/json_value.h"

namespace zk {

// The io_context every WebSocket connection of an engine runs on.
class WebSocketNetwork : public Subsystem {
public:
    WebSocketNetwork();
    ~WebSocketNetwork() override;
    WebSocketNetwork(const WebSocketNetwork&) = delete;
    WebSocketNetwork& operator=(const WebSocketNetwork&) = delete;

    // Runs every handler that is ready, without waiting.
    void poll() override;
    // The io_context (a boost::asio::io_context), for the connections.
    void* context();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// How a connection ended, for whoever waits on Connection().
enum class WebSocketEnd {
    PeerClosed,  // the peer closed and the close was answered
    Closed,      // closed from this side (Disconnect, a new Connect, a message over the cap)
    Failed,      // it never opened, or a receive failed; the error was logged
};

class WebSocketClient : public ComponentT<WebSocketClient> {
public:
    WebSocketClient();
    WebSocketClient(const WebSocketClient& o);
    ~WebSocketClient() override;

    Event<> onConnect = Event<>::withDefaultHandler();
    Event<> onDisconnect = Event<>::withDefaultHandler();
    Event<const std::string&> onMessage = Event<const std::string&>::withDefaultHandler();

    // The peer's endpoint, ws:// or wss://, without a query.
    std::string url;
    // Describes the application to the peer in the connection URL; nothing in the game fills it.
    JsonValue app;
    // Larger messages close the connection with 1009 (too big).
    size_t maxMessageBytes = 1 << 20;
    // Connecting (resolve, TCP, TLS and the handshake) gives up after this long.
    double connectTimeoutSeconds = 10;
    // wss: a PEM certificate trusted beside the system's roots (a private peer's own); empty: none.
    std::string extraRootCertificate;

    // Starts Connection(url) without waiting for it. A connection still open is closed first.
    void Connect();
    // Opens a connection to `uri` and runs its receive loop; the result completes when it ends.
    AsyncResult<WebSocketEnd> Connection(const std::string& uri);
    // Starts the closing handshake (1000, no reason) without waiting for it.
    void Disconnect();
    // Queues one text message; the result says whether it was sent. Nothing is sent while no
    // connection is open (the result fails at once).
    AsyncResult<bool> Send(const std::string& message);

    bool isOpen() const;
    // The state's name, as logged once the connection opens: None, Connecting, Open, Closing, Closed.
    std::string stateName() const;

    // Whether `uri` is a URL the client can connect to (ws:// or wss://, a host, an optional port
    // and path, no query); `error` says why not.
    static bool checkUrl(const std::string& uri, std::string& error);
    // The request target the connection would ask for at `uri` (its path, "?d=" and the encoded
    // JSON of `app`); empty, with `error`, when `uri` is not a ws:// or wss:// URL without query.
    std::string requestTarget(const std::string& uri, std::string& error) const;

    void onDestroy() override;

    struct Session;

private:
    void dispose();
    RuntimeOnly<std::shared_ptr<Session>> webSocket;
};

}  // namespace zk
