#pragma once
// The daily challenge played headless by the autoplayer: `zellik --headless --autoplay
// --challenge`. It opens the ranking screen as a player would, waits for today's and yesterday's
// rankings, pays the try under the given name, plays today's column against its ghosts, lets the
// end screen hand the result on and waits for the service's answer to the post.
#include <cstdint>
#include <string>

#include "app/options.h"
#include "core/fwd.h"

namespace zk {
struct GameScene;
}

namespace zk::app {

// What the run prints as its one JSON line.
struct ChallengeRunReport {
    int64_t ranking = 0;
    int level = 0;
    int32_t seed = 0;
    int blocks = 0;
    float timeScale = 0;
    bool completed = false;
    float seconds = 0;  // scaled time from the release to the end tube
    float speed = 0;    // the level controller's average climb, units per second
    int ghosts = 0;
    bool posted = false;  // the service acknowledged the post
};

std::string toJsonLine(const ChallengeRunReport& r);

// Exit statuses of the run.
enum ChallengeExit : int {
    kChallengeDone = 0,          // completed; its post, if any, acknowledged
    kChallengeNotCompleted = 1,  // not completed within 600 simulated seconds
    kChallengeBadName = 2,       // no name given or stored, or one the form would refuse
    kChallengeNoService = 3,     // the service unreachable, refusing or failing for 60 s of wall time
    kChallengeNotPaid = 4,       // the player's arrows do not pay the try
};

// The ranking screen's play: the price of the next try taken from the stored arrows, the try
// counted, and today's document handed to the game. False, with nothing stored, when the arrows
// do not pay it or no today's document has arrived.
bool payTryAndPlay(GameScene& gs);

// A name as the name form takes it: trimmed; empty when it would be refused.
std::string acceptedName(const std::string& name);

int runChallenge(const Options& o);

}  // namespace zk::app
