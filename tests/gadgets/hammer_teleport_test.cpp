// Hammers and teleport pads with their turbines, on clones of the real templates high above the
// column, driven by real physics where the geometry matters and through their callbacks where
// the timing does.
#include <cmath>

#include "gadgets/hammer.h"
#include "gadgets/teleport.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

class HammerTeleportTest : public GameFixture {
protected:
    static constexpr float kUp = 300;  // clear of the real column's gadgets

    void SetUp() override {
        GameFixture::SetUp();
        startLevel(2);
        // Hold the release: these tests move the ball themselves.
        gs.column->stopAllSequences();
        ball().body->setKinematic(false);
        park();
        ballCollider = ball().gameObject().getComponent<Collider>();
        // A fresh hammer's first swing waits until the game's clock has passed its cooldown.
        ASSERT_TRUE(runUntil([] { return Time::time() > 2; }, 600));
    }
    Ball& ball() { return *gs.ball; }

    // A clone of the first template holding a T, under the nut, kUp above the column's foot.
    template <class T>
    T& cloneWith(float y = kUp) {
        for (const auto& p : gs.column->blockPrefabs)
            if (p->getComponentInChildren<T>(true)) {
                GameObject& g = instantiate(*p, &gs.nut->gameObject());
                g.setPosition(Vec3(0, y, 0));
                frames(2);
                return *g.getComponentInChildren<T>(true);
            }
        ADD_FAILURE() << "no template holds the gadget";
        std::abort();
    }
    void placeBall(Vec3 p, Vec3 v) {
        ball().gameObject().setPosition(p);
        ball().body->setVelocity(v);
    }
    Vec3 onRail(float y) const { return Vec3(0, y, tuning::kRail); }
    // Out of every gadget's way, floating.
    void park() {
        ball().body->useGravity = false;
        placeBall(onRail(kUp - 10), Vec3(0));
    }
    // The highest upward speed the ball reaches within n frames.
    float topSpeedWithin(int n) {
        float best = ball().body->velocity().y;
        for (int i = 0; i < n; ++i) {
            frames(1);
            best = std::max(best, ball().body->velocity().y);
        }
        return best;
    }

    Collider* ballCollider = nullptr;
};

// ---- Hammer ------------------------------------------------------------------------------------

TEST_F(HammerTeleportTest, HammerBatsABallRisingIntoItsReachUnlessCoolingDown) {
    struct Case {
        const char* what;
        float swungBefore;  // scaled seconds between an earlier swing and the throw; < 0: none
        float rise;         // how far above the hinge the throw would carry the ball
        bool batted;
    };
    // A ball topping out in reach stays there longer than a cooldown; one thrown higher passes.
    const Case cases[] = {
        {"a resting hammer", -1, 0.15f, true},
        {"still cooling down from a swing", 0.45f, 1.0f, false},
        {"cooled down again", 1.6f, 0.15f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hammer& h = cloneWith<Hammer>();
        park();
        if (c.swungBefore >= 0) {
            h.Hit();
            const float at = Time::time();
            ASSERT_TRUE(runUntil([&] { return Time::time() - at >= c.swungBefore; }, 300));
        }
        // Thrown from below to top out just above the hinge, as the entry sign throws it.
        ball().body->useGravity = true;
        const float hy = h.gameObject().position().y;
        const float v = std::sqrt(2 * 9.81f * (0.6f + c.rise));
        placeBall(onRail(hy - 0.6f), Vec3(0, v, 0));
        const float top = topSpeedWithin(40);
        if (c.batted)
            EXPECT_GT(top, h.speed - 0.5f);
        else
            EXPECT_LE(top, v + 0.01f);
        zk::destroy(h.gameObject().parent()->parent()->parent());
        frames(2);
    }
}

TEST_F(HammerTeleportTest, HammerBatsOnlyEarlyInItsSwingAndOnce) {
    struct Case {
        const char* what;
        int framesAfterHit;
        Vec3 velocity;
        Vec3 expected;
        bool hits;  // sound, spin and the head switched off
    };
    Hammer& h = cloneWith<Hammer>();
    const float s = h.speed;
    const Case cases[] = {
        {"falling, early in the swing", 2, Vec3(0, -3, 0), Vec3(0, s, 0), true},
        {"rising slowly, early", 2, Vec3(0, 1, 0), Vec3(0, s, 0), true},
        {"rising faster than the bat keeps its speed", 2, Vec3(0, s + 4, 0), Vec3(0, s + 4, 0), true},
        {"late in the swing: only a solid head", 20, Vec3(0, -3, 0), Vec3(0, -3, 0), false},
    };
    ASSERT_LT(2 / 60.0f, h.timeAction);
    ASSERT_GT(20 / 60.0f, h.timeAction);
    Collision hit;
    hit.gameObject = &ball().gameObject();
    ball().body->useGravity = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Out of reach, and past any cooldown.
        placeBall(onRail(kUp - 10), Vec3(0));
        const float at = Time::time();
        ASSERT_TRUE(runUntil([&] { return Time::time() - at > h.coldDown; }, 300));
        h.Hit();
        ASSERT_TRUE(h._collider->enabled());
        ASSERT_TRUE(h.hinge->useMotor);
        frames(c.framesAfterHit);
        ball().zeroeW();
        h.sound->stop();
        placeBall(onRail(kUp - 10), c.velocity);
        h.onCollisionEnter(hit);
        EXPECT_NEAR(glm::length(ball().body->velocity() - c.expected), 0, 1e-3);
        EXPECT_EQ(h.sound->isPlaying(), c.hits);
        EXPECT_EQ(ball().w != Vec3(0), c.hits);
        if (c.hits) {
            EXPECT_FALSE(h._collider->enabled()) << "a swing bats once";
        } else {
            // The swing ends on its own.
            frames(30);
            EXPECT_FALSE(h._collider->enabled());
            EXPECT_FALSE(h.hinge->useMotor);
        }
        if (c.hits) {
            EXPECT_GE(h.sound->pitch, 0.8f);
            EXPECT_LE(h.sound->pitch, 1.2f);
        }
    }
}

