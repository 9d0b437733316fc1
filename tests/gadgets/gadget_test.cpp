// Signs, stoppers, walls, popers, blops, the end tube and reward arrows, driven through their
// callbacks on the real scene.
#include <cmath>

#include "core/game_layers.h"
#include "gadgets/arrow_reward.h"
#include "gadgets/blop.h"
#include "gadgets/poper.h"
#include "gadgets/sign.h"
#include "platform/services/log.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

// Builds gadgets by hand and calls their trigger, collision and update callbacks directly, so each
// test decides when the ball meets one. The ball is the scene's own, freed from the release and
// from gravity.
class GadgetTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        startLevel(2);
        // Hold the release: these tests move the ball themselves, far above the column.
        gs.column->stopAllSequences();
        // Read after the level has started, since the blocks are those of the running level.
        // Hand-made signs name this one as theirs.
        block = gs.column->blocks.front().get();
        ball().body->setKinematic(false);
        // Without gravity the ball keeps the velocity a test or a gadget gave it, even over the
        // frames that run in between.
        ball().body->useGravity = false;
        ballCollider = ball().gameObject().getComponent<Collider>();
    }
    Ball& ball() { return *gs.ball; }
    // Within this fixture and its tests kUp means this height, not the axis of the same name that
    // other tests turn things about.
    static constexpr float kUp = 300;  // clear of the real column's gadgets
    void placeBall(float y, Vec3 v) {
        // `y` counts from kUp, so a world height has to have kUp taken off before it is passed in.
        ball().gameObject().setPosition(Vec3(0, kUp + y, tuning::kRail));
        ball().body->setVelocity(v);
    }
    // A sign at height y on a fresh object inside the first block.
    Sign& makeSign(float y, bool down = false) {
        GameObject& g = engine->scene().create("TestSign");
        g.setPosition(Vec3(0, kUp + y, tuning::kRail));
        // Half a turn about the forward axis points the sign's own up direction downwards, and the
        // sign pushes along that direction.
        g.setRotation(down ? angleAxisDegrees(180, kForward) : identityQuat());
        auto& s = g.addComponent<Sign>();
        s.block.reset(block);
        auto& col = g.addComponent<BoxCollider>();
        col.isTrigger = true;
        col.center = Vec3(0, 0, 50);  // never met by the physics: these tests call the callbacks
        s.bcollider.reset(&col);
        // The arrow is a child of the sign's object, so it moves with the sign and goes when the
        // sign is destroyed.
        s.arrow.reset(&engine->scene().create("Arrow", &g));
        s.sound.reset(&g.addComponent<AudioSource>());
        s.sound->clip = Synth::tone(440, 0.3f);
        s.particles.reset(&g.addComponent<ParticleSystem>());
        return s;
    }
    Block* block = nullptr;
    Collider* ballCollider = nullptr;
};

