#pragma once
// The engine's subsystems as the game uses them.
namespace zk {

class Engine;
class Window;

// Physics (with the game's layer matrix), sound and a renderer (null when headless, GL on the
// given window otherwise).
void installSubsystems(Engine& engine, bool headless, Window* window = nullptr);

}  // namespace zk
