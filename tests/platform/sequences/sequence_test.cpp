// Timed sequences: what each wait waits for, and every way a sequence ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/loop/engine.h"
#include "platform/services/log.h"
#include "support/lifecycle_spy.h"

namespace zk {
namespace {

// Runs coroutine sequences on a component in a real engine, advancing time by fixed frames so that
// each resume can be predicted to the frame. startSequence() runs the body up to its first
// unfinished wait; after that the engine resumes it from its frames. Small coroutines count their
// steps in variables owned by the test, which stay readable after the sequence or its owner is
// gone. The tests cover the clocks behind each wait, the ways a sequence is ended from outside or
// by itself, nesting, exceptions, and reuse of coroutine memory.
constexpr double kFrame = 1.0 / 60.0;

class Owner : public ComponentT<Owner> {};

// Counts the steps a sequence got through: `before` runs at the start, `after` after the wait.
struct Steps {
    int before = 0;
    int after = 0;
    double resumedAt = -1;  // unscaled time when the step after the wait ran
};

// The wait is taken by value, so it lives in the coroutine's frame while suspended. The Steps
// object is only referred to and must outlive the sequence.
template <class Awaitable>
Sequence waitThenCount(Awaitable wait, Steps& s) {
    ++s.before;
    co_await std::move(wait);
    ++s.after;
    s.resumedAt = Time::unscaledTimeExact();
}

struct Rig {
    // Declared first because the members below are built from its scene; members are also
    // destroyed in reverse, so the engine goes last.
    Engine engine;
    GameObject& parent = engine.scene().create("parent");
    GameObject& object = engine.scene().create("object", &parent);
    Owner& owner = object.addComponent<Owner>();

    // Runs frames until `done` or `limit` real seconds have passed.
    void runUntil(const std::function<bool()>& done, double limit) {
        // The condition is tested before each frame, so one that already holds runs no frame at
        // all. A limit of 1 s allows 60 frames.
        for (int i = 0; i < static_cast<int>(limit / kFrame) && !done(); ++i) engine.frame(kFrame);
    }
};

TEST(Sequence, WaitsResumeWhenTheirClockSaysSo) {
    struct Case {
        const char* name;
        double timeScale;
        // Builds a new sequence for each case, tied to that case's own counters, flag and result.
        std::function<Sequence(Steps&, bool& flag, AsyncResult<int>& result)> make;
        double resumeAfter;  // real seconds; negative: must not resume within 3 s
    };
    const std::vector<Case> cases = {
        {"scaled seconds", 1, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitSeconds(0.5), s); }, 0.5},
        {"scaled seconds run faster at scale 2", 2, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitSeconds(0.5), s); }, 0.25},
        {"scaled seconds at scale 0.5", 0.5, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitSeconds(0.5), s); }, 1.0},
        {"scaled seconds stand at scale 0", 0, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitSeconds(0.5), s); }, -1},
        {"unscaled seconds ignore scale 2", 2, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitUnscaled(0.5), s); }, 0.5},
        {"unscaled seconds run at scale 0", 0, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitUnscaled(0.5), s); }, 0.5},
        {"zero seconds still waits for the next frame", 1, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(waitSeconds(0), s); }, kFrame},
        {"one frame", 0, [](Steps& s, bool&, AsyncResult<int>&) { return waitThenCount(nextFrame{}, s); }, kFrame},
        {"until a flag set after 1 s", 1,
         [](Steps& s, bool& flag, AsyncResult<int>&) {
             // The flag is captured by reference, because the test sets it long after the
             // predicate was made.
             auto isSet = [&flag] { return flag; };
             return waitThenCount(waitUntil(isSet), s);
         },
         1.0 + kFrame},
        {"a result completed after 1 s", 0,
         [](Steps& s, bool&, AsyncResult<int>& r) { return waitThenCount(r, s); }, 1.0 + 2 * kFrame},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Rig rig;
        // Set before the sequence starts, so the whole wait runs at this scale.
        Time::setTimeScale(static_cast<float>(tc.timeScale));
        Steps steps;
        bool flag = false;
        AsyncResult<int> result;
        rig.owner.startSequence(tc.make(steps, flag, result));
        EXPECT_EQ(steps.before, 1);  // ran at once up to its wait
        EXPECT_EQ(steps.after, 0);
        EXPECT_EQ(rig.owner.runningSequences(), 1);
        // 3 s make 180 frames; the added 0.5 keeps a rounding error from cutting that down to 179.
        for (int i = 0; i < static_cast<int>(3.0 / kFrame + 0.5) && steps.after == 0; ++i) {
            rig.engine.frame(kFrame);
            // Adding up sixty frame times may end slightly below 1, hence the margin. The flag is
            // set after the frame at 1 s and seen one frame later. The result is completed by the
            // queue during that later frame, after its sequences ran, so its waiter resumes two
            // frames after 1 s.
            if (Time::unscaledTimeExact() >= 1.0 - 1e-9 && !flag) {
                flag = true;
                // Completed from the main-thread queue, after this frame's sequences ran.
                rig.engine.post([result]() mutable { result.complete(5); });
            }
        }
        // A wait that must never end has to be still running, not silently dropped.
        if (tc.resumeAfter < 0) {
            EXPECT_EQ(steps.after, 0);
            EXPECT_EQ(rig.owner.runningSequences(), 1);
            continue;
        }
        EXPECT_EQ(steps.after, 1);
        // Half a frame of tolerance accepts just the expected frame and neither neighbour.
        EXPECT_NEAR(steps.resumedAt, tc.resumeAfter, kFrame / 2);
        EXPECT_EQ(rig.owner.runningSequences(), 0);
    }
}