TEST_F(GadgetTest, SignBoostRules) {
    const float g = 9.81f;
    struct Case {
        const char* what;
        float below;      // how far below the sign the ball is (negative: above)
        Vec3 velocity;
        bool invisible;
        bool fires;       // sound plays and (unless invisible) the sign is spent
        Vec3 expected;    // velocity after the entry
    };
    // The speed that carries a ball up by h is sqrt(2gh). From half a unit below, with a reach of
    // 2 above the sign, h = 0.5 + 2 = 2.5 and the speed is about 7.0.
    const float v25 = std::sqrt(2 * g * 2.5f);
    // The cases follow h = below + 2. At -2.5 h is negative and the sign does nothing; at -2 h is
    // zero, so the ball stops, sideways motion included. A ball already rising at 12 is above the
    // 7.0 for h = 2.5 and is not slowed down.
    const Case cases[] = {
        {"half a unit below: h = 2.5", 0.5f, Vec3(0, -3, 0), false, true, Vec3(0, v25, 0)},
        {"higher than its reach: ignored", -2.5f, Vec3(0, -3, 0), false, false, Vec3(0, -3, 0)},
        {"exactly at its reach, falling: stopped", -2.0f, Vec3(0, -3, 0), false, true, Vec3(0)},
        {"exactly at its reach, moving across: stopped", -2.0f, Vec3(2, 0, 0), false, true, Vec3(0)},
        {"faster along the sign keeps its speed", 0.5f, Vec3(0, 12, 0), false, true, Vec3(0, 12, 0)},
        {"invisible ball is boosted, sign stays armed", 0.5f, Vec3(0, -3, 0), true, true, Vec3(0, v25, 0)},
    };
    for (const Case& c : cases) {
        Sign& s = makeSign(5);
        auto& cons = s.gameObject().addComponent<Consumible>();
        s.consumible.reset(&cons);
        frames(1);
        placeBall(5 - c.below, c.velocity);
        ball().gameObject().setLayer(c.invisible ? GameLayers::Invisible : GameLayers::Ball);
        // The level's count runs on from case to case, so only the difference across this entry
        // says anything.
        const int spentBefore = gs.level->spent;
        s.onTriggerEnter(*ballCollider);
        EXPECT_NEAR(glm::length(ball().body->velocity() - c.expected), 0, 1e-3) << c.what;
        EXPECT_EQ(s.sound->isPlaying(), c.fires) << c.what;
        EXPECT_EQ(cons.consumed, c.fires) << c.what;
        // An invisible ball gets the push, the sound and the consumption, yet the sign remains
        // armed for the next entry.
        const bool spent = c.fires && !c.invisible;
        EXPECT_EQ(s.armed(), !spent) << c.what;
        EXPECT_EQ(s.arrow->activeSelf(), !spent) << c.what;
        // The level counts the sign going from armed to spent, once.
        EXPECT_EQ(gs.level->spent - spentBefore, spent ? 1 : 0) << c.what;
        // The same entry once more, velocity included. A sign already spent must not be counted a
        // second time, and an invisible ball still adds nothing.
        placeBall(5 - c.below, c.velocity);
        s.onTriggerEnter(*ballCollider);
        EXPECT_EQ(gs.level->spent - spentBefore, spent ? 1 : 0) << c.what << ", met again";
        if (c.fires) {
            EXPECT_GE(s.sound->pitch, s.minPitch);
            EXPECT_LE(s.sound->pitch, s.maxPitch);
        }
        // The next case puts its sign at the same height, so this one has to be gone first; the
        // frame lets the removal take effect.
        zk::destroy(&s.gameObject());
        frames(1);
    }
}

TEST_F(GadgetTest, SignRearmsOnlyStrictlyBelowMinDown) {
    Sign& s = makeSign(8);
    frames(1);
    placeBall(7.5f, Vec3(0, 1, 0));
    ball().gameObject().setLayer(GameLayers::Ball);
    s.onTriggerEnter(*ballCollider);
    ASSERT_FALSE(s.armed());
    // Exactly minDown below the sign is still too near. The next step, 0.01 further down, is what
    // re-arms it. Calling update by hand keeps the ball precisely at these heights.
    placeBall(8 - s.minDown, Vec3(0));
    s.update();
    EXPECT_FALSE(s.armed());
    placeBall(8 - s.minDown - 0.01f, Vec3(0));
    s.update();
    EXPECT_TRUE(s.armed());
    EXPECT_TRUE(s.arrow->activeSelf());
    // Half armed (the arrow hidden, the trigger still on) is put right as well.
    s.arrow->setActive(false);
    s.update();
    EXPECT_TRUE(s.arrow->activeSelf());
}

TEST_F(GadgetTest, DownSignRearmsThePopersUpSignsOnly) {
    // The poper sits on the block that the signs refer to, which links the down sign to the up
    // signs in its list.
    auto& poper = block->gameObject().addComponent<Poper>();
    Sign& up1 = makeSign(3);
    Sign& up2 = makeSign(4);
    poper.upSigns = {Ref<Sign>(&up1), Ref<Sign>(&up2)};
    frames(1);
    // Switching off the trigger alone is enough to make a sign count as not armed.
    up1.bcollider->setEnabled(false);
    up2.bcollider->setEnabled(false);
    Sign& down = makeSign(6, true);
    frames(1);
    placeBall(5.5f, Vec3(0, 2, 0));
    down.onTriggerEnter(*ballCollider);
    EXPECT_TRUE(up1.armed());
    EXPECT_TRUE(up2.armed());
    // The ball came in rising at 2, so a negative speed shows that the sign reversed it.
    EXPECT_LT(ball().body->velocity().y, 0);  // pushed down along the sign
    // With repoper off nothing is re-armed.
    up1.bcollider->setEnabled(false);
    down.repoper = false;
    // The first entry spent the down sign. Restoring it lets it fire again, so that repoper is the
    // only thing that differs from the first time.
    down.restore();
    down.onTriggerEnter(*ballCollider);
    EXPECT_FALSE(up1.armed());
}

