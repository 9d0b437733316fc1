#pragma once
// The world the level is played in: sky and zones, the column with its nuts, initial block, floor,
// end tube and the ball on its rail, the camera rig, and the level controller with its helpers.
#include <vector>

#include "content/game_scene.h"
#include "content/templates.h"
#include "platform/render/render.h"
#include "platform/scene/scene.h"

namespace zk::content {

MeshRenderer& buildSky(Scene& scene, const Assets& a);
// One zone per palette.
std::vector<Ref<Zone>> buildZones(Scene& scene);
// The column and everything on it; the ball is gs.ball afterwards.
Column& buildColumn(Scene& scene, const Assets& a, const Templates& t, GameScene& gs);

FollowCamera& buildCameraRig(Scene& scene, const Assets& a, Ball& ball, GameScene& gs);
// The level controller on levelObj (created before the templates, so it comes first in the scene).
Level& buildLevel(GameObject& levelObj, Zellik& zellik, Column& column, FollowCamera& follow,
                  const std::vector<Ref<Zone>>& zones, MeshRenderer& sky, const Templates& t, GameScene& gs);
// The feel effects (kick, squash, trail, the tube's burst), after the level and the camera rig.
Juice& buildJuice(Scene& scene, const Assets& a, Level& level, GameScene& gs);

}  // namespace zk::content
