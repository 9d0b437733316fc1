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
    GameObject* turbine = nullptr;  // the teleport pads' turbine, made with the first pad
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

// A template root with an octagon and rim per storey, and its connector turned to exitFace.
Block& blockRoot(GameObject& root, const Assets& a, float height, float probability, int minrnd,
                 int maxrnd, bool preventDouble, int exitFace = 0);
void addStopper(GameObject& block, const Assets& a, int face, float y);
void addWall(GameObject& block, const Assets& a, int face, float y);
// The block's group of reward arrows, and one arrow in it.
GameObject& addRewardGroup(GameObject& block, Block& b);
void addRewardArrow(GameObject& group, const Assets& a, int face, float y);

struct HammerOptions {
    float side = -0.4f;  // the hinge's offset across the face from the ball's rail (units)
    float speed = 8.5f;  // units/s a batted ball leaves upwards
};
// A hammer hanging on a face, its hinge at height y beside the ball's rail.
Hammer& addHammer(GameObject& block, const Assets& a, int face, float y, HammerOptions o = {});
// A teleport pad on a face at height y, launching the shared turbine.
Teleport& addTeleport(Scene& scene, GameObject& block, const Assets& a, Templates& t, int face, float y);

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
// Hammer: only a hammer over the entry sign.
void buildHammerBlock(Scene& scene, const Assets& a, Templates& t);
// Rocket: a teleport pad over the entry sign, and a clear shaft for its turbine.
void buildTeleportBlock(Scene& scene, const Assets& a, Templates& t);
// Forge: a hammer over the entry sign batting the ball to a pad one face over, stoppers the other way.
void buildForgeBlock(Scene& scene, const Assets& a, Templates& t);
// A cannon on a face, its mouth's top at y, shooting the caught ball up to `apex`.
Cannon& addCannon(GameObject& block, const Assets& a, int face, float mouthY, float apex);
// An elastic bed on a face, its top at y, throwing the ball up to `apex`.
ElasticBed& addElasticBed(GameObject& block, const Assets& a, int face, float topY, float apex);
// Cannon: one cannon a face over from the entry sign.
void buildCannonBlock(Scene& scene, const Assets& a, Templates& t);
// ElasticBed: one bed a face over from the entry sign.
void buildElasticBedBlock(Scene& scene, const Assets& a, Templates& t);
// Launchpad: a bed that throws the ball to a cannon, with signs on the wrong turns.
void buildLauncherComboBlock(Scene& scene, const Assets& a, Templates& t);

// The pooled arrow that flies from the ball to the HUD's arrow counter.
void buildArrowReward(Scene& scene, const Assets& a, Templates& t);
// The default ball skin.
void buildBallSkin(Scene& scene, const Assets& a, Templates& t);

}  // namespace zk::content