TEST_F(HammerTeleportTest, HammerInReachSwingsOncePerCooldown) {
    Hammer& h = cloneWith<Hammer>();
    ball().body->useGravity = false;
    std::vector<float> starts;
    const float at = Time::time();
    while (Time::time() - at < 3 * h.coldDown) {
        placeBall(onRail(h.gameObject().position().y), Vec3(0));
        frames(1);
        if (starts.empty() || h.lastHit() != starts.back()) starts.push_back(h.lastHit());
    }
    ASSERT_GE(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], h.coldDown - 1e-4f);
        EXPECT_LE(starts[i] - starts[i - 1], h.coldDown + 0.05f);
    }
}

TEST_F(HammerTeleportTest, HammerIsBackAtRestWhenItsBlockComesBack) {
    for (int phase : {2, 8, 20}) {
        SCOPED_TRACE(phase);
        Hammer& h = cloneWith<Hammer>();
        GameObject& block = *h.gameObject().parent()->parent()->parent();
        ball().body->useGravity = false;
        placeBall(onRail(kUp - 10), Vec3(0));
        h.Hit();
        frames(phase);
        ASSERT_GT(std::abs(h.hinge->angle()), 5.0f) << "the arm is swinging";
        block.setActive(false);
        frames(1);
        block.setActive(true);
        frames(1);
        EXPECT_FALSE(h._collider->enabled());
        EXPECT_FALSE(h.hinge->useMotor);
        // Hanging straight down from its hinge (its rest pose), and staying there.
        auto offRest = [&] {
            const Quat q = h.gameObject().localRotation() * glm::inverse(eulerDegrees(Vec3(90, 0, 0)));
            return glm::degrees(2 * std::acos(std::min(1.0f, std::abs(q.w))));
        };
        EXPECT_LT(offRest(), 3.0f) << "at once";
        frames(30);
        EXPECT_LT(offRest(), 3.0f);
        EXPECT_NEAR(glm::length(h.gameObject().getComponent<Rigidbody>()->angularVelocity()), 0, 0.2f);
        zk::destroy(&block);
        frames(2);
    }
}

// ---- Teleport and turbine ----------------------------------------------------------------------

class TeleportTest : public HammerTeleportTest {
protected:
    Teleport& launch(Teleport& pad) {
        ball().body->useGravity = true;
        placeBall(onRail(pad.gameObject().position().y), Vec3(0, 2, 0));
        pad.onTriggerEnter(*ballCollider);
        return pad;
    }
    TurbineExplosion* blast() { return engine->scene().findObjectOfType<TurbineExplosion>(); }
    std::string sentence() { return gs.levelGUI->perfecterText->sentenceA->text; }
    int arrows() { return std::stoi(gs.levelGUI->arrowsGUI->totalA->text); }
    // Lets the arrows of any praise land.
    void settle() { frames(60 * 5); }
};