TEST(Sequence, ScaleZeroHoldsAScaledWaitUntilTimeRunsAgain) {
    Rig rig;
    Steps steps;
    rig.owner.startSequence(waitThenCount(waitSeconds(0.5), steps));
    rig.runUntil([] { return Time::unscaledTimeExact() >= 0.25 - 1e-9; }, 1);
    Time::setTimeScale(0);
    // The condition is never true, so the full 2 s pass with the scaled clock standing still.
    rig.runUntil([] { return false; }, 2);
    EXPECT_EQ(steps.after, 0);
    EXPECT_NEAR(Time::timeExact(), 0.25, 1e-6);
    Time::setTimeScale(1);
    rig.runUntil([&] { return steps.after > 0; }, 1);
    // 0.25 s before the stop, 2 s of standstill and the remaining 0.25 s add up to 2.5 real
    // seconds. The part already waited is not lost.
    EXPECT_NEAR(steps.resumedAt, 2.5, kFrame / 2);
}

Sequence values(AsyncResult<std::string> r, std::string& out) {
    // The reference points into the result's shared state, which the by-value parameter keeps
    // alive.
    const std::string& v = co_await r;
    out = v;
}

TEST(Sequence, AsyncResultYieldsItsValueAndAFinishedOneDoesNotWait) {
    Rig rig;
    AsyncResult<std::string> pending, ready;
    ready.complete("now");
    std::string a, b;
    rig.owner.startSequence(values(ready, a));
    // No frame has run yet: awaiting a completed result goes straight on inside startSequence().
    EXPECT_EQ(a, "now");
    rig.owner.startSequence(values(pending, b));
    rig.engine.frame(kFrame);
    EXPECT_EQ(b, "");
    pending.complete("later");
    // Completing a result does not run the waiter on the spot; the next frame resumes it.
    rig.engine.frame(kFrame);
    EXPECT_EQ(b, "later");
}

// Has no end of its own, so it runs until it is stopped or its owner goes.
Sequence ticker(double period, int& count) {
    for (;;) {
        co_await waitSeconds(period);
        ++count;
    }
}

