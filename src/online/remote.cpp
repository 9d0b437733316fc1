/*
 * Carries JSON messages between a WebSocket peer and a tree of scene-object nodes. The root parses
 * incoming text, and routing then goes depth first: a member either runs an operation of the
 * node's target or hands its value to a child's node, and the first failure unwinds the whole
 * recursion as false. Messages going up climb the parent links until the root's override writes
 * them out. The node methods are themselves declared as operations, so a node can be the target of
 * another node.
 */
#include "online/remote.h"

#include "online/operations.h"
#include "platform/services/json_text.h"
#include "platform/services/json_writer.h"
#include "platform/services/log.h"
#include "platform/services/websocket.h"

namespace zk {
namespace {

// A name from the peer, quoted and cut short for the log.
std::string shown(std::string_view name) {
    if (name.size() > 80) return jsonQuote(name.substr(0, 80)) + "...";
    return jsonQuote(name);
}

// The message as the log shows it: control characters as '.', at most a few kilobytes.
std::string loggable(const std::string& message) {
    constexpr size_t kMax = 4096;
    std::string out = message.substr(0, kMax);
    // The cast matters for UTF-8: bytes from 0x80 up are negative where char is signed and would
    // count as control characters. Replacing line breaks keeps a message on one log line.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '.';
    if (message.size() > kMax) out += "... (" + std::to_string(message.size()) + " bytes)";
    return out;
}

// A child path: names separated by "/", none of them empty.
bool plainPath(std::string_view key) {
    // "a/b" passes; "/a", "a/" and "a//b" do not. The empty test comes first because front() and
    // back() need at least one character.
    if (key.empty() || key.front() == '/' || key.back() == '/') return false;
    return key.find("//") == std::string_view::npos;
}

}  // namespace

bool Node::onCommand(const JsonValue& message) {
    // Null counts as a message without members, so {"child": null} succeeds and does nothing.
    if (message.isNull()) return true;
    const JsonValue::Object* members = message.asObject();
    if (!members) {
        logLine("remote: " + shown(name()) + ": a message must be a JSON object; dropped");
        return false;
    }
    for (const auto& [key, value] : *members) {
        if (!value.isObject() && !value.isNull()) {
            logLine("remote: " + shown(name()) + ": the value of " + shown(key) +
                    " is neither an object nor null; routing stopped");
            return false;
        }
        // Read again for each member, since an operation run for an earlier one may have changed
        // obj. A node without a target or table can still route to its children.
        Component* target = obj.get();
        const OperationTable* table = target ? operationsOf(*target) : nullptr;
        std::string error;
        // A null result with an empty error only means that no operation has this name, and the
        // key is then tried as a child. An operation therefore hides a child of the same name.
        const Operation* op = table ? table->find(key, error) : nullptr;
        if (!error.empty()) {
            logLine("remote: " + shown(name()) + ": " + error + "; routing stopped");
            return false;
        }
        if (op) {
            std::string why;
            // An exception becomes a reason like any other, so it stops this message and does not
            // escape into the caller.
            try {
                why = op->call(*target, value);
            } catch (const std::exception& e) {
                why = std::string("failed: ") + e.what();
            } catch (...) {
                why = "failed";
            }
            if (!why.empty()) {
                logLine("remote: " + shown(name()) + "." + key + ": " + why + "; routing stopped");
                return false;
            }
            continue;
        }
        GameObject* child = plainPath(key) ? gameObject().find(key) : nullptr;
        if (!child) {
            logLine("remote: " + shown(name()) + ": no operation or child named " + shown(key) + "; routing stopped");
            return false;
        }
        Node* node = child->getComponent<Node>();
        if (!node) {
            logLine("remote: " + shown(name()) + ": the child " + shown(key) + " is not a node; routing stopped");
            return false;
        }
        // The node below has already logged the reason, so nothing is added here.
        if (!node->onCommand(value)) return false;
    }
    return true;
}

void Node::command(const JsonValue& message) {
    if (!parent) {
        logLine("remote: " + shown(name()) + " has no parent node; a message up was dropped");
        return;
    }
    // With node c under b under the root, {"x":{}} sent from c becomes {"c":{"x":{}}} and then
    // {"b":{"c":{"x":{}}}}; the root adds no name of its own.
    JsonValue::Object wrapped;
    wrapped.emplace(name(), message);
    parent->command(JsonValue(std::move(wrapped)));
}

void RootWS::awake() {
    WebSocketClient* ws = websocket.get();
    if (!ws) return;
    *listened_ = websocket;
    Ref<RootWS> self(this);
    *connectHandler_ = ws->onConnect.add([self] {
        if (self) self->OnConnect();
    });
    *disconnectHandler_ = ws->onDisconnect.add([self] {
        if (self) self->OnDisconnect();
    });
    *messageHandler_ = ws->onMessage.add([self](const std::string& m) {
        if (self) self->OnMessage(m);
    });
}

void RootWS::onDestroy() {
    // The handler ids belong to the client they were added to, which is kept apart from websocket
    // in case that reference changes later.
    if (WebSocketClient* ws = listened_->get()) {
        ws->onConnect.remove(*connectHandler_);
        ws->onDisconnect.remove(*disconnectHandler_);
        ws->onMessage.remove(*messageHandler_);
    }
}

void RootWS::OnConnect() { logLine("Connected :::::: :)"); }

void RootWS::OnDisconnect() {}

void RootWS::OnMessage(const std::string& message) {
    logLine("received: " + loggable(message));
    const std::optional<JsonValue> doc = parseJson(message);
    if (!doc) {
        logLine("remote: the message is not valid JSON; dropped");
        return;
    }
    // Checked here because onCommand would accept a bare null without a word.
    if (!doc->isObject()) {
        logLine("remote: the message is not a JSON object; dropped");
        return;
    }
    onCommand(*doc);
}

void RootWS::command(const JsonValue& message) {
    if (!websocket) {
        logLine("remote: no WebSocket client; a message up was dropped");
        return;
    }
    websocket->Send(toWireJson(message));
}

void writeCommandTree(JsonWriter& w, const Node& root) {
    w.beginObject().key("name").value(root.name()).key("operations").beginArray();
    if (const Component* target = root.obj.get())
        if (const OperationTable* t = operationsOf(*target))
            for (const Operation& op : t->operations())
                w.beginObject().key("name").value(op.name).key("parameter").value("object").endObject();
    w.endArray().key("children").beginArray();
    // A child without a Node is left out together with everything below it, although a path key
    // such as "a/b" can still reach a node there.
    for (const auto& child : root.gameObject().children())
        if (const Node* n = child->getComponent<Node>()) writeCommandTree(w, *n);
    w.endArray().endObject();
}

void declareNodeOperations() {
    declareOperations<Node>()
        .add("command",
             [](Node& n, const JsonValue& message) {
                 // Null goes up as an empty object, so the innermost value sent is {}.
                 n.command(message.isNull() ? JsonValue(JsonValue::Object{}) : message);
                 return std::string();
             })
        .add("onCommand", [](Node& n, const JsonValue& message) {
            return n.onCommand(message) ? std::string() : std::string("the message stopped");
        });
    // The root sends up straight to the peer.
    declareOperations<RootWS, Node>().override("command", [](RootWS& r, const JsonValue& message) {
        r.command(message.isNull() ? JsonValue(JsonValue::Object{}) : message);
        return std::string();
    });
}

}  // namespace zk
