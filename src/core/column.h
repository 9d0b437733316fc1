#pragma once
// The column builder: chains the level's blocks under the nut, puts the end tube on top, places
// the ball and the camera, releases the ball, turns the column and hides what the camera cannot see.
#include <vector>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace zk {

class Column : public ComponentT<Column> {
public:
    Ref<Level> level;
    Ref<InitialBlock> initialBlock;
    std::vector<Ref<GameObject>> blockPrefabs;
    Ref<GameObject> blopPrefab;
    int totalBlocks = 0;         // blocks in this level; set by Level from the level number
    float startDelay = 1;        // scaled seconds from the build to the release
    Ref<EndTube> endTube;
    Ref<Ball> ball;
    Ref<GameObject> ballStartPosition;
    std::vector<Ref<Block>> blocks;
    std::vector<Ref<AudioSource>> whipSounds;
    Ref<AudioSource> bamSound;
    int period = 6;              // a blop block after every `period` regular blocks, from the 2nd period on (0: none)
    Ref<Nut> nut;
    float fullLevelNumber = 15;  // level at which double turns are always allowed; below, a share (n-1)/this
    float upperLimitOffset = 1.2f;  // world units below the end tube where the camera stops rising
    Ref<Opponents> opponents;    // the ghosts of a challenge run; its object is active only during one

    void setup();
    void AddBlock(const GameObject& blockPrefab);
    int RndIndex(float probabilityLength);
    Sequence startGame();
    void update() override;
    void rotate(float direction);
    void checkVisibility();
    void levelCompleted();

    // The highest template index this level may use.
    int unlockedTemplates() const;

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("initialBlock", initialBlock, required);
        v("blockPrefabs", blockPrefabs, required);
        v("blopPrefab", blopPrefab, required);
        v("endTube", endTube, required);
        v("ball", ball, required);
        v("ballStartPosition", ballStartPosition, required);
        v("blocks", blocks);
        v("whipSounds", whipSounds, required);
        v("bamSound", bamSound, required);
        v("nut", nut, required);
        v("opponents", opponents);
    }

    // True during a daily challenge run: its ghosts' object is active.
    bool challengeRun() const;

private:
    // Where each block's foot and connector sit in the frame the block hangs from (the turning
    // hub), so that the visibility test maps two points through one matrix a frame instead of
    // bringing every block's and connector's world matrix up to date as the hub turns. Taken
    // again whenever anything between the connector and that frame moves.
    struct Placement {
        Ref<Block> block;
        const GameObject* frame = nullptr;
        const GameObject* end = nullptr;  // the connector (the block itself when it has none)
        Vec3 foot{0}, top{0};      // in the frame's coordinates
        uint64_t stamp = ~0ull;    // the connector's pose stamp below the frame when taken
        uint64_t subtree = ~0ull;  // the block's subtree pose stamp at the last look
        bool mapped = false;       // false: the block is always tested on its own world pose
    };
    RuntimeOnly<std::vector<Placement>> placements_;
    uint64_t placementsHierarchy_ = ~0ull;
    // The block's foot and connector in the world from its placement; false when it cannot be
    // mapped (then the caller reads them exactly).
    bool mappedEnds(Placement& p, Block& b, Vec3& foot, Vec3& top);
};

}  // namespace zk
