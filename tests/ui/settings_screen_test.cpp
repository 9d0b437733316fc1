// The settings screen's switches (sound groups and vibration), the vibration service every
// gadget goes through, and the trip from the settings to the ball shop and back.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "core/game_speed.h"
#include "gadgets/sign.h"
#include "platform/audio/audio.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/services/device.h"
#include "platform/window/sdl_device.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

// Works the settings switches in a built scene and checks each where its state shows: the on and
// off pictures, the stored value, and the mixer, device, particles or materials it controls.
// SettingsScreen records vibrations. ControllerRumble replaces that recorder with the SDL device
// and a virtual pad, and AccessSwitch runs one scenario over a table of probes, rebuilding the
// engine to imitate a restart. The mixer, the vibration flag, the particle scales and the
// preference store are static and outlive a scene, so tests that depend on their starting state
// set it themselves.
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
    // The frame after showing the screen lets the switches run once, which is when they apply the
    // stored state.
    void open() {
        gs.menu->showSettings();
        frames(1);
    }
    static float db(const char* exposed) {
        // A value no test expects, so a lookup that leaves it untouched cannot pass for a real
        // volume.
        float v = 1234;
        EXPECT_TRUE(AudioMixer::main().getFloat(exposed, v)) << exposed;
        return v;
    }
    // Compares the two pictures with each other first, so a switch showing both or neither fails
    // even when the caller's own expectation holds.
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
    // The mixer was put at -30 above, so 0 can only come from the switches.
    EXPECT_EQ(db("music"), 0.0f);
    EXPECT_EQ(db("effects"), 0.0f);
    // The default of -1 tells a missing key from a stored 0 or 1.
    EXPECT_EQ(PlayerPrefs::getInt("music", -1), 1) << "the first run writes the state back";
    Vibrations::peek();
    // Exactly one entry: opening the screen with vibration on must not vibrate by itself.
    EXPECT_EQ(device->vibrations, std::vector<int>{25});
}

TEST_F(SettingsScreen, MutingOneSoundGroupLeavesTheOtherAlone) {
    open();
    gs.effectsSwitch->gameObject().getComponent<Button>()->click();
    // The mixer works in decibels, where -80 is practically silent and 0 leaves the sound
    // unchanged.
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
    // Also covers the click that turned vibration off, which must not be felt either.
    EXPECT_TRUE(device->vibrations.empty());
    gs.vibrationSwitch->gameObject().getComponent<Button>()->click();
    EXPECT_EQ(PlayerPrefs::getInt("vibration", -1), 1);
    EXPECT_EQ(device->vibrations, std::vector<int>{25}) << "the player feels it turn on";
}

// The window's device rumbles a game controller; here a virtual one, whose rumble the test hears.
class ControllerRumble : public SettingsScreen {
protected:
    void SetUp() override {
        SettingsScreen::SetUp();
        // The next install replaces the recorder this pointed to, so the pointer is cleared first.
        // Tests of this fixture read `rumbles` instead.
        device = nullptr;
        Device::install(std::make_unique<SdlDevice>());
        // The device starts SDL's controller support with its first rumble; the virtual pad
        // needs it before that.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        plugIn();
    }
    // The pad is detached while SDL's joystick support still runs. The base TearDown then replaces
    // the SDL device, and the final quit pairs with the init in SetUp, since SDL counts inits for
    // each subsystem.
    void TearDown() override {
        unplug();
        SettingsScreen::TearDown();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    void plugIn() {
        SDL_VirtualJoystickDesc d;
        // Callbacks and fields not set below must be zero, because SDL reads the whole
        // description.
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "rumble probe";
        // SDL hands this address back with each rumble, so `rumbles` must outlive the pad;
        // TearDown unplugs before the fixture is destroyed.
        d.userdata = &rumbles;
        // SDL takes a plain function pointer, so the lambda captures nothing and reaches the
        // vector through `self`. Returning 0 reports success.
        d.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<std::vector<std::pair<int, int>>*>(self)->emplace_back(low, high);
            return 0;
        };
        // Gives a device index, or a negative number on failure, which unplug() then skips.
        pad = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(pad, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(pad));
    }
    // May be called again after the pad is gone: -1 marks that there is nothing to detach.
    void unplug() {
        if (pad >= 0) SDL_JoystickDetachVirtual(pad);
        pad = -1;
    }
    void clickVibration() { gs.vibrationSwitch->gameObject().getComponent<Button>()->click(); }
    // The motors stop, as SDL stops them once a rumble's time is up. (SDL only lengthens a rumble
    // asked for again while it runs, without telling the controller.)
    void stopMotors() {
        // The lookup finds only a joystick that has been opened. While vibration is off the device
        // may never have opened the pad, and then there is nothing to stop.
        if (SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(pad)))
            SDL_JoystickRumble(j, 0, 0, 0);
    }
    // The rumbles the controller was asked to start.
    size_t felt() const {
        // A stop is recorded as (0, 0) and is not counted, so a start followed by a stop counts as
        // one.
        size_t n = 0;
        for (auto [low, high] : rumbles) n += low > 0 || high > 0;
        return n;
    }
    int pad = -1;
    std::vector<std::pair<int, int>> rumbles;  // motor strengths the controller was set to
};

