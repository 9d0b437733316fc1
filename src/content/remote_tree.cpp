// The remote command channel's scene data: a tree of node objects beside the game's own, one per
// main object a peer may drive, under the root that holds the WebSocket client. The README lists
// the tree with its operations (zellik --print-command-tree prints it).
#include "content/kit.h"
#include "content/screens.h"
#include "content/settings.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "online/ranking.h"
#include "online/remote.h"
#include "platform/services/websocket.h"
#include "ui/end_level_gui.h"
#include "ui/level_gui.h"
#include "ui/menu.h"
#include "ui/settings.h"

namespace zk::content {
namespace {

// A node named `name` under `parent`'s object, offering the operations of `obj` (itself if none).
Node& node(Node& parent, const std::string& name, Component* obj) {
    GameObject& g = child(parent.gameObject(), name);
    Node& n = g.addComponent<Node>();
    n.parent.reset(&parent);
    n.obj.reset(obj ? obj : &n);
    return n;
}

}  // namespace

void buildRemoteTree(Scene& scene, GameScene& gs) {
    GameObject& root = scene.create("Remote");
    // Woken once wired: the root listens to its client as it wakes.
    root.setActive(false);
    auto& client = root.addComponent<WebSocketClient>();
    client.url = gameSettings().remoteUrl;
    auto& rootWS = root.addComponent<RootWS>();
    rootWS.websocket.reset(&client);
    rootWS.obj.reset(&rootWS);
    gs.rootWS.reset(&rootWS);
    gs.webSocket.reset(&client);

    node(rootWS, "Zellik", gs.zellik.get());
    node(rootWS, "Menu", gs.menu.get());
    node(rootWS, "Ranking", gs.ranking.get());
    Node& level = node(rootWS, "Level", gs.level.get());
    node(level, "Column", gs.column.get());
    node(level, "LevelGUI", gs.levelGUI.get());
    node(level, "EndLevelGUI", gs.endLevelGUI.get());
    Node& settings = node(rootWS, "Settings", gs.settings.get());
    node(settings, "Music", gs.musicSwitch.get());
    node(settings, "Effects", gs.effectsSwitch.get());
    node(settings, "Vibration", gs.vibrationSwitch.get());
    node(settings, "Palette", gs.paletteSwitch.get());
    node(settings, "ReduceFlash", gs.reduceFlashSwitch.get());
    node(settings, "ReduceMotion", gs.reduceMotionSwitch.get());
    // Offers its own command: a peer can have it send a message up and see the wrapping.
    node(rootWS, "Echo", nullptr);

    root.setActive(true);
}

}  // namespace zk::content
