// Clocks, physics steps, the order of one frame, and input latching.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "platform/loop/engine.h"
#include "platform/services/log.h"
#include "support/lifecycle_spy.h"

namespace zk {
namespace {

// Records what `Time` reports inside each callback, so a test can run the engine first and then
// compare the physics step's view of the clock with the frame's view. Each `fixedUpdate` adds one
// entry to both fixed vectors, so their sizes match `steps`.
class StepCounter : public ComponentT<StepCounter> {
public:
    int steps = 0;
    std::vector<float> fixedDeltas;
    std::vector<double> fixedTimes;
    std::vector<float> updateDeltas;
    void fixedUpdate() override {
        ++steps;
        fixedDeltas.push_back(Time::deltaTime());
        fixedTimes.push_back(Time::timeExact());
    }
    void update() override { updateDeltas.push_back(Time::deltaTime()); }
};

TEST(Time, PhysicsStepsPerRealSecond) {
    struct Case {
        double scale;
        double frameDelta;
        // A set, because a step count per second need not be whole: at scale 1.29 one second holds
        // 1.29 / 0.02 = 64.5 steps, so single seconds may show 64 or 65.
        std::set<int> perSecond;
    };
    const std::vector<Case> cases = {
        {1, 1.0 / 60, {50}},      {1, 1.0 / 144, {50}},      {1, 1.0 / 30, {50}},
        {1.29, 1.0 / 60, {64, 65}}, {1.29, 1.0 / 50, {64, 65}}, {0.5, 1.0 / 60, {25}},
        {2, 1.0 / 60, {100}},     {0, 1.0 / 60, {0}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << tc.scale << " frame " << tc.frameDelta);
        Engine engine;
        StepCounter& counter = engine.scene().create("c").addComponent<StepCounter>();
        Time::setTimeScale(static_cast<float>(tc.scale));
        // Rounded rather than truncated: the reciprocal of a fraction such as 1.0 / 144 may land
        // just below the whole number, and a cast alone would then drop a frame from every second.
        const int framesPerSecond = static_cast<int>(std::lround(1.0 / tc.frameDelta));
        int last = 0;
        for (int second = 0; second < 10; ++second) {
            for (int f = 0; f < framesPerSecond; ++f) engine.frame(tc.frameDelta);
            EXPECT_TRUE(tc.perSecond.count(counter.steps - last)) << "second " << second << ": "
                                                                 << counter.steps - last;
            // Moving the mark makes the next check count one second's steps alone, while the
            // running total stays available for the drift check after the loop.
            last = counter.steps;
        }
        // No drift: ten seconds hold the whole number of steps of ten seconds, give or take one.
        EXPECT_NEAR(counter.steps, std::floor(10 * float(tc.scale) / 0.02), 1);
    }
}

TEST(Time, FixedUpdateSeesTheFixedStep) {
    Engine engine;
    StepCounter& counter = engine.scene().create("c").addComponent<StepCounter>();
    Time::setTimeScale(1.29f);
    engine.runFor(1.0);
    // Guards the loop below, which would pass without checking anything if no step had run. One
    // real second at 1.29 should give about 64.
    ASSERT_GT(counter.steps, 60);
    for (size_t i = 0; i < counter.fixedDeltas.size(); ++i) {
        EXPECT_FLOAT_EQ(counter.fixedDeltas[i], 0.02f);
        // The clock already stands at the end of the step when `fixedUpdate` runs: the first call
        // (i = 0) sees 0.02, the second 0.04.
        EXPECT_NEAR(counter.fixedTimes[i], 0.02 * double(i + 1), 1e-9);
    }
    // Outside the step, deltaTime is the frame's scaled delta.
    for (float d : counter.updateDeltas) EXPECT_FLOAT_EQ(d, float(1.29 / 60));
    // Scaled and unscaled clocks part ways here: the same run advances one by 1.29 s and the other
    // by 1 s.
    EXPECT_NEAR(Time::time(), 1.29, 1e-4);
    EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-6);
}

// A long delta is cut to a third of a second, which holds 16 whole steps (0.3333 / 0.02 = 16.67).
// Negative and NaN deltas count as no time at all.
TEST(Time, HugeOrBrokenRealDeltasAreClamped) {
    struct Case {
        const char* name;
        double realDelta;
        double expectedDelta;
        int expectedSteps;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"a stall of ten seconds", 10.0, 1.0 / 3.0, 16},
        {"infinite", inf, 1.0 / 3.0, 16},
        {"negative", -1.0, 0, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A fresh engine per case starts the clocks and the step count at zero, so one frame's
        // results can be compared as absolute values.
        Engine engine;
        StepCounter& counter = engine.scene().create("c").addComponent<StepCounter>();
        engine.frame(tc.realDelta);
        EXPECT_DOUBLE_EQ(engine.time().unscaledDeltaTime, tc.expectedDelta);
        EXPECT_DOUBLE_EQ(engine.time().deltaTime, tc.expectedDelta);
        EXPECT_EQ(counter.steps, tc.expectedSteps);
        EXPECT_EQ(engine.physicsStepsLastFrame(), tc.expectedSteps);
        // The clocks stay usable afterwards.
        engine.frame(0.02);
        // The sum shows that the broken delta left nothing behind: after NaN the clock reads 0.02,
        // after the ten-second stall 0.3533.
        EXPECT_NEAR(Time::timeExact(), tc.expectedDelta + 0.02, 1e-9);
    }
}

TEST(Time, TimeScaleRejectsValuesThatWouldStallTheGame) {
    Engine engine;
    LogCapture capture;
    capture.echo = false;
    struct Case {
        float set;
        float expected;  // starting from 1
    };
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {0, 0},     {1.29f, 1.29f}, {-2, 0}, {std::numeric_limits<float>::quiet_NaN(), 1},
        {inf, 1},   {1e9f, Time::kMaxTimeScale},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.set);
        // Back to 1 first, so that an ignored value shows up as 1 and not as whatever the previous
        // case left. NaN and infinity are ignored this way, while -2 becomes 0 and 1e9 becomes the
        // maximum.
        Time::setTimeScale(1);
        Time::setTimeScale(tc.set);
        EXPECT_EQ(Time::timeScale(), tc.expected);
        // Unbounded, a scale of 1e9 would make this one frame owe 1e9 / 60 / 0.02, or over 800
        // million, physics steps.
        engine.frame(1.0 / 60);  // must return
    }
    EXPECT_TRUE(capture.contains("time scale ignored"));
}

