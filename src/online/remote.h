#pragma once
// The remote command channel's tree of nodes. A Node sits on a scene object and exposes the
// operations of its `obj` (as listed in that class's operation table, online/operations.h); the
// tree of nodes is the scene tree of their objects. A message from the peer is a JSON object whose
// members each name an operation of the node's `obj` (called with the member's value) or a child
// object (to which the value goes on as its own message). A message going up is wrapped in the
// name of every node on its way to the root, which sends it to the peer.
//
// Bad input (not JSON, not an object, a value that is neither an object nor null, an unknown name,
// a value an operation cannot take) is logged and stops the routing of that message; members
// routed before it stay done.
#include <string>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/services/event.h"
#include "platform/services/json_value.h"

namespace zk {

class JsonWriter;
class WebSocketClient;

class Node : public ComponentT<Node> {
public:
    Ref<Node> parent;    // the node above, towards the root
    Ref<Component> obj;  // whose operations this node offers

    // Routes a message down; false when it stopped at a bad member (already logged).
    bool onCommand(const JsonValue& message);
    // Sends a message up: {name: message} goes to the parent.
    virtual void command(const JsonValue& message);

    const std::string& name() const { return gameObject().name; }

    void visitRefs(RefVisitor& v) override {
        v("parent", parent);
        v("obj", obj);
    }
};

class RootWS : public ComponentT<RootWS, Node> {
public:
    Ref<WebSocketClient> websocket;

    // Listens to the client's events.
    void awake() override;
    void onDestroy() override;

    void OnConnect();
    void OnDisconnect();
    void OnMessage(const std::string& message);
    // Writes the message as wire JSON and sends it to the peer.
    void command(const JsonValue& message) override;

    void visitRefs(RefVisitor& v) override {
        Node::visitRefs(v);
        v("websocket", websocket);
    }

private:
    RuntimeOnly<uint64_t> connectHandler_;
    RuntimeOnly<uint64_t> disconnectHandler_;
    RuntimeOnly<uint64_t> messageHandler_;
    RuntimeOnly<Ref<WebSocketClient>> listened_;
};

// The tree below `root` as {"name", "operations": [{"name", "parameter"}], "children": [...]},
// children in scene order; every parameter is "object".
void writeCommandTree(JsonWriter& w, const Node& root);

}  // namespace zk