TEST(Sequence, SeveralSideBySideOnOneComponent) {
    Rig rig;
    int fast = 0, slow = 0;
    Steps once;
    rig.owner.startSequence(ticker(0.1, fast));
    SequenceId slowId = rig.owner.startSequence(ticker(0.25, slow));
    rig.owner.startSequence(waitThenCount(nextFrame{}, once));
    EXPECT_EQ(rig.owner.runningSequences(), 3);
    rig.engine.runFor(1.0);
    // One second holds ten periods of 0.1 s and four of 0.25 s. The third sequence finished after
    // one frame, which leaves two running.
    EXPECT_EQ(fast, 10);
    EXPECT_EQ(slow, 4);
    EXPECT_EQ(once.after, 1);
    EXPECT_EQ(rig.owner.runningSequences(), 2);
    rig.owner.stopSequence(slowId);
    rig.engine.runFor(1.0);
    EXPECT_EQ(fast, 20);
    // Stays at 4 after the stop, while the fast one goes on from 10 to 20.
    EXPECT_EQ(slow, 4);
    EXPECT_EQ(rig.owner.runningSequences(), 1);
}

// A sequence whose frame holds this token: the frame is destroyed when the token expires.
Sequence holding(std::shared_ptr<int> token, Steps& s) {
    ++s.before;
    co_await waitSeconds(0.1);
    ++s.after;
    // Longer than any test here runs, so a sequence not ended from outside is still suspended when
    // its frame is checked.
    co_await waitSeconds(10);
    ++*token;
}

