#pragma once
// The level controller: difficulty, tap input, the road from the menu through a level to its end
// screen and on to the next level.
#include <memory>
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"
#include "platform/services/json_value.h"

namespace zk {

class Level : public ComponentT<Level> {
public:
    Ref<Zellik> zellik;
    Ref<Column> column;
    Ref<LevelGUI> levelGUI;
    Ref<EndLevelGUI> endLevelGUI;
    Ref<EndChallengeGUI> endChallengeGUI;
    Ref<Settings> settings;
    Ref<GameObject> loading;
    Ref<GameObject> howToPlay;
    Ref<FollowCamera> fcamera;
    Ref<AudioSource> levelLoop;
    std::vector<Ref<Zone>> zones;
    Ref<MeshRenderer> skyBox;
    Ref<GameObject> defaultSkin;
    Ref<ArrowRewarder> arrowRewarder;
    Ref<GoodJob> goodJob;
    Ref<TimeScaler> timeScaler;
    Ref<GameSpeed> gameSpeed;
    Ref<AdInterstitial> adInterstitial;  // none: no ads between levels
    Ref<AudioSource> music;              // the zone's loop while the level is climbed; none: quiet
    Ref<Juice> juice;                    // the feel effects; none: plain
    int number = 1;       // the level being played; set by gotItPlay / LevelUp
    float timeScale = 0;  // the level's speed as it started, for the reports
    float startTime = 0;  // scaled time of the release
    float speed = 0;      // average climb of the last completed level, units per scaled second
    int spent = 0;        // signs that went from armed to spent since the release

    void awake() override;
    void start() override;
    void update() override;

    void play(int current);
    void gotItPlay(int current);
    void LevelUp();
    void playAgain();
    void adClosed();
    void gameStarted();
    void levelCompleted();
    void goToMenu();
    // A daily challenge run on the day's document: its level number, length and pace, its seeded
    // column and its ghosts. False, with nothing started, when the document cannot build a run
    // (no numeric "id", "seed" or "blocks", or no list of "rows").
    bool playChallenge(const JsonValue& ranking);
    // The challenge end screen's OK: back to the menu with the ranking screen.
    void backToRanking();
    void showSettings();
    void hideSettings();
    void reward(int count);
    void perfect(const std::string& sentence, int rewards);
    const GameObject* getSkin() const;
    // The end screen offers the gift box whenever the shop has a next gift (one a day at most).
    bool isGift() const;
    void ballSelected(BallElement& ballElement);
    Stan* getNextGift() const;
    Zone* getZone() const;

    Sequence CoClosed();
    Sequence CoPlay();
    Sequence CoLevelCompleted();
    Sequence FadeOut(Ref<AudioSource> audioSource, float fadeTime);
    Sequence hideFlash();

    // Numbered levels go up to this one.
    static constexpr int kMaxLevel = 1000000;

    // Blocks and time scale of a level as the level steps give them (levels below 1 as level 1).
    static int blocksFor(int level);
    static float timeScaleFor(int level);
    // The stored "last" level, read within 0..kMaxLevel, and the level PLAY leads to after it.
    static int lastLevel();
    static int nextLevel();
    // Does finishing this level show an interstitial before the next one? Levels 6, 9, 12, ...
    static bool adAfter(int level) { return level > 4 && level % 3 == 0; }
    // A challenge run's level number for the day's "id": 100 + (id * 3) mod 30, the remainder
    // taking the sign of the id.
    static int challengeLevel(int32_t id);
    // A challenge's regular blocks: the day's "blocks" within 1..kMaxChallengeBlocks.
    static constexpr int kMaxChallengeBlocks = 100;
    static int challengeBlocks(int32_t blocks);
    // A challenge's pace for a player who has completed `last` levels: 1, plus 0.01 for each
    // of them up to 30, summed in float.
    static float challengeTimeScale(int last);
    // Whether a document carries what a run is built from.
    static bool challengeReadable(const JsonValue& ranking);

    void visitRefs(RefVisitor& v) override {
        v("zellik", zellik, required);
        v("column", column, required);
        v("levelGUI", levelGUI, required);
        v("endLevelGUI", endLevelGUI, required);
        v("endChallengeGUI", endChallengeGUI);
        v("settings", settings, required);
        v("loading", loading, required);
        v("howToPlay", howToPlay, required);
        v("fcamera", fcamera, required);
        v("levelLoop", levelLoop, required);
        v("zones", zones, required);
        v("skyBox", skyBox, required);
        v("defaultSkin", defaultSkin, required);
        v("arrowRewarder", arrowRewarder, required);
        v("goodJob", goodJob, required);
        v("timeScaler", timeScaler, required);
        v("gameSpeed", gameSpeed, required);
        v("adInterstitial", adInterstitial);
        v("music", music);
        v("juice", juice);
    }
};

}  // namespace zk