TEST_F(ControllerRumble, VibrationOffSilencesTheControllerAndOnReachesIt) {
    open();
    clickVibration();  // off
    for (int i = 0; i < 3; ++i) {
        Vibrations::peek();
        // Stopping after each peek makes the next one a fresh start, which would be recorded if it
        // got through.
        stopMotors();
    }
    EXPECT_EQ(felt(), 0u);
    clickVibration();  // on: felt at once
    // Must be fatal, as the lines below read the first entry of `rumbles`.
    ASSERT_EQ(felt(), 1u);
    EXPECT_GT(rumbles.front().first, 0);
    EXPECT_GT(rumbles.front().second, 0);
    stopMotors();
    Vibrations::peek();
    EXPECT_EQ(felt(), 2u);
    // Unplugged, nothing is felt and nothing breaks; a controller plugged in later rumbles.
    unplug();
    Vibrations::peek();
    EXPECT_EQ(felt(), 2u);
    // The new pad reports to the same vector, so the count goes on from 2. Reaching 3 shows that
    // the device finds a pad attached after its first vibration.
    plugIn();
    Vibrations::peek();
    EXPECT_EQ(felt(), 3u);
}

// Looking for controllers waits for the first vibration: a window's start does not pay for it.
TEST(SdlDeviceStart, ControllerSupportStartsWithTheFirstVibration) {
    // Uses no fixture, and needs controller support to be down at the start; ControllerRumble's
    // TearDown gives back its own init for that reason.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    {
        SdlDevice device;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
        device.vibrate(10);
        EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
        // SDL counts inits, so starting the support again here would leave it running after a
        // single quit and fail the check after the scope.
        device.vibrate(10);  // started once
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "the device stops what it started";
}

