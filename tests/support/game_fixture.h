#pragma once
// The real game scene, headless, on an in-memory progress store.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/subsystems.h"
#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "core/perfect.h"
#include "core/time_scaler.h"
#include "core/tuning.h"
#include "core/vibrations.h"
#include "core/zellik.h"
#include "core/zone.h"
#include "gadgets/end_tube.h"
#include "platform/loop/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/prefs.h"
#include "platform/services/random.h"
#include "content/game_scene.h"
#include "ui/end_level_gui.h"
#include "ui/level_gui.h"
#include "ui/menu.h"
#include "ui/menu_buttons.h"
#include "ui/settings.h"
#include "ui/shelfs_3d.h"
#include "ui/purchase_stamp.h"
#include "ui/shelfs_gui.h"

namespace zk::test {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Prefs::setInstance(Prefs::inMemory());
        Vibrations::active = true;
        Random::global().initState(12345);
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        engine->input().setScreenSize(1080, 1920);
        installSubsystems(*engine, true);
        storeBeforeStart();
        installAds();
        gs = buildGameScene(*engine);
        engine->frame();
    }
    void TearDown() override {
        engine.reset();
        Prefs::setInstance(nullptr);
    }

    // What the progress store holds when the game starts (nothing by default: a fresh install).
    virtual void storeBeforeStart() {}
    // An ad network for the scene, installed before it is built (none by default: no ads).
    virtual void installAds() {}

    void frames(int n) { engine->runFrames(n); }
    // Runs frames until `done` holds or `maxFrames` have run; true when it held.
    bool runUntil(const std::function<bool()>& done, int maxFrames = 60 * 120) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            engine->frame();
        }
        return done();
    }
    // Starts level n as the level selector would, past the tutorial, and waits for the build.
    void startLevel(int n) {
        const Ref<Block> before = gs.column->blocks.empty() ? Ref<Block>() : gs.column->blocks.front();
        gs.zellik->playClicked(n);
        if (n == 1) gs.level->gotItPlay(1);
        ASSERT_TRUE(runUntil([&] {
            return !gs.column->blocks.empty() && gs.column->blocks.front() != before &&
                   gs.levelGUI->gameObject().activeSelf();
        }, 10));
    }
    void waitForRelease() {
        ASSERT_TRUE(runUntil([&] { return !gs.ball->body->isKinematic(); }, 300));
    }
    // The day's gift already given: the end screen's main button leads straight on.
    void noGiftDue() { gs.shelfsGUI->gui3DShelfs->lines.front()->stans.front()->buy(); }
    float referenceHeading() const { return headingDegrees(gs.nut->reference->rotation()); }
    Input& input() { return engine->input(); }

    std::unique_ptr<Engine> engine;
    GameScene gs;
};

}  // namespace zk::test
