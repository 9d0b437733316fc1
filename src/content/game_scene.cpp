#include "content/game_scene.h"

#include "content/assets.h"
#include "content/ball_skins.h"
#include "content/kit.h"
#include "content/screens.h"
#include "content/sounds.h"
#include "content/templates.h"
#include "content/world.h"
#include "core/ball.h"
#include "core/game_layers.h"
#include "core/game_speed.h"
#include "core/zellik.h"
#include "ui/menu.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"

namespace zk {

using namespace content;

namespace {

// The root: routes between the screens and holds the shared sounds.
Zellik& buildRoot(Scene& scene, GameScene& gs) {
    // The sound groups' volumes, exposed under the names their switches store them by.
    AudioMixer& mixer = AudioMixer::main();
    mixer.reset();
    mixer.addGroup({"Music", "Master", "music"});
    mixer.addGroup({"Effects", "Master", "effects"});
    GameObject& root = scene.create("Zellik");
    // Woken once the scene is wired (its waking builds the shop), as a loaded scene would be.
    root.setActive(false);
    auto& zellik = root.addComponent<Zellik>();
    gs.zellik.reset(&zellik);
    // One per scene, so its factors go with the scene and never reach the next engine.
    auto& gameSpeed = root.addComponent<GameSpeed>();
    zellik.gameSpeed.reset(&gameSpeed);
    zellik.tapSound.reset(&addSound(root, gameSounds().tap, 0.7f));
    auto& blopSoundObj = child(root, "BlopSound");
    zellik.blopSound.reset(&addSound(blopSoundObj, gameSounds().blop, 0.7f));
    auto& musicObj = child(root, "MenuMusic");
    AudioSource& menuMusic = addSound(musicObj, gameSounds().menuLoop, 0.6f, "Music");
    menuMusic.loop = true;
    zellik.loopMenu.reset(&menuMusic);
    return zellik;
}

// Regular block templates, easiest first: a level unlocks one more every second level.
Templates buildTemplates(Scene& scene, const Assets& a) {
    Templates t;
    buildSignBlocks(scene, a, t);
    buildPoperBlocks(scene, a, t);
    buildFanBlock(scene, a, t);
    buildHammerBlock(scene, a, t);
    buildCannonBlock(scene, a, t);
    buildElasticBedBlock(scene, a, t);
    buildTeleportBlock(scene, a, t);
    buildPoperRayBlock(scene, a, t);
    buildPoperWayBlock(scene, a, t);
    buildPoperComboBlock(scene, a, t);
    buildForgeBlock(scene, a, t);
    buildLauncherComboBlock(scene, a, t);
    for (GameObject* g : t.blocks) Extensions::setLayer(g, Layers::Default, false);
    buildBlopBlocks(scene, a, t);
    buildArrowReward(scene, a, t);
    buildBallSkin(scene, a, t);
    return t;
}

// The canvas every screen hangs off, with the dimmed background behind the menus.
GameObject& buildCanvas(Scene& scene, Zellik& zellik) {
    GameObject& ui = scene.create("UI");
    ui.setLayer(Layers::UI);
    // Laid out on a portrait reference: a wider or taller window adds room around it instead of
    // squeezing it.
    ui.addComponent<Canvas>().scaleMode = Canvas::ScaleMode::Expand;
    ui.addComponent<RectTransform>().setStretch();

    GameObject& background = uiNode(ui, "Background", Vec2(0), Vec2(1));
    addImage(background, rgb(0.04f, 0.05f, 0.12f, 0.55f)).raycastTarget = false;
    zellik.background.reset(&background);
    return ui;
}

}  // namespace

GameScene buildGameScene(Engine& engine) {
    registerGameLayers();
    Scene& scene = engine.scene();
    Assets a;
    GameScene gs;

    Zellik& zellik = buildRoot(scene, gs);
    MeshRenderer& sky = buildSky(scene, a);
    // The level's object comes before the templates; its components are added once the world
    // they drive exists.
    GameObject& levelObj = scene.create("Level");
    Templates t = buildTemplates(scene, a);
    std::vector<Ref<Zone>> zones = buildZones(scene);

    Column& column = buildColumn(scene, a, t, gs);
    Ball& ball = *gs.ball;
    FollowCamera& follow = buildCameraRig(scene, a, ball, gs);
    Level& level = buildLevel(levelObj, zellik, column, follow, zones, sky, t, gs);
    buildJuice(scene, a, level, gs);

    GameObject& ui = buildCanvas(scene, zellik);
    buildOpponents(scene, ui, a, column, gs);
    buildHud(ui, level, gs);
    buildLoading(ui, level);
    buildMenu(ui, zellik, level, gs);
    buildRanking(ui, *gs.menu, gs);
    buildHowToPlay(scene, ui, a, level, gs);
    buildEndScreen(scene, ui, level, gs);
    buildEndChallengeScreen(ui, level, gs);
    buildSettingsScreen(ui, a, zellik, level, gs);
    const BallSkins skins = buildBallSkins(scene, a, t);
    buildShop(scene, ui, a, zellik, skins, gs);
    buildAds(scene, level, gs);
    buildRemoteTree(scene, gs);

    // The shop re-selects the stored ball as the root wakes, which dresses the ball.
    ball.setSkin(t.skin);
    zellik.gameObject().setActive(true);
    // The menu shows first, with its music; on a sound device the effects render meanwhile.
    if (AudioSystem* audio = AudioSystem::current(); audio && audio->backend() != AudioSystem::Backend::Null)
        prepareEffects();
    zellik.loopMenu->play();
    return gs;
}

}  // namespace zk
