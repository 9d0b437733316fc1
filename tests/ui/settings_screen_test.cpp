// The settings screen's switches (sound groups and vibration), the vibration service every
// gadget goes through, and the trip from the settings to the ball shop and back.
#include <memory>

#include "platform/audio/audio.h"
#include "platform/services/device.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

class SettingsScreen : public GameFixture {
protected:
    void SetUp() override {
        auto d = std::make_unique<RecordingDevice>();
        device = d.get();
        Device::install(std::move(d));
        GameFixture::SetUp();
    }
    void TearDown() override {
        GameFixture::TearDown();
        Device::install(std::make_unique<HeadlessDevice>());
    }
    void open() {
        gs.menu->showSettings();
        frames(1);
    }
    static float db(const char* exposed) {
        float v = 1234;
        EXPECT_TRUE(AudioMixer::main().getFloat(exposed, v)) << exposed;
        return v;
    }
    static bool shows(const Ref<GameObject>& on, const Ref<GameObject>& off) {
        EXPECT_NE(on->activeSelf(), off->activeSelf()) << "exactly one picture shows";
        return on->activeSelf();
    }
    RecordingDevice* device = nullptr;
};

TEST_F(SettingsScreen, AFreshInstallShowsEverySwitchOnAtFullVolume) {
    // Whatever the mixer held before, a switch's first run applies the stored (default) state.
    AudioMixer::main().setFloat("music", -30);
    AudioMixer::main().setFloat("effects", -30);
    open();
    EXPECT_TRUE(shows(gs.musicSwitch->on, gs.musicSwitch->off));
    EXPECT_TRUE(shows(gs.effectsSwitch->on, gs.effectsSwitch->off));
    EXPECT_TRUE(shows(gs.vibrationSwitch->on, gs.vibrationSwitch->off));
    EXPECT_EQ(db("music"), 0.0f);
    EXPECT_EQ(db("effects"), 0.0f);
    EXPECT_EQ(PlayerPrefs::getInt("music", -1), 1) << "the first run writes the state back";
    Vibrations::peek();
    EXPECT_EQ(device->vibrations, std::vector<int>{25});
}

TEST_F(SettingsScreen, MutingOneSoundGroupLeavesTheOtherAlone) {
    open();
    gs.effectsSwitch->gameObject().getComponent<Button>()->click();
    EXPECT_EQ(db("effects"), -80.0f);
    EXPECT_EQ(PlayerPrefs::getInt("effects", -1), 0);
    EXPECT_FALSE(shows(gs.effectsSwitch->on, gs.effectsSwitch->off));
    EXPECT_EQ(db("music"), 0.0f);
    EXPECT_EQ(PlayerPrefs::getInt("music", -1), 1);
    EXPECT_TRUE(shows(gs.musicSwitch->on, gs.musicSwitch->off));
    gs.effectsSwitch->gameObject().getComponent<Button>()->click();
    EXPECT_EQ(db("effects"), 0.0f);
    EXPECT_EQ(PlayerPrefs::getInt("effects", -1), 1);
}

TEST_F(SettingsScreen, VibrationOffSilencesEveryLaterPeekAndOnVibratesOnce) {
    open();
    gs.vibrationSwitch->gameObject().getComponent<Button>()->click();
    EXPECT_EQ(PlayerPrefs::getInt("vibration", -1), 0);
    EXPECT_FALSE(shows(gs.vibrationSwitch->on, gs.vibrationSwitch->off));
    for (int i = 0; i < 3; ++i) Vibrations::peek();
    EXPECT_TRUE(device->vibrations.empty());
    gs.vibrationSwitch->gameObject().getComponent<Button>()->click();
    EXPECT_EQ(PlayerPrefs::getInt("vibration", -1), 1);
    EXPECT_EQ(device->vibrations, std::vector<int>{25}) << "the player feels it turn on";
}

TEST_F(SettingsScreen, OnlyAStoredOneCountsAsVibrationOn) {
    for (const int stored : {0, 1, 2, -1}) {
        SCOPED_TRACE(stored);
        PlayerPrefs::setInt("vibration", stored);
        // The game-wide flag is read once, as the component is created.
        GameObject& g = engine->scene().create("Probe");
        g.addComponent<Vibrations>();
        EXPECT_EQ(Vibrations::active, stored == 1);
        open();
        EXPECT_EQ(shows(gs.vibrationSwitch->on, gs.vibrationSwitch->off), stored == 1);
        gs.settings->okClicked();
        device->vibrations.clear();
        Vibrations::peek();
        EXPECT_EQ(device->vibrations.size(), stored == 1 ? 1u : 0u);
    }
}

TEST_F(SettingsScreen, BuyingInTheShopOpenedHereShowsTheLoweredTotal) {
    PlayerPrefs::setInt("total", 80);
    open();
    EXPECT_EQ(gs.settings->totalA->text, "80");
    gs.settingsShopButton->click();
    EXPECT_FALSE(gs.settings->gameObject().activeSelf()) << "the shop takes the screen's place";
    ASSERT_TRUE(gs.shelfsGUI->gameObject().activeSelf());
    StanGUI& lime = *gs.shelfsGUI->shelfScrollViews.at(1)->stanGUIs.at(1);  // 50 arrows
    lime.clicked();
    gs.buyButton->click();
    ASSERT_EQ(PlayerPrefs::getInt("total"), 30);
    gs.shopCloseButton->click();
    EXPECT_TRUE(gs.settings->gameObject().activeSelf());
    EXPECT_EQ(gs.settings->totalA->text, "30");
    EXPECT_EQ(gs.settings->totalB->text, "30");
}

}  // namespace
}  // namespace zk::test