// A subsystem and a component that write every phase into one log.
struct PhaseLog {
    test::CallLog calls;
};

class PhaseSubsystem : public Subsystem {
public:
    explicit PhaseSubsystem(PhaseLog& l) : log(l) {}
    PhaseLog& log;
    // A step of any other length is logged under a different name, so the comparison of the whole
    // call list also checks the step size.
    void physicsStep(double dt) override { log.calls.push_back(dt == 0.02 ? "physicsStep" : "bad step"); }
    void poll() override { log.calls.push_back("poll"); }
    void render() override { log.calls.push_back("render"); }
    void audio() override { log.calls.push_back("audio"); }
    void endFrame() override { log.calls.push_back("endFrame"); }
};

class PhaseComponent : public ComponentT<PhaseComponent> {
public:
    // Must be set before the first frame, since every callback writes through it without a null
    // check.
    PhaseLog* log = nullptr;
    void fixedUpdate() override { note("fixedUpdate"); }
    void update() override {
        note("update");
        // Noted from inside `update` to prove that input fed before the frame is already visible
        // there.
        if (Engine::current().input().pointerWentDown()) note("input seen");
    }
    void lateUpdate() override { note("lateUpdate"); }
    void onDestroy() override { note("onDestroy"); }
    void note(const char* s) { log->calls.push_back(s); }
};

// Waits before it writes, so each entry marks a resumption and not the start of the sequence. The
// coroutine keeps a reference to the log, which must live as long as the sequence is resumed.
Sequence notePerFrame(PhaseLog& log) {
    for (;;) {
        co_await nextFrame();
        log.calls.push_back("sequence");
    }
}

TEST(Engine, OneFrameRunsItsPhasesInOrder) {
    Engine engine;
    PhaseLog log;
    engine.addSubsystem<PhaseSubsystem>(log);
    PhaseComponent& c = engine.scene().create("c").addComponent<PhaseComponent>();
    c.log = &log;
    c.startSequence(notePerFrame(log));
    // A first frame gets start-up out of the way; its entries are cleared so that only the second
    // frame is compared. A delta of 0.04 holds exactly two physics steps, which shows
    // `fixedUpdate` and `physicsStep` alternating instead of running in two batches.
    engine.frame(0.04);
    log.calls.clear();

    engine.input().tap(10, 10);
    engine.post([&] { log.calls.push_back("posted"); });
    // Destruction is deferred: the component still gets its updates in the coming frame, and
    // `onDestroy` comes only after audio.
    engine.scene().destroy(&c.gameObject());
    engine.frame(0.04);
    EXPECT_EQ(log.calls,
              (test::CallLog{"fixedUpdate", "physicsStep", "fixedUpdate", "physicsStep", "update",
                             "input seen", "sequence", "poll", "posted", "lateUpdate", "render",
                             "audio", "onDestroy", "endFrame"}));
}