TEST_F(GadgetTest, StoperStopsTheBallDeadEveryTime) {
    GameObject& g = engine->scene().create("Stoper", &block->gameObject());
    auto& st = g.addComponent<Stoper>();
    st.sound.reset(&g.addComponent<AudioSource>());
    st.sound->clip = Synth::tone(200, 0.2f);
    st.particles.reset(&g.addComponent<ParticleSystem>());
    // One fast rise and one fall on the same stopper: the second stop shows that it is not used up
    // by the first, unlike a sign.
    for (Vec3 v : {Vec3(0, 15, 0), Vec3(0, -4, 0)}) {
        placeBall(3, v);
        st.onTriggerEnter(*ballCollider);
        EXPECT_EQ(ball().body->velocity(), Vec3(0));
        EXPECT_TRUE(st.sound->isPlaying());
        EXPECT_GE(st.sound->pitch, st.minpitch);
        EXPECT_LE(st.sound->pitch, st.maxpitch);
    }
}

TEST_F(GadgetTest, WallDownMultipliesTheVelocityAndLogs) {
    GameObject& g = engine->scene().create("Wall", &block->gameObject());
    auto& wall = g.addComponent<WallDown>();
    placeBall(3, Vec3(0, -2, 0.5f));
    // Filled in by hand with the ball's object and body, standing in for a contact reported by the
    // physics.
    Collision c;
    c.gameObject = &ball().gameObject();
    c.rigidbody = ball().body.get();
    LogCapture log;
    log.echo = false;
    wall.onCollisionEnter(c);
    // Each component is doubled: (0, -2, 0.5) becomes (0, -4, 1).
    EXPECT_NEAR(glm::length(ball().body->velocity() - Vec3(0, -4, 1)), 0, 1e-5);
    EXPECT_TRUE(log.contains("PASOOOOOOOOOOOOOOOOO"));
    // Anything else is ignored.
    Collision other;
    other.gameObject = &g;
    // Here the colliding object is the wall itself and no body is given. A second doubling would
    // have left the ball at (0, -8, 2).
    wall.onCollisionEnter(other);
    EXPECT_NEAR(glm::length(ball().body->velocity() - Vec3(0, -4, 1)), 0, 1e-5);
}

TEST_F(GadgetTest, BlopThrowsWithItsSpeedRuleAndPaysOneArrowOnce) {
    GameObject& g = engine->scene().create("Blop", &block->gameObject());
    g.setPosition(Vec3(0, kUp + 6, tuning::kRail));
    auto& blop = g.addComponent<Blop>();
    blop.initialSpeed = 8;
    blop.factor = 0.9f;
    blop.H = 0.5f;
    blop.sound.reset(&g.addComponent<AudioSource>());
    blop.sound->clip = Synth::tone(300, 0.3f);
    auto& col = g.addComponent<BoxCollider>();
    col.isTrigger = true;
    blop.boxCollider.reset(&col);
    auto& anim = g.addComponent<Animator>();
    anim.addBoolClips("fadeout", AnimationClip{"fade", {}}, AnimationClip{"back", {}});
    blop.animator.reset(&anim);
    auto& cons = g.addComponent<Consumible>();
    blop.consumible.reset(&cons);
    blop.reward.reset(&engine->scene().create("Reward", &g));
    struct Case { float vy; float speed; float pitch; };
    // Both speeds fit sqrt((factor * max(initialSpeed, vy))^2 + 2gH). Falling at 3 the floor of 8
    // counts: 0.9 * 8 = 7.2 and sqrt(51.84 + 9.81) = 7.85. Rising at 12: 0.9 * 12 = 10.8 and
    // sqrt(116.64 + 9.81) = 11.24. The pitch grows in step, from 0.35 at 8 to 0.35 * 12 / 8 =
    // 0.525.
    for (const Case c : {Case{-3, 7.85f, 0.35f}, Case{12, 11.24f, 0.525f}}) {
        // A throw turns the pad's trigger off and moves the ball to the Invisible layer, so both
        // are put back for the second one. The consumible is left as it is, which is why the
        // second throw pays nothing.
        col.setEnabled(true);
        ball().gameObject().setLayer(GameLayers::Ball);
        placeBall(6, Vec3(0, c.vy, 0));
        blop.onTriggerEnter(*ballCollider);
        EXPECT_NEAR(ball().body->velocity().y, c.speed, 0.01f);
        EXPECT_NEAR(blop.sound->pitch, c.pitch, 1e-4);
        EXPECT_FALSE(col.enabled());
        EXPECT_EQ(ball().gameObject().layer(), GameLayers::Invisible);
    }
    EXPECT_TRUE(cons.consumed);
    EXPECT_FALSE(blop.reward->activeSelf());
    // Exactly one arrow launched for the two throws.
    frames(2);
    // Arrows made minus arrows waiting in the pool gives the number in flight.
    EXPECT_EQ(gs.arrowRewarder->created() - static_cast<int>(gs.arrowRewarder->pool.size()), 1);
    int flying = 0;
    for (auto* a : engine->scene().findObjectOfType<FollowCamera>()->rewardPosition->getComponentsInChildren<ArrowReward>(false))
        flying += a->gameObject().activeSelf();
    EXPECT_EQ(flying, 1);
    // The pad comes back once the ball is more than minDown below it.
    placeBall(6 - blop.minDown - 0.1f, Vec3(0));
    // The pad checks the ball's height in its physics step, called here by hand so that the ball
    // stays where it was put.
    blop.fixedUpdate();
    EXPECT_TRUE(col.enabled());
}

