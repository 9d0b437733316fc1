#pragma once
// The ranking service on this machine: when the game is set to the default address and nothing
// answers there, it starts `zellik-rankd` from beside its own executable, keeps its database in
// the player's data folder, and stops it when the game exits.
#include <cstdint>
#include <string>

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

// The port of an http:// address on the loopback host, or 0 when it names none.
int loopbackPort(const std::string& url);

// Lets the scene's ranking start the local service when the configured address is the default
// one and nothing answers there. No-op for any other address.
void offerLocalRanking(Engine& engine, GameScene& gs);

}  // namespace zk::app
