/*
 * Adds the engine's subsystems in a fixed order: physics and the network clients first, then
 * sound, then a renderer. Both installSubsystems overloads share the first part and differ in
 * whether the sound device is chosen here or handed over already opened. The ad network is added
 * by a call of its own.
 */
#include "app/subsystems.h"

#include "ads/house_ads.h"
#include "content/settings.h"
#include "core/game_layers.h"
#include "platform/audio/audio.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scene/layers.h"
#include "platform/services/http.h"
#include "platform/services/ads.h"
#include "platform/services/websocket.h"

namespace zk {

namespace {

void installBeforeSound(Engine& engine) {
    PhysicsWorld& physics = engine.addSubsystem<PhysicsWorld>();
    physics.setGravity(Vec3(0, -9.81f, 0));
    // Ghosts and UI objects meet nothing; a turbine meets only the gadgets (it explodes on what
    // it hits, so the ball it carries and the column's faces must let it fly); everything else
    // meets everything.
    for (int l = 0; l < kLayerCount; ++l) {
        physics.setLayerCollision(GameLayers::Ghost, l, false);
        physics.setLayerCollision(Layers::UI, l, false);
        physics.setLayerCollision(GameLayers::Turbine, l, l == GameLayers::Gadget);
    }
    HttpOptions http;
    // The settings are read at this moment, so a certificate file given on the command line has to
    // be in them before the subsystems are installed.
    http.caFile = gameSettings().rankingCa;
    engine.addSubsystem<HttpClient>(http);
    engine.addSubsystem<WebSocketNetwork>();
}

}  // namespace

void installSubsystems(Engine& engine, bool headless, Window* window, bool recordSound) {
    installBeforeSound(engine);
    // recordSound is asked first, so a headless run that records gets the loopback device and not
    // the silent one.
    engine.addSubsystem<AudioSystem>(recordSound ? AudioSystem::Backend::Loopback
                                     : headless  ? AudioSystem::Backend::Null
                                                 : AudioSystem::Backend::OpenAL);
    // A missing window also selects the null renderer, so the pointer is followed only when it is
    // set.
    if (headless || !window)
        engine.addSubsystem<NullRenderer>(false);
    else
        engine.addSubsystem<GLRenderer>(*window);
}

void installAdNetwork(Engine& engine, AdNetworkKind kind) {
    // For None neither branch applies and no network is added.
    if (kind == AdNetworkKind::House) engine.addSubsystem<HouseAdNetwork>();
    else if (kind == AdNetworkKind::Test) engine.addSubsystem<TestAdNetwork>(2.0);
}

void installSubsystems(Engine& engine, Window& window, AudioSystem::Opened sound) {
    installBeforeSound(engine);
    engine.addSubsystem<AudioSystem>(std::move(sound));
    engine.addSubsystem<GLRenderer>(window);
}

}  // namespace zk
