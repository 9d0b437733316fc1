/*
 * Steps an engine frame by frame and checks how a particle system emits, ages and drops particles
 * in burst and stream mode. A test gets a system from make or from a cloned template, sets its
 * fields, and in most cases calls play and then runs frames before it looks at the particles.
 * Expected counts follow from rate, duration and lifetime at 60 frames per second. Seeds are
 * fixed, and the game's shared random generator must come through unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/particles.h"
#include "platform/loop/engine.h"
#include "platform/services/random.h"

namespace zk {
namespace {

class Particles : public ::testing::Test {
protected:
    // The object stands away from the origin, so a mix-up of local and world positions shows. The
    // returned reference belongs to a component in the fixture's scene, and each test gets a new
    // fixture.
    ParticleSystem& make(ParticleSystem::Mode mode) {
        GameObject& o = engine.scene().create("Fx");
        o.setPosition({1, 2, 3});
        auto& ps = o.addComponent<ParticleSystem>();
        ps.mode = mode;
        ps.seed = 42;
        return ps;
    }
    Engine engine;  // 60 frames per second
};

TEST_F(Particles, BurstEmitsOnceAndEveryParticleDiesWithinItsLifetime) {
    auto& ps = make(ParticleSystem::Mode::Burst);
    ps.burstCount = 25;
    ps.lifetime = 0.5f;
    ps.spread = 30;
    // Without gravity the speed stays constant, which the cone and distance checks below rely on.
    ps.gravity = Vec3(0);
    EXPECT_FALSE(ps.isPlaying());
    ps.play();
    engine.frame();
    EXPECT_EQ(ps.aliveCount(), 25);
    EXPECT_TRUE(ps.isPlaying());
    // Emitting ends with the burst itself, while playing lasts as long as particles are alive.
    EXPECT_FALSE(ps.isEmitting());
    for (auto& p : ps.particles()) {
        Vec3 dir = glm::normalize(p.velocity);
        // Inside the cone about the object's up.
        EXPECT_GE(dir.y, std::cos(glm::radians(30.0f)) - 1e-4f);
        // One frame has passed, so a particle can have flown at most speed / 60 from the object.
        EXPECT_LT(glm::length(ps.worldPositionOf(p) - Vec3(1, 2, 3)), ps.speed / 60 + 1e-4f);
    }
    // About 0.32 s in total, still short of 0.8 * 0.5 = 0.4 s.
    engine.runFor(0.3);
    EXPECT_EQ(ps.aliveCount(), 25) << "nobody dies before 0.8 of the lifetime";
    // About 0.57 s in total, past the full lifetime of 0.5 s.
    engine.runFor(0.25);
    EXPECT_EQ(ps.aliveCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(Particles, StreamEmitsAtItsRateUntilStoppedThenDrains) {
    auto& ps = make(ParticleSystem::Mode::Stream);
    ps.rate = 60;
    ps.lifetime = 10;
    ps.loop = true;
    ps.play();
    engine.runFor(1.0);
    // 60 per second for one second; none has died, as the lifetime is 10 s. The margin of 2 covers
    // rounding at the first and last frame.
    EXPECT_NEAR(ps.aliveCount(), 60, 2);
    ps.stop();
    int n = ps.aliveCount();
    engine.runFor(0.5);
    EXPECT_EQ(ps.aliveCount(), n) << "stop ends emission; living particles fly on";
    EXPECT_TRUE(ps.isPlaying());
    ps.clear();
    EXPECT_EQ(ps.aliveCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(Particles, StreamWithoutLoopEndsAfterItsDuration) {
    auto& ps = make(ParticleSystem::Mode::Stream);
    ps.rate = 100;
    ps.duration = 0.5f;
    ps.lifetime = 5;
    ps.play();
    engine.runFor(1.5);
    EXPECT_FALSE(ps.isEmitting());
    // 100 per second for 0.5 s gives 50. The remaining second adds none, and a lifetime of 5 s
    // means none is lost.
    EXPECT_NEAR(ps.aliveCount(), 50, 2);
}

TEST_F(Particles, LoopingBurstRepeatsEveryLifetime) {
    auto& ps = make(ParticleSystem::Mode::Burst);
    ps.burstCount = 10;
    ps.lifetime = 0.5f;
    ps.loop = true;
    ps.play();
    engine.runFor(1.2);  // bursts at 0, 0.5, 1.0; the first has died
    // The burst at 1.0 s is 0.2 s old and still whole, which gives the lower bound; the upper one
    // leaves room for a second burst.
    EXPECT_GE(ps.aliveCount(), 10);
    EXPECT_LE(ps.aliveCount(), 20);
    EXPECT_TRUE(ps.isEmitting());
}

TEST_F(Particles, FreezeAtTimeScaleZeroAndNeverTouchTheGameRandom) {
    Random::global().initState(123);
    auto before = Random::global().state();
    auto& ps = make(ParticleSystem::Mode::Burst);
    ps.lifetime = 1;
    ps.play();
    engine.frame();
    auto p0 = ps.particles().front().position;
    Time::setTimeScale(0);
    // Twice the lifetime, so the particles would be gone if their age still advanced.
    engine.runFor(2);
    EXPECT_EQ(ps.aliveCount(), ps.burstCount);
    EXPECT_EQ(ps.particles().front().position, p0);
    // The scale is set by a static call and not through this fixture's engine, so it is put back
    // for whatever runs next.
    Time::setTimeScale(1);
    EXPECT_EQ(Random::global().state(), before);
}

TEST_F(Particles, SameSeedSameFlightAndPlayOnAwakeBurstsWhereTheCloneIsPlaced) {
    auto& a = make(ParticleSystem::Mode::Burst);
    auto& b = make(ParticleSystem::Mode::Burst);
    a.play();
    b.play();
    engine.frame();
    ASSERT_EQ(a.aliveCount(), b.aliveCount());
    for (int i = 0; i < a.aliveCount(); ++i) EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);

    GameObject& tpl = engine.scene().createTemplate("FxTemplate");
    auto& t = tpl.addComponent<ParticleSystem>();
    t.playOnAwake = true;
    t.burstCount = 5;
    GameObject& clone = engine.scene().instantiate(tpl);
    // Placed after instantiate but before the first frame: the burst must wait for that frame, or
    // it would appear where the clone was created.
    clone.setPosition({10, 0, 0});
    engine.frame();
    auto* c = clone.getComponent<ParticleSystem>();
    ASSERT_EQ(c->aliveCount(), 5);
    EXPECT_LT(glm::length(c->particles()[0].position - Vec3(10, 0, 0)), 0.2f);
    EXPECT_EQ(t.aliveCount(), 0) << "the template never plays";
}

TEST_F(Particles, BurstPlayedAgainInFlightAddsToTheLivingOnes) {
    // A copy takes its room at cloning, enough for a second burst in flight.
    GameObject& tpl = engine.scene().createTemplate("FxTemplate");
    auto& t = tpl.addComponent<ParticleSystem>();
    t.burstCount = 10;
    t.lifetime = 1;
    t.gravity = Vec3(0);
    t.seed = 7;
    auto* ps = engine.scene().instantiate(tpl).getComponent<ParticleSystem>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ps->play();
        engine.frame();
        ASSERT_EQ(ps->aliveCount(), 10);
        // A copy by value, because the system's own vector changes as frames run.
        const std::vector<ParticleSystem::Particle> first = ps->particles();
        engine.runFor(0.2);
        ps->play();
        engine.frame();
        ASSERT_EQ(ps->aliveCount(), 20);
        for (int i = 0; i < 10; ++i) {
            // The first burst keeps the front slots when the second is added, so index i still
            // names the same particle as in the snapshot.
            const auto& p = ps->particles()[i];
            EXPECT_EQ(p.velocity, first[i].velocity);
            EXPECT_GT(p.age, 0.2f);
            // Flight is straight without gravity, so distance equals speed times age. This also
            // needs the age to have been about zero in the snapshot, on the frame of emission.
            EXPECT_NEAR(glm::length(p.position - first[i].position), glm::length(p.velocity) * p.age, 1e-3f);
        }
        engine.runFor(1.5);
        EXPECT_EQ(ps->aliveCount(), 0);
    }
    // Met again and again (a sign the ball bounces on), it never grows past the room of two
    // bursts: each new burst takes the place of the particles emitted first, and stays whole.
    const size_t room = ps->particles().capacity();
    // Six bursts in six frames would make 60 living particles, since none reaches the lifetime of
    // 1 s in that time.
    for (int k = 0; k < 6; ++k) {
        ps->play();
        engine.frame();
    }
    EXPECT_EQ(ps->particles().capacity(), room);
    EXPECT_EQ(ps->aliveCount(), 20);
    int fresh = 0;
    // Particles from this frame's burst are younger than half a frame, and those of the burst
    // before it are at least one frame old.
    for (const auto& p : ps->particles()) fresh += p.age < 0.5f / 60.0f + 1e-6f ? 1 : 0;
    EXPECT_EQ(fresh, 10);
}

TEST_F(Particles, ColourAndSizeRunFromStartToEnd) {
    auto& ps = make(ParticleSystem::Mode::Burst);
    ps.colorStart = {1, 0, 0, 1};
    ps.colorEnd = {0, 0, 1, 0};
    // Built by hand without play, because colorOf and sizeOf take the particle as an argument.
    ParticleSystem::Particle p;
    p.life = 2;
    p.age = 0;
    EXPECT_EQ(ps.colorOf(p), Vec4(1, 0, 0, 1));
    p.age = 1;
    EXPECT_EQ(ps.colorOf(p), Vec4(0.5f, 0, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(ps.sizeOf(p), ps.size * 0.75f);
}

}  // namespace
}  // namespace zk
