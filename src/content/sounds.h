#pragma once
// Every sound of the game, synthesised in code (no sound files in the repository). Every clip is
// a deferred one: it knows its length at once and is rendered off the main thread only when a
// sound device needs it (the effects all at once as the scene is built, each music loop when it
// is first played or preloaded), never for the silent backend of a headless run.
#include <memory>
#include <vector>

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
    // The music of a level while it is played, one per zone in turn (zone i plays loop i mod n).
    std::vector<std::shared_ptr<AudioClip>> zoneLoops;

    // Every clip above but the music.
    std::vector<std::shared_ptr<AudioClip>> effects() const;
};

// Built on first use and shared afterwards.
const GameSounds& gameSounds();

// The samples of zone loop i (of gameSounds().zoneLoops), rendered at once on the calling
// thread: what the deferred clip's worker runs.
std::vector<float> renderZoneLoop(size_t i);

// Starts rendering every effect on worker threads, so they are ready before the first tap.
// Called when the scene is built on a sound device.
void prepareEffects();

}  // namespace zk
