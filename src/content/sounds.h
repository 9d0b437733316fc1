#pragma once
// Every sound of the game, synthesised once at start-up (no sound files in the repository).
#include <memory>

#include "platform/audio/audio.h"

namespace zk {

struct GameSounds {
    std::shared_ptr<AudioClip> tap, blop, menuLoop, levelLoop, whip[3], bam, sign, signDown, stopper,
        wall, jelly, tubeA, tubeB, firework, arrowLand, praise,
        hammer, turbine, blast;
    // The cannon's catch and shot, and the elastic bed's springs.
    std::shared_ptr<AudioClip> cannonClick, cannonBam, boing[3];
    std::shared_ptr<AudioClip> fan;  // the updraft's rush of air
    std::shared_ptr<AudioClip> clink;  // a coin counted into the neon total
};

// Built on first use and shared afterwards.
const GameSounds& gameSounds();

}  // namespace zk