TEST_F(SettingsScreen, OnlyAStoredOneCountsAsVibrationOn) {
    // 2 and -1 are there to tell "equal to 1" from "not zero": both must count as off.
    for (const int stored : {0, 1, 2, -1}) {
        SCOPED_TRACE(stored);
        PlayerPrefs::setInt("vibration", stored);
        // The game-wide flag is read once, as the component is created.
        GameObject& g = engine->scene().create("Probe");
        g.addComponent<Vibrations>();
        EXPECT_EQ(Vibrations::active, stored == 1);
        open();
        EXPECT_EQ(shows(gs.vibrationSwitch->on, gs.vibrationSwitch->off), stored == 1);
        // Closes the screen so that the next round opens it anew with the next stored value.
        gs.settings->okClicked();
        // Drops whatever was recorded so far, leaving only the peek below to be counted.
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
    // 80 less the price of 50. The labels showed 80 before the shop opened, so they must be
    // refreshed on the way back.
    EXPECT_EQ(gs.settings->totalA->text, "30");
    EXPECT_EQ(gs.settings->totalB->text, "30");
}

// What each accessibility switch changes, read off the live scene.
using Probe = std::function<std::vector<float>(GameScene&, Engine&)>;

// Flattened to plain floats so that probe results can be compared as whole vectors.
std::vector<float> rgba(const Color& c) { return {c.x, c.y, c.z, c.w}; }

struct AccessCase {
    const char* key;
    // A pointer to member, because the table exists before any scene and each restart builds a new
    // one; button() applies it to the current scene.
    Ref<AccessButton> GameScene::*button;
    Probe probe;
};

// GoogleTest finds this by argument-dependent lookup and prints the key instead of the struct's
// raw bytes.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.key; }

const AccessCase kAccessCases[] = {
    {"palette", &GameScene::paletteSwitch,
     [](GameScene& gs, Engine&) {
         // A block colour of the first and last zone, and the stopper the blocks share.
         std::vector<float> v = rgba(gs.level->zones.front()->octagons.at(1)->color);
         for (float f : rgba(gs.level->zones.back()->octagons.at(0)->color)) v.push_back(f);
         // The search includes inactive children and ends at the first prefab that has a stopper.
         for (const auto& p : gs.column->blockPrefabs)
             if (Stoper* st = p->getComponentInChildren<Stoper>(true)) {
                 for (float f : rgba(st->gameObject().getComponentInChildren<MeshRenderer>(true)->sharedMaterial->color))
                     v.push_back(f);
                 break;
             }
         return v;
     }},
    {"reduceFlash", &GameScene::reduceFlashSwitch,
     [](GameScene& gs, Engine&) {
         const ParticleSystem& fw = *gs.endTube->fireWorks.at(0)->particles;
         return std::vector<float>{gs.fcamera->flashPlane->getComponent<MeshRenderer>()->sharedMaterial->color.w,
                                   static_cast<float>(fw.burstCount), fw.colorStart.w};
     }},
    {"reduceMotion", &GameScene::reduceMotionSwitch,
     [](GameScene&, Engine& engine) {
         // Makes a burst of its own, so the result depends on the particle scales in force now and
         // not on what the scene happens to be playing.
         GameObject& g = engine.scene().create("Burst");
         auto& p = g.addComponent<ParticleSystem>();
         p.burstCount = 20;
         p.speed = 3;
         // A fixed seed makes the speeds repeat from call to call; the results are compared
         // exactly.
         p.seed = 7;
         p.play();
         // A step of zero time, so the particle is read before it has aged or moved.
         p.simulate(0);
         const std::vector<float> v{static_cast<float>(p.aliveCount()), glm::length(p.particles().at(0).velocity)};
         engine.scene().destroy(&g);
         return v;
     }},
};

class AccessSwitch : public SettingsScreen, public ::testing::WithParamInterface<AccessCase> {
protected:
    void restart() {
        // The old engine goes before the new one is built. Until `gs` is assigned below it still
        // refers to the old scene and must not be used, and references taken earlier are dead.
        engine.reset();
        // A new process starts from the engine's own particle settings.
        ParticleSystem::countScale = 1;
        ParticleSystem::speedScale = 1;
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->input().setScreenSize(1080, 1920);
        installSubsystems(*engine, true);
        gs = buildGameScene(*engine);
        // The first frame lets start-up work run before anything is probed.
        engine->frame();
    }
    AccessButton& button() { return *(gs.*GetParam().button); }
    std::vector<float> probe() { return GetParam().probe(gs, *engine); }
};

TEST_P(AccessSwitch, TurnsOnAtOnceIsStoredAndHoldsAfterARestart) {
    namespace fs = std::filesystem;
    // The process id keeps test binaries running side by side apart. The cases within one process
    // share the name, hence the removal first.
    const fs::path dir = fs::temp_directory_path() / ("zk-access-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    Prefs::setInstance(Prefs::open(dir.string()));
    // The scene from SetUp was built on the earlier store, so it is rebuilt on the empty one.
    restart();
    open();
    EXPECT_FALSE(shows(button().on, button().off)) << "off on a fresh install";
    const std::vector<float> usual = probe();

    button().gameObject().getComponent<Button>()->click();
    EXPECT_EQ(PlayerPrefs::getInt(GetParam().key, -1), 1);
    EXPECT_TRUE(shows(button().on, button().off));
    const std::vector<float> changed = probe();
    EXPECT_NE(changed, usual) << "applied without a restart";

    // A second store on the same directory, so the value must come from disk and not from the
    // first one's memory.
    Prefs::setInstance(Prefs::open(dir.string()));
    restart();
    // Probed before the settings screen opens, so the switch itself cannot have applied the
    // change.
    EXPECT_EQ(probe(), changed) << "applied as the game starts";
    open();
    EXPECT_TRUE(shows(button().on, button().off));

    button().gameObject().getComponent<Button>()->click();
    EXPECT_EQ(PlayerPrefs::getInt(GetParam().key, -1), 0);
    EXPECT_EQ(probe(), usual) << "off gives back the usual look";
    // The in-memory store takes over before the directory is deleted, and later tests do not write
    // there.
    Prefs::setInstance(Prefs::inMemory());
    fs::remove_all(dir);
}

// The key becomes the end of the test's name, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Switches, AccessSwitch, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return std::string(info.param.key); });

TEST_F(SettingsScreen, ReducedMotionKeepsTheSlowMotionAndTheCamera) {
    // A copy, not a reference, so a change made to the curve by the switch would show below.
    const auto keys = gs.level->timeScaler->scaleCurve.keys;
    const float k = gs.fcamera->K;
    open();
    gs.reduceMotionSwitch->gameObject().getComponent<Button>()->click();
    ASSERT_EQ(PlayerPrefs::getInt("reduceMotion", -1), 1);
    // Makes sure the switch took effect; otherwise the unchanged camera and curve would prove
    // nothing.
    ASSERT_LT(ParticleSystem::speedScale, 1.0f);
    EXPECT_EQ(gs.fcamera->K, k);
    const auto& now = gs.level->timeScaler->scaleCurve.keys;
    ASSERT_EQ(now.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(now[i].time, keys[i].time);
        EXPECT_EQ(now[i].value, keys[i].value);
    }
    // The praise still slows the level as much, for as long.
    gs.level->timeScaler->show(1.0f);
    frames(1);
    // One frame has passed since the start of the curve, so the value may already have moved
    // slightly from the first key; the tolerance allows for that.
    EXPECT_NEAR(gs.zellik->gameSpeed->slowMotion(), keys.front().value, 0.05f);
}

}  // namespace
}  // namespace zk::test
