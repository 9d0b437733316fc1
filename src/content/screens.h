#pragma once
// The UI screens, each built under the canvas `ui` and wired to the components it drives.
#include "content/game_scene.h"
#include "platform/scene/object.h"
#include "platform/anim/anim.h"
#include "platform/scene/scene.h"

namespace zk::content {

struct Assets;

// The HUD (level, clock, arrow counter, praise, progress bar, pause) and the loading indicator.
void buildHud(GameObject& ui, Level& level, GameScene& gs);
void buildLoading(GameObject& ui, Level& level);
// The HUD's moving clips (the praise sentence's "show", the arrow counter's "add"), as usual or
// calmed for "reduce motion": the calm ones fade without growing, bouncing or turning.
AnimationClip praiseClip(bool calm);
AnimationClip counterClip(bool calm);
// The main menu and the tutorial overlay shown before the first level.
void buildMenu(GameObject& ui, Zellik& zellik, Level& level, GameScene& gs);
// The daily ranking, opened from the menu.
void buildRanking(GameObject& ui, Menu& menu, GameScene& gs);
void buildHowToPlay(Scene& scene, GameObject& ui, const Assets& a, Level& level, GameScene& gs);
// The end-of-level screen, with its 3D gift box.
void buildEndScreen(Scene& scene, GameObject& ui, Level& level, GameScene& gs);
// The daily challenge: the ghosts on the column with their labels (under the HUD), and the
// end screen of a run.
void buildOpponents(Scene& scene, GameObject& ui, const Assets& a, Column& column, GameScene& gs);
void buildEndChallengeScreen(GameObject& ui, Level& level, GameScene& gs);
// The ball shop: its 3D shelves of stands and the screen over them, built closed.
struct BallSkins;
ShelfsGUI& buildShop(Scene& scene, GameObject& ui, const Assets& a, Zellik& zellik, const BallSkins& skins,
                     GameScene& gs);
// The settings screen, also the pause screen.
void buildSettingsScreen(GameObject& ui, const Assets& a, Zellik& zellik, Level& level, GameScene& gs);
// The ads: the interstitial between levels, the bottom banner and the game's own cards and strip.
// After the screens, so the banner knows the ones it steps aside for.
void buildAds(Scene& scene, Level& level, GameScene& gs);
// The remote command channel's client and its tree of nodes over the main objects.
void buildRemoteTree(Scene& scene, GameScene& gs);

}  // namespace zk::content
