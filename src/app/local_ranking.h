#pragma once
// The ranking service on this machine: when the game is set to the default address and nothing
// answers there, it starts `zellik-rankd` (see findRankd), keeps its database in the player's data
// folder, and stops it when the game exits.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/services/child_process.h"

namespace zk {
struct GameScene;
}

namespace zk::app {

class LocalRankingService : public Subsystem {
public:
    LocalRankingService(std::string program, int port, int32_t multiplier, std::string database);
    ~LocalRankingService() override;

    // Starts the service unless a start was already tried this run.
    void startOnce();
    // Stops the service if it runs (the destructor does too): a run that ends without tearing
    // the engine down calls it first, so no service is left behind.
    void stop();
    // Drains the service's output; logs when it is ready, or gives up on it after a while.
    void poll() override;
    bool ready() const { return ready_; }

private:
    std::string program_, database_;
    int port_;
    int32_t multiplier_;
    bool tried_ = false;
    bool ready_ = false;
    double deadline_ = 0;  // real seconds (steady clock) by which it must report listening
    ChildProcess child_;
};

// Where the game looks for zellik-rankd, in order: beside its own executable (the build tree, or a
// copy of both programs in one folder), then where an installation puts it, given as a path
// relative to the game's own folder (ZK_RANKD_FROM_GAME, "../lib/zellik" for /usr/games and
// /usr/lib/zellik), so an installation under any prefix finds it.
std::vector<std::string> rankdCandidates(const std::string& gameDir);
// The first candidate that is an executable file, or empty.
std::string findRankd(const std::string& gameDir);

// The port of an http:// address on the loopback host, or 0 when it names none.
int loopbackPort(const std::string& url);

// Lets the scene's ranking start the local service when the configured address is the default
// one and nothing answers there. No-op for any other address. Returns the service it offers, or
// null.
LocalRankingService* offerLocalRanking(Engine& engine, GameScene& gs);

}  // namespace zk::app
