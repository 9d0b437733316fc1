/*
 * Assembles the camera rig, the level object with its helpers, and the effects around the ball,
 * and links them to one another. The references also go into the shared GameScene, which is how
 * later steps find earlier results. The order matters: buildLevel takes the camera that
 * buildCameraRig returns, and buildJuice reads the camera, the ball and the end tube out of
 * GameScene, so these must be filled in before it runs.
 */
#include <vector>

#include "content/assets.h"
#include "content/sounds.h"
#include "content/world.h"
#include "core/ball.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/game_layers.h"
#include "core/juice.h"
#include "core/level.h"
#include "core/perfect.h"
#include "core/time_scaler.h"
#include "core/vibrations.h"
#include "core/zellik.h"
#include "gadgets/arrow_reward.h"
#include "gadgets/end_tube.h"
#include "platform/scene/layers.h"

namespace zk::content {

using namespace tuning;

FollowCamera& buildCameraRig(Scene& scene, const Assets& a, Ball& ball, GameScene& gs) {
    GameObject& rig = scene.create("CameraRig");
    rig.setPosition(Vec3(0, kBallStartY + 2, 0));
    auto& follow = rig.addComponent<FollowCamera>();
    gs.fcamera.reset(&follow);
    follow.ball.reset(&ball);
    follow.K = 0.1f;
    GameObject& camObj = child(rig, "Camera", Vec3(0, 2.2f, 10.0f));
    // The view drops 3 over a distance of 10. From 2.2 above the rig it meets the column's axis at
    // 2.2 - 3 = -0.8, which is kBallStartY + 1.2 while the rig is at its start.
    camObj.setLocalRotation(lookRotation(Vec3(0, -3.0f, -10.0f)));
    auto& cam = camObj.addComponent<Camera>();
    cam.fieldOfView = 60;
    // Everything but the UI layer. The tutorial's model is on that layer too, so this camera does
    // not film it.
    cam.cullingMask = ~(1u << Layers::UI);
    follow.camara.reset(&cam);
    // A child of the camera, so the plane keeps its place in the view wherever the rig goes. It
    // stays inactive until it is needed.
    GameObject& flash = child(camObj, "Flash", Vec3(0, 0, 0.6f));
    flash.setLocalRotation(angleAxisDegrees(180, kUp));
    addRenderer(flash, a.quad, a.flashMat);
    flash.setActive(false);
    follow.flashPlane.reset(&flash);
    GameObject& anchor = child(rig, "RewardAnchor", Vec3(0, 3.5f, 4.0f));
    follow.rewardPosition.reset(&anchor);
    // The limits are objects of the scene and not children of the rig, otherwise they would move
    // along with the camera they bound. The lower one is at the rig's own starting height.
    GameObject& lower = scene.create("LowerLimit");
    lower.setPosition(Vec3(0, kBallStartY + 2, 0));
    GameObject& upper = scene.create("UpperLimit");
    upper.setPosition(Vec3(0, 100, 0));
    follow.lowerLimit.reset(&lower);
    follow.upperLimit.reset(&upper);
    return follow;
}

Level& buildLevel(GameObject& levelObj, Zellik& zellik, Column& column, FollowCamera& follow,
                  const std::vector<Ref<Zone>>& zones, MeshRenderer& sky, const Templates& t, GameScene& gs) {
    auto& level = levelObj.addComponent<Level>();
    gs.level.reset(&level);
    level.zellik.reset(&zellik);
    level.gameSpeed = zellik.gameSpeed;
    level.column.reset(&column);
    level.fcamera.reset(&follow);
    level.zones = zones;
    level.skyBox.reset(&sky);
    level.defaultSkin.reset(t.skin);
    {
        GameObject& loopObj = child(levelObj, "LevelLoop");
        AudioSource& loop = addSound(loopObj, gameSounds().levelLoop, 0.6f, "Music");
        loop.loop = true;
        level.levelLoop.reset(&loop);
        GameObject& musicObj = child(levelObj, "LevelMusic");
        // No clip yet, unlike the loop above: the source is only prepared here, with its volume,
        // group and looping.
        AudioSource& music = addSound(musicObj, nullptr, 0.5f, "Music");
        music.loop = true;
        level.music.reset(&music);
        GameObject& gj = child(levelObj, "GoodJob");
        auto& goodJob = gj.addComponent<GoodJob>();
        goodJob.sound.reset(&addSound(gj, gameSounds().praise, 0.8f));
        level.goodJob.reset(&goodJob);
        GameObject& ts = child(levelObj, "TimeScaler");
        auto& scaler = ts.addComponent<TimeScaler>();
        // The same speed the level was given above; the two copies are set from one source and
        // have to agree.
        scaler.gameSpeed = zellik.gameSpeed;
        // Stays low, from 0.25 to 0.3, over the first 0.6 of the curve, then climbs to 1 in the
        // rest.
        scaler.scaleCurve.keys = {{0, 0.25f, 0, 0}, {0.6f, 0.3f, 0, 0}, {1, 1, 0, 0}};
        scaler.setEnabled(false);
        level.timeScaler.reset(&scaler);
        GameObject& rw = child(levelObj, "ArrowRewarder");
        auto& rewarder = rw.addComponent<ArrowRewarder>();
        rewarder.level.reset(&level);
        rewarder.arrowRewardPrefab.reset(t.arrowReward);
        rewarder.sound.reset(&addSound(rw, gameSounds().arrowLand, 0.6f));
        level.arrowRewarder.reset(&rewarder);
        gs.arrowRewarder.reset(&rewarder);
    }
    // The column exists before the level does, so its link back can be set only now.
    column.level.reset(&level);
    levelObj.addComponent<Vibrations>();
    return level;
}

// Dereferences gs.ball, gs.fcamera and gs.endTube without a check, so all three must be set.
Juice& buildJuice(Scene& scene, const Assets& a, Level& level, GameScene& gs) {
    GameObject& obj = child(level.gameObject(), "Juice");
    auto& juice = obj.addComponent<Juice>();
    gs.juice.reset(&juice);
    level.juice.reset(&juice);
    Ball& ball = *gs.ball;
    juice.ball.reset(&ball);
    juice.camara = gs.fcamera->camara;
    // The node above the ball's mesh, so the mesh needs a parent of its own.
    juice.squash.reset(ball.mesh->parent());
    // The trail: soft dots of the ball's size, each with a material of its own (faded per frame).
    GameObject& trail = scene.create("Trail");
    // The trail hangs in the scene and not under the ball, so dots already placed do not travel
    // with it.
    trail.setLayer(GameLayers::Ball);
    for (int i = 0; i < 10; ++i) {
        GameObject& dot = child(trail, "Dot" + std::to_string(i));
        dot.setLayer(GameLayers::Ball);
        // Alpha starts at 0, so a dot made visible still shows nothing until its material's alpha
        // is raised.
        MeshRenderer& r = addRenderer(dot, a.ball, Material::create(rgb(0.85f, 0.97f, 1.0f, 0), ShaderKind::UnlitTransparent));
        r.sortingOrder = -1;  // behind the sparks and the flash
        r.visible = false;
        r.material();  // its own copy now, not at the first fast flight
        juice.trail.emplace_back(&r);
    }
    // A ring of sparks where the end tube holds the ball.
    EndTube& tube = *gs.endTube;
    GameObject& burst = child(*tube.ballPosition, "CatchBurst");
    ParticleSystem& p = addBurst(burst, rgb(1.0f, 0.95f, 0.6f), 40, 3.0f);
    // Wider, longer and larger than addBurst's defaults of 70, 0.5 and 0.07; the fade to alpha 0
    // is kept.
    p.spread = 100;
    p.lifetime = 0.6f;
    p.size = 0.09f;
    p.gravity = Vec3(0, -1.5f, 0);
    juice.tubeBurst.reset(&p);
    return juice;
}

}  // namespace zk::content
