#include "app/game_app.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "platform/services/sanitizer.h"

namespace {
#ifdef ZK_LEAK_CHECKED
constexpr bool kQuickEnd = false;
#else
constexpr bool kQuickEnd = true;
#endif
}  // namespace

#include "app/local_ranking.h"
#include "app/subsystems.h"
#include "ads/house_ads.h"
#include "autoplay/autoplayer.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "core/zone.h"
#include "gadgets/blop.h"
#include "gadgets/end_tube.h"
#include "gadgets/gadget.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"
#include "platform/window/sdl_device.h"
#include "platform/services/ads.h"
#include "platform/services/json_writer.h"
#include "platform/services/device.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/services/random.h"
#include "platform/services/websocket.h"
#include "platform/ui/font_cache.h"
#include "autoplay/autoplay_run.h"
#include "content/game_scene.h"
#include "ui/menu_buttons.h"
#include "ui/end_level_gui.h"
#include "online/ranking.h"
#include "online/remote.h"
#include "ui/level_gui.h"
#include "ui/menu.h"
#include "ui/shelfs_gui.h"

namespace zk::app {
namespace {

void writeMaterials(JsonWriter& w, const std::vector<Ref<MeshRenderer>>& octagons, const Zone* zone) {
    w.beginArray();
    for (const auto& octagon : octagons) {
        int idx = -1;
        if (zone && octagon)
            for (size_t m = 0; m < zone->octagons.size(); ++m)
                if (zone->octagons[m] == octagon->sharedMaterial) idx = static_cast<int>(m);
        if (idx >= 0) w.value(idx);
        else w.null();
    }
    w.endArray();
}

// The gadgets a block holds, in child order: those switched on within the block (the block itself
// may be off screen), each with the face it stands on after the block's turn, counted from the
// face towards the camera with the column at rest, one per eighth turn the way a right tap turns.
void writeGadgets(JsonWriter& w, const Block& b, float restHeading) {
    w.beginArray();
    std::vector<Component*> all;
    b.gameObject().getComponentsInChildren<Component>(all, false);
    for (Component* c : all) {
        const auto* g = dynamic_cast<const Gadget*>(c);
        if (!g || !c->enabled()) continue;
        const float h = wrapDegrees(headingDegrees(c->gameObject().rotation()) - restHeading);
        const int face = ((static_cast<int>(std::lround(h / 45.0f)) % 8) + 8) % 8;
        w.beginObject().key("type").value(g->gadgetName()).key("face").value(face).endObject();
    }
    w.endArray();
}

// The refresh rate of the display the window is on, 60 Hz when the display does not say.
int refreshRate(const Window& window) {
    auto* w = static_cast<SDL_Window*>(window.sdlWindow());
    const int display = w ? SDL_GetWindowDisplayIndex(w) : 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

// Murmur's 64-bit finaliser: spreads every input bit over the output.
uint64_t mix64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

AdNetworkKind adNetworkOf(const Options& o, bool window) {
    switch (o.adsMode(window)) {
        case AdsMode::House: return AdNetworkKind::House;
        case AdsMode::Test: return AdNetworkKind::Test;
        case AdsMode::Off: break;
    }
    return AdNetworkKind::None;
}

// --open: the screen the player would reach by a few taps from the menu.
void openScreen(Engine& engine, GameScene& gs, const std::optional<std::string>& screen) {
    if (!screen || *screen == "menu") return;
    engine.frame();
    if (*screen == "shop") {
        gs.shelfsGUI->show([] {});
    } else if (*screen == "settings") {
        gs.menu->showSettings();
    } else if (*screen == "selector") {
        gs.levelSelector->downClicked();
    } else if (*screen == "tutorial") {
        // PLAY on level 1 shows the how-to-play; a second in, a finger has tapped once.
        gs.zellik->playClicked(1);
        engine.runFrames(60);
    } else if (*screen == "ranking") {
        gs.menu->dailyClicked();
        if (!engine.options().headless) return;  // the window's loop brings the answer in
        // Without a window the answer is waited for here, in real time, for at most a few
        // seconds; the rows and a prize panel settle a moment after it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto settled = [&] { return !gs.ranking->requesting() && gs.ranking->hasYesterday(); };
        while (!settled() && !gs.ranking->isOffline() && std::chrono::steady_clock::now() < end) {
            engine.frame();
            std::this_thread::sleep_for(std::chrono::duration<double>(engine.options().fixedFrameDelta));
        }
        engine.runFrames(30);
    } else if (*screen == "end") {
        // Level 1 built and completed at once: its end screen over the column.
        gs.zellik->playClicked(1);
        gs.level->gotItPlay(1);
        engine.runFrames(2);
        gs.levelGUI->gameObject().setActive(false);
        gs.endLevelGUI->show("1", gs.levelGUI->clock->text, gs.levelGUI->length->text);
    }
}

// --remote with --headless: the game runs at the real pace, 60 frames a second, as long as the
// channel is open (or for --frames N). 0 when the peer closed it or the frames ran out.
int runRemote(Engine& engine, GameScene& gs, const Options& o) {
    WebSocketClient& ws = *gs.webSocket;
    AsyncResult<WebSocketEnd> end = ws.Connection(ws.url);
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(engine.options().fixedFrameDelta));
    auto next = Clock::now();
    int frames = 0;
    while (!end.done()) {
        if (o.frames && frames >= *o.frames) {
            // Closed as a peer expects, within a second, before the scene goes.
            ws.Disconnect();
            for (int i = 0; i < 60 && !end.done(); ++i) {
                engine.frame();
                std::this_thread::sleep_for(period);
            }
            return 0;
        }
        engine.frame();
        ++frames;
        next += period;
        const auto now = Clock::now();
        // A stall is not caught up in a burst of frames.
        if (next < now - period * 4) next = now;
        std::this_thread::sleep_until(next);
    }
    return end.value() == WebSocketEnd::PeerClosed ? 0 : 1;
}

}  // namespace

int printCommandTree(const Options&) {
    Engine engine({true, 1.0 / 60.0});
    installSubsystems(engine, true);
    GameScene gs = buildGameScene(engine);
    std::string out;
    JsonWriter w = JsonWriter::compact(out);
    writeCommandTree(w, *gs.rootWS);
    std::printf("%s\n", out.c_str());
    return 0;
}

uint32_t seedLaunch(const Options& o) {
    uint32_t seed = 0;
    if (o.seed) {
        seed = *o.seed;
    } else {
        // random_device may be a fixed sequence on some platforms: the clock and the process id
        // keep two launches apart even then.
        uint64_t x = 0;
        try {
            std::random_device rd;
            x = (static_cast<uint64_t>(rd()) << 32) ^ rd();
        } catch (...) {
        }
        x ^= mix64(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        x ^= mix64(static_cast<uint64_t>(::getpid()) + 0x9e3779b97f4a7c15ull);
        x = mix64(x);
        seed = static_cast<uint32_t>(x ^ (x >> 32));
    }
    Random::global().initState(seed);
    return seed;
}

int dumpColumn(const Options& o) {
    Engine engine({true, 1.0 / 60.0});
    installSubsystems(engine, true);
    GameScene gs = buildGameScene(engine);
    engine.frame();
    const int n = o.level.value_or(1);
    if (o.seed) Random::global().initState(*o.seed);
    gs.level->gotItPlay(n);
    // A daily challenge's length comes from its ranking; the build is the same.
    if (o.blocks) gs.column->totalBlocks = *o.blocks;
    // The build runs one frame after the start, as in the game.
    for (int i = 0; i < 3 && gs.column->blocks.empty(); ++i) engine.frame();
    Column& col = *gs.column;
    Level& lv = *gs.level;
    Zone* zone = lv.getZone();
    int zoneIndex = -1;
    for (size_t i = 0; i < lv.zones.size(); ++i)
        if (lv.zones[i].get() == zone) zoneIndex = static_cast<int>(i);

    std::string out;
    JsonWriter w = JsonWriter::compact(out);
    w.beginObject()
        .key("level").value(lv.number)
        .key("totalBlocks").value(col.totalBlocks)
        .key("timeScale").value(lv.timeScale)
        .key("zone").value(zoneIndex)
        .key("blocks").beginArray();
    const GameObject* anchor = col.initialBlock ? col.initialBlock->connector.get() : nullptr;
    for (size_t i = 0; i < col.blocks.size(); ++i) {
        Block* b = col.blocks[i].get();
        if (!b) continue;
        const bool blop = dynamic_cast<BlopBlock*>(b) != nullptr;
        int tpl = -1;
        for (size_t t = 0; t < col.blockPrefabs.size(); ++t)
            if (!blop && col.blockPrefabs[t] && col.blockPrefabs[t]->name == b->gameObject().name) tpl = static_cast<int>(t);
        const float anchorHeading = anchor ? headingDegrees(anchor->rotation()) : 0.0f;
        const int turn = static_cast<int>(
            std::lround(wrapDegrees(headingDegrees(b->gameObject().rotation()) - anchorHeading) / 45.0f));
        w.beginObject().key("index").value(i).key("template");
        if (tpl >= 0) w.value(tpl);
        else w.null();
        w.key("name").value(b->gameObject().name).key("blop").value(blop).key("turn").value(turn).key("rewards");
        if (b->rewards) w.value(b->rewards->activeSelf());
        else w.null();
        w.key("y").value(b->gameObject().position().y)
            .key("connectorY").value(b->connector ? b->connector->position().y : 0.0f)
            .key("materials");
        writeMaterials(w, b->octagons, zone);
        w.key("gadgets");
        writeGadgets(w, *b, col.nut ? headingDegrees(col.nut->gameObject().rotation()) : 0.0f);
        w.endObject();
        anchor = b->connector.get();
    }
    w.endArray();
    if (col.endTube) {
        w.key("endTube").beginObject().key("y").value(col.endTube->gameObject().position().y).key("materials");
        writeMaterials(w, col.endTube->octagons, zone);
        w.endObject();
    }
    if (col.initialBlock) {
        w.key("initialBlock").beginObject().key("materials");
        writeMaterials(w, col.initialBlock->octagons, zone);
        w.endObject();
    }
    w.endObject();
    std::printf("%s\n", out.c_str());
    return 0;
}

int runHeadless(const Options& o) {
    Engine engine({true, 1.0 / 60.0});
    installSubsystems(engine, true);
    installAdNetwork(engine, adNetworkOf(o, false));
    GameScene gs = buildGameScene(engine);
    if (o.autoplay) addAutoplayer(engine, gs).reaction = static_cast<float>(o.botReaction);
    if (o.challenge) {
        offerLocalRanking(engine, gs);
        gs.menu->dailyClicked();
        // The day's ranking is what the run is for: frames go at the real pace (the network's)
        // until it is in, or for at most a few seconds, before the counted frames.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (gs.ranking->requesting() && std::chrono::steady_clock::now() < end) {
            engine.frame();
            std::this_thread::sleep_for(std::chrono::duration<double>(engine.options().fixedFrameDelta));
        }
    }
    if (!o.challenge && o.open && *o.open == "ranking") offerLocalRanking(engine, gs);
    openScreen(engine, gs, o.open);
    if (o.remote) return runRemote(engine, gs, o);
    engine.runFrames(o.frames.value_or(60));
    return 0;
}

int runAutoplayLevels(const Options& o, uint32_t seed) {
    Engine engine({true, 1.0 / 60.0});
    installSubsystems(engine, true);
    installAdNetwork(engine, adNetworkOf(o, false));
    GameScene gs = buildGameScene(engine);
    addAutoplayer(engine, gs).reaction = static_cast<float>(o.botReaction);
    gs.houseAds->closeWhenClosable = true;
    engine.frame();
    ClimbSummary sum;
    const bool ok = autoplayLevels(engine, gs, o.levels->first, o.levels->second, [&](const LevelRun& run) {
        LevelRun r = run;
        r.seed = seed;
        std::printf("%s\n", toJsonLine(r).c_str());
        std::fflush(stdout);
        sum.add(r);
    });
    // With ads on, the way on from the last level is seen through when it holds an interstitial:
    // the run then shows everything the levels would show a player.
    const int last = o.levels->second;
    if (ok && AdNetwork::current() && Level::adAfter(last)) {
        for (int i = 0; i < 60 * 30 && gs.level->number == last; ++i) engine.frame();
    }
    std::fprintf(stderr, "%s\n", sum.text().c_str());
    return ok ? 0 : 1;
}

int runScreenshot(const Options& o) {
    Engine engine({true, 1.0 / 60.0});
    engine.input().setScreenSize(o.width, o.height);
    installSubsystems(engine, true);
    installAdNetwork(engine, adNetworkOf(o, false));
    GameScene gs = buildGameScene(engine);
    if (o.autoplay && o.levels) {
        addAutoplayer(engine, gs).reaction = static_cast<float>(o.botReaction);
        engine.frame();
        const int n = o.levels->first;
        gs.zellik->playClicked(n);
        int guard = 0;
        while ((gs.level->number != n || gs.ball->body->isKinematic()) && guard++ < 60 * 60) engine.frame();
        const double start = Time::timeExact();
        const double at = o.at.value_or(3.0);
        guard = 0;
        while (Time::timeExact() - start < at && guard++ < 60 * 900) engine.frame();
        return renderScreenshot(engine, *o.screenshot, 1) ? 0 : 1;
    }
    if (o.open && *o.open == "ranking") offerLocalRanking(engine, gs);
    openScreen(engine, gs, o.open);
    return renderScreenshot(engine, *o.screenshot, o.frames.value_or(3)) ? 0 : 1;
}

void endProcess(int status) {
    if (!kQuickEnd) return;
    Prefs::setInstance(nullptr);
    std::fflush(nullptr);
    _exit(status);
}

int runWindow(const Options& o) {
    if (!Window::displayAvailable()) {
        logLine("zellik: no display; use --headless or set SDL_VIDEODRIVER");
        return 1;
    }
    // While SDL connects to the display and the GL driver starts, another thread does what
    // needs no window: it loads the driver's libraries, opens the sound device and looks the
    // fonts up. What writes the environment is done before it starts and after it ends.
    std::optional<Window::NoBusAutostart> noBus(std::in_place);
    AudioSystem::prepareEnvironment();
    std::optional<AudioSystem::Opened> sound;
    auto prepare = [&sound] {
        Window::preloadDriver();
        sound.emplace(AudioSystem::open(AudioSystem::Backend::OpenAL));
        ui::FontCache::global();
    };
    std::thread early;
    try {
        early = std::thread(prepare);
    } catch (const std::system_error& e) {
        logLine(std::string("zellik: no thread to prepare the start on (") + e.what() + "); preparing here");
        prepare();
    }
    Window window;
    Window::Options wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.fullscreen = o.fullscreen;
    const bool opened = window.open(wo);
    if (early.joinable()) early.join();
    noBus.reset();
    if (!opened) {
        logLine("zellik: no window could be opened; try --headless");
        return 1;
    }
    // The window's device speaks to SDL, so it goes before the window closes.
    struct DeviceScope {
        DeviceScope() { Device::install(std::make_unique<SdlDevice>()); }
        ~DeviceScope() { Device::install(std::make_unique<HeadlessDevice>()); }
    } deviceScope;
    Engine engine({false, 1.0 / 60.0});
    engine.input().setScreenSize(window.width(), window.height());
    installSubsystems(engine, window, std::move(*sound));
    installAdNetwork(engine, adNetworkOf(o, true));
    GameScene gs = buildGameScene(engine);
    LocalRankingService* localRanking = offerLocalRanking(engine, gs);
    if (o.autoplay) {
        addAutoplayer(engine, gs).reaction = static_cast<float>(o.botReaction);
        gs.houseAds->closeWhenClosable = true;
        // With a level range the demo starts where it says, as the level selector would.
        if (o.levels) gs.zellik->playClicked(o.levels->first);
    }
    openScreen(engine, gs, o.open);
    // The channel's peer, from --remote or the settings file.
    if (!gs.webSocket->url.empty()) gs.webSocket->Connect();
    bool quit = false;
    gs.zellik->onQuit = [&quit] { quit = true; };
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    int frames = 0;
    while (!quit && window.pollEvents(engine.input())) {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last) / freq;
        last = now;
        engine.frame(dt);
        if (o.frames && ++frames >= *o.frames) break;
        // Without vsync (virtual displays, some drivers) the swap returns at once: sleep the
        // rest of the display's frame rather than render frames nobody sees on every core.
        const double period = 1.0 / refreshRate(window);
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
        if (spent < period) std::this_thread::sleep_for(std::chrono::duration<double>(period - spent));
    }
    gs.zellik->onQuit = nullptr;
    // An open channel is closed as a peer expects, within half a second, before the scene goes.
    if (gs.webSocket->isOpen()) {
        gs.webSocket->Disconnect();
        for (int i = 0; i < 30 && gs.webSocket->stateName() == "Closing"; ++i) {
            engine.frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    // The GL context and the display go first, orderly: Mesa finishes writing its shader cache
    // when the display closes. The scene, the sound device (joining OpenAL's mixer thread) and
    // the renderer's objects are then the OS's to take back.
    if (kQuickEnd) {
        // The local ranking service is a process of its own: stopped, not left behind.
        if (localRanking) localRanking->stop();
        window.close();
        endProcess(0);
    }
    return 0;
}

}  // namespace zk::app