TEST(Sequence, EndedSequencesNeverResume) {
    struct Case {
        const char* name;
        std::function<void(Rig&, SequenceId)> end;  // runs one frame after the start
        bool resumes;
    };
    const std::vector<Case> cases = {
        {"left running", [](Rig&, SequenceId) {}, true},
        {"component disabled (sequences keep running)", [](Rig& r, SequenceId) { r.owner.setEnabled(false); }, true},
        {"object deactivated", [](Rig& r, SequenceId) { r.object.setActive(false); }, false},
        {"parent deactivated", [](Rig& r, SequenceId) { r.parent.setActive(false); }, false},
        {"deactivated and reactivated at once",
         [](Rig& r, SequenceId) {
             // The sequence must end at the moment of switching off. A scheduler that only looked
             // at the state on its next pass would find the object active and carry on.
             r.parent.setActive(false);
             r.parent.setActive(true);
         },
         false},
        {"moved under an inactive object",
         [](Rig& r, SequenceId) {
             // The object itself is never switched off; it turns inactive through its new parent.
             GameObject& off = r.engine.scene().create("off");
             off.setActive(false);
             r.object.setParent(&off);
         },
         false},
        {"object destroyed", [](Rig& r, SequenceId) { r.engine.scene().destroy(&r.object); }, false},
        {"parent destroyed", [](Rig& r, SequenceId) { r.engine.scene().destroy(&r.parent); }, false},
        {"component destroyed", [](Rig& r, SequenceId) { r.owner.destroy(); }, false},
        {"stopAllSequences", [](Rig& r, SequenceId) { r.owner.stopAllSequences(); }, false},
        {"stopSequence", [](Rig& r, SequenceId id) { r.owner.stopSequence(id); }, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Rig rig;
        Ref<Owner> owner = &rig.owner;
        Ref<GameObject> object = &rig.object, parent = &rig.parent;
        Steps steps;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> frameAlive = token;
        // Moving the token leaves the coroutine frame with the only owning pointer, so the weak
        // pointer expires exactly when that frame is destroyed.
        SequenceId id = rig.owner.startSequence(holding(std::move(token), steps));
        // One frame is well within the first wait of 0.1 s, so each case strikes while the
        // sequence is suspended there.
        rig.engine.frame(kFrame);
        tc.end(rig, id);
        // Long enough for the 0.1 s wait to finish, far too short for the 10 s one.
        rig.engine.runFor(0.5);
        EXPECT_EQ(steps.before, 1);
        EXPECT_EQ(steps.after, tc.resumes ? 1 : 0);
        // An ended sequence's frame is gone (its locals destroyed), a running one's is not.
        EXPECT_EQ(frameAlive.expired(), !tc.resumes);
        // Some cases free the owner, after which rig.owner dangles. The handle shows whether it
        // may still be used.
        if (owner) {
            EXPECT_EQ(owner->runningSequences(), tc.resumes ? 1 : 0);
        }
        // Coming back does not bring an ended sequence back.
        if (parent) parent->setActive(true);
        if (object) object->setActive(true);
        if (owner) owner->setEnabled(true);
        rig.engine.runFor(0.5);
        EXPECT_EQ(steps.after, tc.resumes ? 1 : 0);
    }
}

// The sequence turns its own object off: the steps up to its next wait still run, then it ends.
Sequence switchOffOwner(Component& self, bool firstWait, Steps& s) {
    // Decides who is running the body when the owner goes inactive: startSequence() itself, or the
    // scheduler in a later frame.
    if (firstWait) co_await nextFrame();
    ++s.before;
    // The coroutine is in the middle of running, so its frame has to survive until it suspends
    // again.
    self.gameObject().setActive(false);
    ++s.before;
    co_await nextFrame();
    ++s.after;
}

Sequence destroyOwner(Component& self, Steps& s) {
    co_await nextFrame();
    // The object is only marked here and stays usable for the rest of the frame. Its removal at
    // the end of the frame ends the sequence during the wait below.
    destroy(&self.gameObject());
    ++s.before;
    co_await waitSeconds(0.1);
    ++s.after;
}

TEST(Sequence, EndingItsOwnOwnerStopsAtTheNextWait) {
    for (bool firstWait : {false, true}) {
        SCOPED_TRACE(firstWait ? "from the scheduler" : "from the start");
        Rig rig;
        Steps steps;
        rig.owner.startSequence(switchOffOwner(rig.owner, firstWait, steps));
        rig.engine.runFor(0.2);
        // Both steps around the switch-off count, since the body is not cut short between waits.
        EXPECT_EQ(steps.before, 2);
        EXPECT_EQ(steps.after, 0);
        EXPECT_EQ(rig.owner.runningSequences(), 0);
        rig.object.setActive(true);
        rig.engine.runFor(0.2);
        EXPECT_EQ(steps.after, 0);
    }
    Rig rig;
    Steps steps;
    rig.owner.startSequence(destroyOwner(rig.owner, steps));
    rig.engine.runFor(0.5);
    EXPECT_EQ(steps.before, 1);
    EXPECT_EQ(steps.after, 0);
    // Asks the scheduler, because the owner is freed and can no longer be asked.
    EXPECT_EQ(rig.engine.sequences().count(), 0u);
}

// Frees its own owner while it runs (a flush forced from inside): the scheduler must never
// touch the freed component again.
Sequence destroyOwnerNow(Component& self, Steps& s) {
    co_await nextFrame();
    destroy(&self.gameObject());
    // Frees `self` on the spot, so nothing below may use it. The counters belong to the test and
    // stay valid.
    Engine::current().scene().flushDestroyed();
    ++s.before;
    co_await nextFrame();
    ++s.after;
}

TEST(Sequence, OwnerFreedWhileItsSequenceRuns) {
    Rig rig;
    Steps steps;
    rig.owner.startSequence(destroyOwnerNow(rig.owner, steps));
    rig.engine.runFor(0.2);
    EXPECT_EQ(steps.before, 1);
    EXPECT_EQ(steps.after, 0);
    EXPECT_EQ(rig.engine.sequences().count(), 0u);
}

TEST(Sequence, NotStartedOnAnObjectOutsideTheLiveScene) {
    Rig rig;
    LogCapture capture;
    capture.echo = false;
    Owner& onTemplate = rig.engine.scene().createTemplate("t").addComponent<Owner>();
    rig.object.setActive(false);
    // Two ways of being outside the live scene: a real object that is inactive, and a template.
    for (Component* c : {static_cast<Component*>(&rig.owner), static_cast<Component*>(&onTemplate)}) {
        Steps steps;
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> frameAlive = token;
        // An id of 0 means not started.
        EXPECT_EQ(c->startSequence(holding(std::move(token), steps)), 0u);
        // Not even the first step ran. Calling the coroutine function only creates it suspended,
        // and its body begins when startSequence() accepts it.
        EXPECT_EQ(steps.before, 0);
        // A refused sequence is destroyed together with its arguments, not kept for later.
        EXPECT_TRUE(frameAlive.expired());
        EXPECT_EQ(c->runningSequences(), 0);
    }
    EXPECT_TRUE(capture.contains("sequence not started"));
    // A disabled component on an active object may run sequences.
    rig.object.setActive(true);
    // Only the object's active state matters for starting, not the component's enabled flag.
    rig.owner.setEnabled(false);
    Steps steps;
    EXPECT_NE(rig.owner.startSequence(waitThenCount(nextFrame{}, steps)), 0u);
    rig.engine.frame(kFrame);
    EXPECT_EQ(steps.after, 1);
}

Sequence inner(test::CallLog& log) {
    log.push_back("inner 1");
    co_await nextFrame();
    log.push_back("inner 2");
}

// Starts one inner sequence on its own component before the first wait and another on a different
// component after it, so both the start and the resume order show in the log.
Sequence outer(Component& self, Component& other, test::CallLog& log) {
    log.push_back("outer 1");
    self.startSequence(inner(log));
    log.push_back("outer 2");
    co_await nextFrame();
    other.startSequence(inner(log));
    log.push_back("outer 3");
    co_await nextFrame();
    log.push_back("outer 4");
}

TEST(Sequence, StartedFromInsideAnother) {
    Rig rig;
    GameObject& o2 = rig.engine.scene().create("o2");
    Owner& other = o2.addComponent<Owner>();
    test::CallLog log;
    rig.owner.startSequence(outer(rig.owner, other, log));
    // The inner sequence runs up to its wait inside the call that starts it, then control returns
    // to the outer one.
    EXPECT_EQ(log, (test::CallLog{"outer 1", "inner 1", "outer 2"}));
    rig.engine.frame(kFrame);
    // Resumed in the order they were started; the new one runs at once up to its wait.
    EXPECT_EQ(log, (test::CallLog{"outer 1", "inner 1", "outer 2", "inner 1", "outer 3", "inner 2"}));
    // The outer sequence logs "outer 4" and ends, then the second inner one resumes: six entries
    // become eight.
    rig.engine.frame(kFrame);
    EXPECT_EQ(log.back(), "inner 2");
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(rig.engine.sequences().count(), 0u);
    // The one started on the other component belongs to it.
    rig.owner.startSequence(outer(rig.owner, other, log));
    rig.engine.frame(kFrame);
    o2.setActive(false);
    rig.engine.runFor(0.2);
    // The first run logged "inner 2" twice. The second run adds one from its own component; the
    // other is lost because o2 went inactive before it resumed. The outer sequence is not affected
    // and reaches its end both times.
    EXPECT_EQ(std::count(log.begin(), log.end(), "inner 2"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "outer 4"), 2);
}

Sequence throwsAfterAWait(Steps& s) {
    ++s.before;
    co_await nextFrame();
    // The condition holds, as the counter was raised above, so the last step is never reached.
    if (s.before > 0) throw std::runtime_error("boom");
    ++s.after;
}

TEST(Sequence, AnExceptionIsLoggedAndEndsOnlyThatSequence) {
    Rig rig;
    LogCapture capture;
    capture.echo = false;
    Steps broken, fine;
    rig.owner.startSequence(throwsAfterAWait(broken));
    // Started after the failing one and still waiting when that one throws, so it shows that the
    // scheduler goes on with its other sequences.
    rig.owner.startSequence(waitThenCount(waitSeconds(0.1), fine));
    rig.engine.runFor(0.2);
    EXPECT_TRUE(capture.contains("boom"));
    EXPECT_EQ(broken.after, 0);
    EXPECT_EQ(fine.after, 1);
    EXPECT_EQ(rig.owner.runningSequences(), 0);
}

Sequence inlineByReference(bool& flag, Steps& s) {
    ++s.before;
    co_await waitUntil([&flag] { return flag; });
    ++s.after;
}

Sequence namedWithHeapCapture(bool& flag, Steps& s) {
    ++s.before;
    // 200 characters do not fit a string's inline buffer, so this capture owns heap memory that
    // must move into the wait intact. The size check would notice if it had not.
    auto pred = [&flag, pad = std::string(200, 'x')] { return flag && pad.size() == 200; };
    co_await waitUntil(std::move(pred));
    ++s.after;
}

// The two forms the compiler handles correctly (an inline capturing-by-value lambda it does not).
TEST(Sequence, WaitUntilWithCapturingPredicates) {
    Rig rig;
    bool flag = false;
    Steps a, b;
    rig.owner.startSequence(inlineByReference(flag, a));
    rig.owner.startSequence(namedWithHeapCapture(flag, b));
    rig.engine.runFor(0.1);
    // Frames have passed with the flag still false, so neither predicate let its sequence through.
    EXPECT_EQ(a.after + b.after, 0);
    flag = true;
    rig.engine.frame(kFrame);
    EXPECT_EQ(a.after, 1);
    EXPECT_EQ(b.after, 1);
    // Already true: no wait at all.
    Steps c;
    rig.owner.startSequence(namedWithHeapCapture(flag, c));
    // Checked without a frame in between: the predicate was true on first test, so the body ran to
    // its end within startSequence().
    EXPECT_EQ(c.after, 1);
}

// Frames of several sizes, started and ended in waves: frames and scheduler entries are reused
// from one wave to the next, and no sequence may see another one's state.
template <int N>
Sequence sized(int seed, int& sum, int& done) {
    // Used on both sides of the wait, so the array has to be kept in the coroutine's frame, and N
    // sets that frame's size.
    int local[N];
    for (int i = 0; i < N; ++i) local[i] = seed + i;
    co_await nextFrame();
    int s = 0;
    // Each element less its index is the seed, so the total is N times the seed and the division
    // below gives it back.
    for (int i = 0; i < N; ++i) s += local[i] - i;
    sum += s / N;  // the seed again, if nothing else wrote into this frame
    ++done;
}

TEST(Sequence, ReusedFramesKeepEachSequenceApart) {
    Rig rig;
    for (int wave = 0; wave < 4; ++wave) {
        SCOPED_TRACE(wave);
        int sum = 0, done = 0, expected = 0;
        std::vector<SequenceId> ids;
        for (int k = 0; k < 30; ++k) {
            // Seeds differ between waves, such as 7 in wave 0 and 2007 in wave 2, so values left
            // over from an earlier wave would change the sum.
            const int seed = wave * 1000 + k;
            SequenceId id = 0;
            switch (k % 3) {
                case 0: id = rig.owner.startSequence(sized<4>(seed, sum, done)); break;
                case 1: id = rig.owner.startSequence(sized<100>(seed, sum, done)); break;
                default: id = rig.owner.startSequence(sized<2000>(seed, sum, done)); break;
            }
            ids.push_back(id);
            // Every fifth sequence is stopped below before it resumes, so its seed is left out.
            // This test has to match the stride of that loop.
            if (k % 5 != 4) expected += seed;
        }
        for (size_t k = 4; k < ids.size(); k += 5) rig.owner.stopSequence(ids[k]);
        // Sorting brings equal ids next to each other, which is where adjacent_find looks.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are never reused";
        rig.engine.frame(kFrame);
        // 30 started less the 6 stopped (k = 4, 9, 14, 19, 24 and 29).
        EXPECT_EQ(done, 24);
        EXPECT_EQ(sum, expected);
        // Stopped and finished sequences alike have left the scheduler before the next wave
        // starts.
        EXPECT_EQ(rig.engine.sequences().count(), 0u);
    }
}

}  // namespace
}  // namespace zk
