/*
 * Pairs each GameLayers number with its name in the engine's table; this has to run before a layer
 * is looked up by name.
 */
#include "core/game_layers.h"

#include "platform/scene/layers.h"

namespace zk {

void registerGameLayers() {
    Layers::define(GameLayers::Ball, "Ball");
    Layers::define(GameLayers::Invisible, "Invisible");
    Layers::define(GameLayers::Gadget, "Gadget");
    Layers::define(GameLayers::Ghost, "Ghost");
    Layers::define(GameLayers::Sky, "Sky");
    Layers::define(GameLayers::Shop, "Shop");
    Layers::define(GameLayers::Turbine, "Turbine");
}

}  // namespace zk
