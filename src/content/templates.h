#pragma once
// The templates the column clones, by gadget family. Each family builder appends its templates
// to the scene in the order the column's selector unlocks them.
#include <string>
#include <vector>

#include "content/kit.h"
#include "core/fwd.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace zk::content {

struct Templates {
    std::vector<GameObject*> blocks;
    GameObject* blop = nullptr;
    GameObject* arrowReward = nullptr;
    GameObject* skin = nullptr;
};

// A regular block template: created and listed among the column's block prefabs.
inline GameObject& blockTemplate(Scene& scene, Templates& t, const std::string& name) {
    GameObject& g = scene.createTemplate(name);
    t.blocks.push_back(&g);
    return g;
}

struct SignOptions {
    bool down = false;
    float height = tuning::kSignHeight;
    float reach = tuning::kSignReach;
    float minDown = tuning::kSignRearm;
    bool consumible = false;
};

// A sign on a face: its arrow sits on the octagon, its trigger volume on the ball's rail and
// reaching below the sign (above it for a downward sign).
Sign& addSign(GameObject& block, Block* owner, const Assets& a, int face, float y, SignOptions o = {});

// Step, Gate, Bend, Walls, Streak, Trap, Zigzag: signs, stoppers and walls.
void buildSignBlocks(Scene& scene, const Assets& a, Templates& t);
// PoperRing and TowerGem, and Tower, the block that stacks them.
void buildPoperBlocks(Scene& scene, const Assets& a, Templates& t);
// Fan, a block with one fan beside its entry sign.
void buildFanBlock(Scene& scene, const Assets& a, Templates& t);
// Ray, a block of two storeys turned either way when cloned, with markers showing the way.
void buildPoperRayBlock(Scene& scene, const Assets& a, Templates& t);
// PoperPalo, one post, and Stair, the spiral staircase of them.
void buildPoperWayBlock(Scene& scene, const Assets& a, Templates& t);
// FanRay, a turned storey carrying a fan, with walls on the wrong faces.
void buildPoperComboBlock(Scene& scene, const Assets& a, Templates& t);
// The pooled ring of air a fan emits (one template per call).
GameObject& buildFanRing(Scene& scene);
// A fan on a face: its updraft `lift` high from y, on the ball's rail, drawn as a framed column.
Fan& addFan(GameObject& block, const Assets& a, GameObject& ringPrefab, int face, float y, float lift);
// Quillet and BlopBlock, the block that grows a stack of them along the column.
void buildBlopBlocks(Scene& scene, const Assets& a, Templates& t);
// The pooled arrow that flies from the ball to the HUD's arrow counter.
void buildArrowReward(Scene& scene, const Assets& a, Templates& t);
// The default ball skin.
void buildBallSkin(Scene& scene, const Assets& a, Templates& t);

}  // namespace zk::content
