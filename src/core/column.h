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
    int totalBlocks = 0;
    float startDelay = 1;
    Ref<EndTube> endTube;
    Ref<Ball> ball;
    Ref<GameObject> ballStartPosition;
    std::vector<Ref<Block>> blocks;
    std::vector<Ref<AudioSource>> whipSounds;
    Ref<AudioSource> bamSound;
    int period = 6;
    Ref<Nut> nut;
    float fullLevelNumber = 15;
    float upperLimitOffset = 1.2f;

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
    }
};

}  // namespace zk
