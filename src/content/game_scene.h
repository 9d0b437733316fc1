#pragma once
// The game's scene data: the persistent scene, its templates, zones, sounds and tuning, wired by
// reference fields as a designer would wire them in an editor.
#include "core/fwd.h"
#include "platform/loop/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/ui.h"

namespace zk {

class Window;

// World tuning shared by the templates and the autoplayer.
namespace tuning {
constexpr float kRail = 1.3f;          // distance of the ball's rail from the column's axis
constexpr float kBlockHeight = 2.0f;
constexpr float kSignY = 1.4f;         // height of a block's entry sign above its base
constexpr float kObstacleY = 0.4f;     // where a ball arriving from the block below tops out
constexpr float kSignHeight = 0.8f;    // how far above itself a sign throws the ball
constexpr float kSignReach = 1.15f;    // how far below a sign its trigger reaches (more than minDown)
constexpr float kBallRadius = 0.2f;
constexpr float kBallStartY = 0.6f;
}  // namespace tuning

// Handles to the pieces the app, the tests and the autoplayer drive.
struct GameScene {
    Ref<Zellik> zellik;
    Ref<Menu> menu;
    Ref<Level> level;
    Ref<Column> column;
    Ref<Ball> ball;
    Ref<Nut> nut;
    Ref<FollowCamera> fcamera;
    Ref<Settings> settings;
    Ref<LevelGUI> levelGUI;
    Ref<EndLevelGUI> endLevelGUI;
    Ref<EndTube> endTube;
    Ref<ArrowRewarder> arrowRewarder;
    Ref<Button> playButton;
    Ref<Button> dailyButton;
    Ref<Button> menuSettingsButton;
    Ref<Button> gotItButton;
    Ref<Button> hudSettingsButton;
    Ref<Button> nextButton;
    Ref<Button> endSettingsButton;
    Ref<Button> endMenuButton;
    Ref<Button> settingsOkButton;
    Ref<Button> settingsMenuButton;
};

// Physics (with the game's layer matrix), sound and a renderer (null when headless, GL on the
// given window otherwise).
void installSubsystems(Engine& engine, bool headless, Window* window = nullptr);

// Builds the whole persistent scene into the engine's scene and shows the menu.
GameScene buildGameScene(Engine& engine);

}  // namespace zk