TEST_F(GadgetTest, EndTubeCatchesOnce) {
    EndTube& tube = *gs.endTube;
    // placeBall adds kUp again, so the ball ends up at the tube's own height.
    placeBall(tube.gameObject().position().y - kUp, Vec3(0, 5, 0));
    // Set to something other than zero, or the check after the catch would prove nothing.
    ball().w = Vec3(1, 2, 3);
    tube.onTriggerEnter(*ballCollider);
    EXPECT_TRUE(ball().body->isKinematic());
    EXPECT_EQ(ball().w, Vec3(0));
    EXPECT_NEAR(glm::length(ball().gameObject().position() - tube.ballPosition->position()), 0, 1e-4);
    EXPECT_TRUE(tube.sound_A->isPlaying());
    EXPECT_EQ(gs.levelGUI->perfecterText->sentenceA->text, "COMPLETED");
    const int last = PlayerPrefs::getInt("last");
    // A second entry does nothing: no second completion, no second reward.
    const size_t sequences = engine->sequences().count();
    tube.onTriggerEnter(*ballCollider);
    EXPECT_EQ(engine->sequences().count(), sequences);
    EXPECT_EQ(PlayerPrefs::getInt("last"), last);
}

TEST_F(GadgetTest, FireworksGoOffAtTheirTimes) {
    EndTube& tube = *gs.endTube;
    placeBall(tube.gameObject().position().y - kUp, Vec3(0, 5, 0));
    tube.onTriggerEnter(*ballCollider);
    Time::setTimeScale(1);
    // The level's scaler would go on setting the time scale, and the times below are measured on
    // the scaled clock, so it is switched off.
    gs.level->timeScaler->setEnabled(false);
    const double t0 = Time::timeExact();
    // -1 stands for not seen yet. Each entry keeps the first moment its firework was found
    // playing, and one that never starts keeps -1 and fails its check.
    double at[3] = {-1, -1, -1};
    runUntil([&] {
        for (int i = 0; i < 3; ++i)
            if (at[i] < 0 && tube.fireWorks[i]->particles->isPlaying()) at[i] = Time::timeExact() - t0;
        return at[2] >= 0;
    }, 200);
    EXPECT_NEAR(at[0], 0.8, 0.03);
    EXPECT_NEAR(at[1], 1.1, 0.03);
    EXPECT_NEAR(at[2], 1.3, 0.03);
}