TEST_F(TeleportTest, AFlightEndsOnAHitOnACatchOrWhenItsTimeIsUp) {
    enum class End { Hit, Kinematic, Time };
    struct Case {
        const char* what;
        End end;
        bool explodes;
        bool praised;
    };
    const Case cases[] = {
        {"the turbine hits something", End::Hit, true, false},
        {"the ball is caught", End::Kinematic, false, false},
        {"the flight lasts its time", End::Time, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Teleport& pad = cloneWith<Teleport>();
        gs.levelGUI->perfecterText->sentenceA->setText("-");
        gs.levelGUI->arrowsGUI->totalA->setText("0");
        const float cameraK = gs.fcamera->K;
        launch(pad);
        Turbine* t = pad.flying();
        ASSERT_TRUE(t);
        EXPECT_FALSE(pad._collider->enabled());
        EXPECT_FALSE(pad.model->activeSelf());
        EXPECT_EQ(ball().gameObject().layer(), ball().invisibleLayerNumber());
        frames(10);
        EXPECT_EQ(gs.fcamera->K, t->sCameraK);
        // Set falling at one unit a second, then lifted: gravity alone would have it at -2.6.
        EXPECT_GT(ball().body->velocity().y, -1) << "lifted";
        switch (c.end) {
            case End::Hit: t->onCollisionEnter(Collision{}); break;
            case End::Kinematic:
                // Held elsewhere, as the end tube holds it.
                ball().body->setKinematic(true);
                ball().gameObject().setPosition(onRail(kUp - 10));
                // At the next physics step.
                ASSERT_TRUE(runUntil([&] { return !pad.flying(); }, 10));
                break;
            case End::Time: ASSERT_TRUE(runUntil([&] { return !pad.flying(); }, 60 * 10)); break;
        }
        EXPECT_FALSE(pad.flying());
        EXPECT_FALSE(t->gameObject().activeInScene());
        EXPECT_TRUE(pad._collider->enabled());
        EXPECT_TRUE(pad.model->activeSelf());
        EXPECT_EQ(gs.fcamera->K, cameraK);
        EXPECT_EQ(blast() != nullptr, c.explodes);
        // Away from the pad, which is ready again.
        ball().body->setKinematic(false);
        park();
        settle();
        EXPECT_EQ(sentence(), c.praised ? "TO THE MOON" : "-");
        EXPECT_EQ(arrows(), c.praised ? 25 : 0);
        EXPECT_EQ(pad.consumed, c.praised);
        EXPECT_FALSE(blast()) << "the blast goes after its time";
        zk::destroy(pad.gameObject().parent()->parent());
        frames(2);
    }
}

TEST_F(TeleportTest, ToTheMoonIsPaidOncePerPad) {
    Teleport& first = cloneWith<Teleport>();
    Teleport& second = cloneWith<Teleport>(kUp + 50);
    gs.levelGUI->arrowsGUI->totalA->setText("0");
    struct Flight {
        Teleport* pad;
        int arrowsAfter;
    };
    const Flight flights[] = {{&first, 25}, {&first, 25}, {&second, 50}, {&first, 50}};
    for (const Flight& f : flights) {
        const int before = arrows();
        gs.levelGUI->perfecterText->sentenceA->setText("-");
        launch(*f.pad);
        ASSERT_TRUE(f.pad->flying());
        ASSERT_TRUE(runUntil([&] { return !f.pad->flying(); }, 60 * 10));
        const bool paid = sentence() != "-";
        park();
        settle();
        EXPECT_EQ(arrows(), f.arrowsAfter);
        EXPECT_EQ(paid, f.arrowsAfter > before);
        if (paid) {
            EXPECT_EQ(sentence(), "TO THE MOON");
        }
    }
}

TEST_F(TeleportTest, ARealFlightUpTheShaftLastsItsTime) {
    // The pad catches a ball the entry sign throws at it; the turbine meets neither the ball it
    // carries nor anything on the way, so the flight is praised.
    Teleport& pad = cloneWith<Teleport>();
    gs.levelGUI->arrowsGUI->totalA->setText("0");
    ball().body->useGravity = true;
    const float y = pad.gameObject().position().y;
    placeBall(onRail(y - 0.8f), Vec3(0, std::sqrt(2 * 9.81f * 1.0f), 0));
    ASSERT_TRUE(runUntil([&] { return pad.flying() != nullptr; }, 60));
    Turbine* t = pad.flying();
    ASSERT_TRUE(runUntil([&] { return !pad.flying(); }, 60 * 10));
    EXPECT_FALSE(blast());
    EXPECT_GT(Time::time() - t->launchedAt(), t->delayB - 0.05f);
    EXPECT_TRUE(pad.consumed);
    EXPECT_GT(ball().gameObject().position().y, y + 2) << "carried up";
}

}  // namespace
}  // namespace zk::test
