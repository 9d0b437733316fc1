#pragma once
// The game's scene data: the persistent scene, its templates, zones and sounds, wired by
// reference fields as a designer would wire them in an editor.
#include "core/fwd.h"
#include "platform/loop/engine.h"
#include "platform/scene/object.h"
#include "platform/ui/ui.h"

namespace zk {

class RootWS;
class WebSocketClient;

// Handles to the pieces the app, the tests and the autoplayer drive.
struct GameScene {
    Ref<Zellik> zellik;
    Ref<Menu> menu;
    Ref<Ranking> ranking;
    Ref<Level> level;
    Ref<Column> column;
    Ref<Ball> ball;
    Ref<Nut> nut;
    Ref<FollowCamera> fcamera;
    Ref<Settings> settings;
    Ref<LevelGUI> levelGUI;
    Ref<EndLevelGUI> endLevelGUI;
    Ref<EndTube> endTube;
    Ref<Juice> juice;
    Ref<EdgeMarker> edgeMarker;
    Ref<ArrowRewarder> arrowRewarder;
    Ref<Button> playButton;
    Ref<Button> dailyButton;
    Ref<Button> rankingBackButton;
    Ref<Button> rankingPlayButton;
    Ref<Button> rankingDayButton;
    Ref<Button> rankingShopButton;
    Ref<Button> playerFormOkButton;
    Ref<Button> prizeThanksButton;
    Ref<Button> menuSettingsButton;
    Ref<Button> gotItButton;
    Ref<Button> hudSettingsButton;
    Ref<Button> nextButton;
    Ref<Button> endSettingsButton;
    Ref<Button> endMenuButton;
    Ref<Button> settingsOkButton;
    Ref<Button> settingsMenuButton;
    Ref<Button> settingsShopButton;
    Ref<LevelSelector> levelSelector;
    Ref<Button> selectorUp;
    Ref<Button> selectorDown;
    Ref<HowToPlay> howToPlay;
    Ref<Background> background;
    Ref<LikeButton> likeButton;
    Ref<TrophiesButton> trophiesButton;
    Ref<ShareButton> shareButton;
    Ref<MusicButton> musicSwitch;
    Ref<MusicButton> effectsSwitch;
    Ref<VibrationButton> vibrationSwitch;
    Ref<Accessibility> accessibility;
    Ref<AccessButton> paletteSwitch;
    Ref<AccessButton> reduceFlashSwitch;
    Ref<AccessButton> reduceMotionSwitch;
    Ref<AdInterstitial> adInterstitial;
    Ref<AdBanner> adBanner;
    Ref<HouseAds> houseAds;
    Ref<ShelfsGUI> shelfsGUI;
    Ref<GUI3D> gui3D;
    Ref<Button> endShopButton;
    Ref<Button> giftButton;
    Ref<Button> shopCloseButton;
    Ref<Button> buyButton;
    Ref<Button> buyCloseButton;
    Ref<Opponents> opponents;
    Ref<EndChallengeGUI> endChallengeGUI;
    Ref<Button> challengeOkButton;
    Ref<Button> challengeShopButton;
    // The remote command channel: the root of its node tree and its client.
    Ref<RootWS> rootWS;
    Ref<WebSocketClient> webSocket;
};

// Builds the whole persistent scene into the engine's scene and shows the menu.
GameScene buildGameScene(Engine& engine);

}  // namespace zk
