// The fan's updraft and its pooled rings of air, on the real scene's fan block.
#include <cmath>

#include "autoplay/autoplay_run.h"
#include "gadgets/fan.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

class FanTest : public GameFixture {
protected:
    // A fan block far above the column, turned so that its fan stands in front of the ball.
    Fan& placeFan() {
        GameObject* tpl = nullptr;
        for (auto& t : gs.column->blockPrefabs)
            if (t->getComponentInChildren<Fan>(true) && t->getComponentsInChildren<Fan>(true).size() == 1) {
                tpl = t.get();
                break;
            }
        EXPECT_NE(tpl, nullptr);
        GameObject& clone = engine->scene().instantiate(*tpl);
        clone.setPosition(Vec3(0, 500, 0));
        Fan& fan = *clone.getComponentInChildren<Fan>();
        const float heading = headingDegrees(fan.gameObject().parent()->rotation());
        clone.setRotation(angleAxisDegrees(-heading, kUp));
        gs.ball->body->setKinematic(false);
        frames(1);
        return fan;
    }
    // The ball's vertical velocity 0.1 s (five physics steps) after being put h above the fan
    // moving up at vy.
    float after(Fan& fan, float h, float vy) {
        gs.ball->gameObject().setPosition(fan.gameObject().position() + Vec3(0, h, 0));
        gs.ball->body->setVelocity(Vec3(0, vy, 0));
        frames(6);
        return gs.ball->body->velocity().y;
    }
};

TEST_F(FanTest, PushesABallSlowerThanItsTargetAndLeavesAFasterOneToGravity) {
    Fan& fan = placeFan();
    ASSERT_NEAR(fan.gameObject().position().z, tuning::kRail, 1e-4);
    struct Case {
        const char* what;
        float h, vy;
        bool pushed;
    };
    const Case cases[] = {
        {"rising slower than the target", 0.5f, 1.0f, true},
        {"rising faster than the target", 0.5f, fan.speed + 2.5f, false},
        {"falling within minUP of the fan", fan.minUP - 0.5f, -2.0f, true},
        {"falling further than minUP away", fan.minUP + 0.5f, -2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fan.gameObject().setActive(false);
        frames(1);
        const float free = after(fan, c.h, c.vy);
        fan.gameObject().setActive(true);
        frames(1);
        const float with = after(fan, c.h, c.vy);
        if (c.pushed) {
            EXPECT_GT(with, free + 0.5f);
            // Pushed towards the target speed, never past it.
            EXPECT_LT(with, fan.speed);
        } else {
            EXPECT_NEAR(with, free, 1e-3);
        }
    }
}

TEST_F(FanTest, ABallEnteringAboveItGetsAColumnOfRingsUpToIt) {
    Fan& fan = placeFan();
    const Vec3 at = fan.gameObject().position();
    gs.ball->gameObject().setPosition(at + Vec3(0, 1.1f, 0));
    fan.onTriggerEnter(*gs.ball->gameObject().getComponent<Collider>());
    ASSERT_EQ(fan.rings.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(fan.rings[i]->gameObject().position().y - at.y, 0.2f * static_cast<float>(i), 1e-4);
        EXPECT_TRUE(fan.rings[i]->gameObject().activeSelf());
    }
    // Below the fan: a spin and the sound, no rings.
    const size_t idle = fan.pool.size();
    gs.ball->gameObject().setPosition(at - Vec3(0, 0.1f, 0));
    fan.onTriggerEnter(*gs.ball->gameObject().getComponent<Collider>());
    EXPECT_EQ(fan.pool.size(), idle);
}

// Watches every fan of the column: its rings are the ones it made when it was created, each
// either idle in its pool or in flight, never both.
class RingWatch : public ComponentT<RingWatch> {
public:
    const Column* column = nullptr;
    int framesWithRings = 0;
    int faults = 0;
    void update() override {
        for (const auto& b : column->blocks) {
            if (!b) continue;
            for (Fan* f : b->gameObject().getComponentsInChildren<Fan>(true)) {
                const auto made = f->gameObject().getComponentsInChildren<Ring>(true);
                faults += static_cast<int>(made.size()) != f->poolSize;
                faults += static_cast<int>(f->pool.size() + f->rings.size()) != f->poolSize;
                for (const auto& r : f->pool) faults += r->gameObject().activeSelf();
                for (const auto& r : f->rings) faults += !r->gameObject().activeSelf();
                framesWithRings += !f->rings.empty();
            }
        }
    }
};

TEST_F(FanTest, TheRingPoolNeverGrowsDuringALevel) {
    addAutoplayer(*engine, gs);
    auto& watch = engine->scene().create("RingWatch").addComponent<RingWatch>();
    watch.column = gs.column.get();
    int fans = 0;
    const bool ok = autoplayLevels(*engine, gs, 16, 17, [&](const LevelRun& r) {
        EXPECT_TRUE(r.completed) << "level " << r.level;
        for (const auto& b : gs.column->blocks) fans += b && b->gameObject().getComponentInChildren<Fan>(true);
    });
    EXPECT_TRUE(ok);
    EXPECT_GT(fans, 0);
    EXPECT_GT(watch.framesWithRings, 0) << "the air never showed";
    EXPECT_EQ(watch.faults, 0);
}

}  // namespace
}  // namespace zk::test