TEST(Engine, WorkPostedFromAnotherThreadRunsOnTheNextFrameInOrder) {
    Engine engine;
    std::vector<int> order;
    std::thread t([&] {
        // `i` is captured by value because the work runs after the loop has ended.
        for (int i = 0; i < 100; ++i) engine.post([&order, i] { order.push_back(i); });
    });
    // Joining before the frame means all 100 items are queued and nothing else touches `order`
    // while they run. The empty check that follows shows that posting does not run the work
    // itself.
    t.join();
    EXPECT_TRUE(order.empty());
    engine.frame();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(Input, PointerEventsLastExactlyOneFrame) {
    Engine engine;
    Input& in = engine.input();
    struct Frame {
        bool down, up, held;
    };
    // A tap: down in the first frame, up in the next, then nothing.
    in.tap(100, 1800);
    // One `tap` call spreads over two frames, so down and up never share a frame. This differs
    // from feeding down and up by hand, as at the end of this test, where both fall in one frame
    // and `held` stays false.
    const std::vector<Frame> tapFrames = {{true, false, true}, {false, true, false}, {false, false, false}};
    for (size_t i = 0; i < tapFrames.size(); ++i) {
        SCOPED_TRACE(i);
        engine.frame();
        EXPECT_EQ(in.pointerWentDown(), tapFrames[i].down);
        EXPECT_EQ(in.pointerWentUp(), tapFrames[i].up);
        EXPECT_EQ(in.pointerHeld(), tapFrames[i].held);
        // Pixels as fed, y counted from the bottom edge: a tap near the top has a large y.
        EXPECT_EQ(in.pointerPosition(), Vec2(100, 1800));
    }
    // A press held over several frames goes down once.
    in.feedPointerDown(5, 6);
    engine.frame();
    EXPECT_TRUE(in.pointerWentDown());
    in.feedPointerMove(7, 8);
    engine.frame();
    EXPECT_FALSE(in.pointerWentDown());
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_EQ(in.pointerPosition(), Vec2(7, 8));
    in.feedPointerUp(9, 10);
    engine.frame();
    EXPECT_TRUE(in.pointerWentUp());
    EXPECT_FALSE(in.pointerHeld());
    // Down and up between two frames still count as a press in that frame.
    in.feedPointerDown(1, 1);
    in.feedPointerUp(1, 1);
    engine.frame();
    EXPECT_TRUE(in.pointerWentDown());
    EXPECT_TRUE(in.pointerWentUp());
    EXPECT_FALSE(in.pointerHeld());
}

TEST(Input, KeysAndText) {
    Engine engine;
    Input& in = engine.input();
    in.feedKeyDown(Key::Q);
    in.feedText("h");
    in.feedText("é");
    engine.frame();
    EXPECT_TRUE(in.keyWentDown(Key::Q));
    EXPECT_TRUE(in.keyHeld(Key::Q));
    EXPECT_FALSE(in.keyWentDown(Key::W));
    EXPECT_EQ(in.text(), "hé");
    // Auto-repeat while held is not a new press.
    in.feedKeyDown(Key::Q);
    // Q is fed again without a release between, W for the first time, so the same frame shows a
    // repeat and a real press side by side.
    in.feedKeyDown(Key::W);
    engine.frame();
    EXPECT_FALSE(in.keyWentDown(Key::Q));
    EXPECT_TRUE(in.keyWentDown(Key::W));
    // Text lasts one frame, like the press events; held keys persist until their release is fed.
    EXPECT_EQ(in.text(), "");
    in.feedKeyUp(Key::Q);
    engine.frame();
    EXPECT_FALSE(in.keyHeld(Key::Q));
    EXPECT_TRUE(in.keyHeld(Key::W));
    // After a release has gone through a frame, the same key counts as a new press.
    in.feedKeyDown(Key::Q);
    engine.frame();
    EXPECT_TRUE(in.keyWentDown(Key::Q));
}

}  // namespace
}  // namespace zk
