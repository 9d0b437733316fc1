#pragma once
// The engine's subsystems as the game uses them.
#include "platform/audio/audio.h"

namespace zk {

class Engine;
class Window;

// Physics (with the game's layer matrix), sound and a renderer (null when headless, GL on the
// given window otherwise). Sound is silent when headless, unless `recordSound` asks for the
// loopback device, which mixes everything into memory as AudioSystem::render is called (the
// mix's measurements use it).
void installSubsystems(Engine& engine, bool headless, Window* window = nullptr, bool recordSound = false);
// The same, with the sound device opened already (AudioSystem::open, perhaps on another thread
// while the window opened).
void installSubsystems(Engine& engine, Window& window, AudioSystem::Opened sound);

// The ad network of a run, installed before the scene is built: none, the game's own house ads,
// or the test network (every ad loads at once and closes itself after 2 s).
enum class AdNetworkKind { None, House, Test };
void installAdNetwork(Engine& engine, AdNetworkKind kind);

}  // namespace zk