TEST_F(GadgetTest, RewardTriggerPaysOncePerLevel) {
    GameObject& g = engine->scene().create("Pick", &block->gameObject());
    auto& rt = g.addComponent<RewardTrigger>();
    rt.total = 3;
    rt.onTriggerEnter(*ballCollider);
    EXPECT_FALSE(g.activeSelf());
    // Arrows land 2 s after their launch, 0.1 s apart.
    gs.level->timeScaler->setEnabled(false);
    Time::setTimeScale(1);
    const double t0 = Time::timeExact();
    ASSERT_TRUE(runUntil([&] { return gs.levelGUI->arrowsGUI->totalA->text == "1"; }, 300));
    EXPECT_NEAR(Time::timeExact() - t0, 2.0, 0.05);
    ASSERT_TRUE(runUntil([&] { return gs.levelGUI->arrowsGUI->totalA->text == "3"; }, 300));
    // Three arrows 0.1 s apart land at 2.0, 2.1 and 2.2 s, and each adds one to the counter.
    EXPECT_NEAR(Time::timeExact() - t0, 2.2, 0.05);
    // Equal numbers mean that every arrow made is back in the pool once the last has landed.
    EXPECT_EQ(gs.arrowRewarder->pool.size(), static_cast<size_t>(gs.arrowRewarder->created()));
}

// The biggest praise with another reward still flying takes its arrows from those made at the
// start: no arrow is created mid-climb.
TEST_F(GadgetTest, ArrowsOfTheBiggestPraiseComeFromThePool) {
    gs.level->timeScaler->setEnabled(false);
    const int made = gs.arrowRewarder->created();
    EXPECT_EQ(static_cast<int>(gs.arrowRewarder->pool.size()), made);
    gs.arrowRewarder->reward(10);
    frames(5);
    // Asked for five frames after the first reward, well within its flight of 2 s, so both need
    // arrows at the same time. Together they bring the counter to 10 + 25 = 35.
    gs.arrowRewarder->reward(25);
    ASSERT_TRUE(runUntil([&] { return gs.levelGUI->arrowsGUI->totalA->text == "35"; }, 60 * 10));
    EXPECT_EQ(gs.arrowRewarder->created(), made);
    EXPECT_EQ(static_cast<int>(gs.arrowRewarder->pool.size()), made);
}

TEST_F(GadgetTest, LandingSoundsAreSpacedInRealTimeWhateverTheTimeScale) {
    gs.level->timeScaler->setEnabled(false);
    // Arrows leave 0.1 scaled seconds apart: at half speed they land 0.2 real seconds apart and
    // every one may sound; at double speed 0.05 s apart, and the 0.15 s spacing must thin them.
    struct Case { float scale; bool everyOneSounds; };
    for (const Case c : {Case{0.5f, true}, Case{2.0f, false}}) {
        SCOPED_TRACE(c.scale);
        // The counter doubles as the number of landings in this pass, so it has to start from
        // zero.
        gs.levelGUI->arrowsGUI->totalA->setText("0");
        frames(60);  // clear of the last sound
        Time::setTimeScale(c.scale);
        gs.arrowRewarder->reward(10);
        const double u0 = Time::unscaledTimeExact();
        int landed = 0;
        std::vector<double> soundTimes;
        int lastOneShots = gs.arrowRewarder->sound->playingOneShots();
        runUntil([&] {
            const int n = gs.arrowRewarder->sound->playingOneShots();
            // A rise in the number of one-shots playing means that a new landing sound began in
            // this frame; its real time is noted.
            if (n > lastOneShots) soundTimes.push_back(Time::unscaledTimeExact() - u0);
            lastOneShots = n;
            landed = std::stoi(gs.levelGUI->arrowsGUI->totalA->text);
            return landed == 10;
        }, 60 * 20);
        EXPECT_EQ(landed, 10);
        // A flight is 2 scaled seconds.
        ASSERT_GE(soundTimes.size(), 2u);
        // Two scaled seconds are 4 real seconds at half speed and 1 at double speed.
        EXPECT_NEAR(soundTimes.front(), 2.0 / c.scale, 0.05);
        for (size_t i = 1; i < soundTimes.size(); ++i) EXPECT_GE(soundTimes[i] - soundTimes[i - 1], 0.15 - 1e-6);
        // At double speed the ten landings span 9 * 0.05 = 0.45 s. A spacing of 0.15 s leaves room
        // for about four sounds, at 0, 0.15, 0.30 and 0.45.
        if (c.everyOneSounds) EXPECT_EQ(soundTimes.size(), 10u);
        else EXPECT_LT(soundTimes.size(), 10u);
        // Back to normal before the next pass, whose 60 frames of waiting would otherwise run at
        // this pass's speed.
        Time::setTimeScale(1);
    }
}

}  // namespace
}  // namespace zk::test
