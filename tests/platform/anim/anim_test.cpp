// Animation curves, easing, and the Animator's playing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/anim/anim.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace zk::test {
namespace {

struct CurveCase {
    const char* name;
    AnimationCurve curve;
    float t, expected;
};

void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

class CurveEval : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEval, Value) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve.evaluate(c.t), c.expected, 1e-5f);
}

const AnimationCurve kHill{{{0, 0, 0, 0}, {1, 10, 0, 0}, {2, 0, 0, 0}}};
const AnimationCurve kSteepStart{{{0, 0, 0, 4}, {1, 1, 0, 0}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveEval,
    ::testing::Values(CurveCase{"empty", AnimationCurve{}, 0.5f, 0},
                      CurveCase{"constantBefore", AnimationCurve::constant(3), -5, 3},
                      CurveCase{"constantAfter", AnimationCurve::constant(3), 100, 3},
                      CurveCase{"linearMid", AnimationCurve::linear(0, 0, 2, 4), 1, 2},
                      CurveCase{"linearQuarter", AnimationCurve::linear(0, 0, 2, 4), 0.5f, 1},
                      CurveCase{"clampedBefore", AnimationCurve::linear(0, 0, 2, 4), -1, 0},
                      CurveCase{"clampedAfter", AnimationCurve::linear(0, 0, 2, 4), 3, 4},
                      CurveCase{"onAKey", kHill, 1, 10},
                      CurveCase{"betweenKeys", kHill, 1.5f, 5},
                      CurveCase{"flatTangentsQuarter", AnimationCurve::easeInOut(0, 0, 1, 1), 0.25f, 0.15625f},
                      // Hermite with a leaving slope of 4: 0.140625*4 + 0.15625*1
                      CurveCase{"outTangentQuarter", kSteepStart, 0.25f, 0.71875f},
                      CurveCase{"outTangentHalf", kSteepStart, 0.5f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Curve, SlopesAtKeysAreTheTangents) {
    const AnimationCurve c{{{0, 0, 0, 4}, {1, 1, -2, 0}}};
    const float h = 1e-3f;
    EXPECT_NEAR((c.evaluate(h) - c.evaluate(0)) / h, 4, 0.02f);
    EXPECT_NEAR((c.evaluate(1) - c.evaluate(1 - h)) / h, -2, 0.02f);
}

TEST(Ease, EndsAtZeroAndOneAndClamps) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutBack, Ease::OutElastic,
                   Ease::InOutSine}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_NEAR(applyEase(e, 0), 0, 1e-5f);
        EXPECT_NEAR(applyEase(e, 1), 1, 1e-5f);
        EXPECT_NEAR(applyEase(e, -3), 0, 1e-5f);
        EXPECT_NEAR(applyEase(e, 7), 1, 1e-5f);
    }
    EXPECT_GT(applyEase(Ease::OutBack, 0.7f), 1.0f);  // overshoots on the way
    EXPECT_LT(applyEase(Ease::InQuad, 0.5f), 0.5f);
    EXPECT_GT(applyEase(Ease::OutQuad, 0.5f), 0.5f);
}

Tween tween(Tween::Property p, Vec4 from, Vec4 to, float delay, float duration, std::string path = "") {
    Tween t;
    t.path = std::move(path);
    t.property = p;
    t.from = from;
    t.to = to;
    t.delay = delay;
    t.duration = duration;
    t.ease = Ease::Linear;
    return t;
}

class AnimatorTest : public ::testing::Test {
protected:
    Engine engine;  // 60 frames per second
    GameObject* panel = nullptr;
    GameObject* label = nullptr;
    Text* text = nullptr;
    Animator* anim = nullptr;

    void SetUp() override {
        panel = &engine.scene().create("panel");
        label = &engine.scene().create("label", panel);
        text = &label->addComponent<Text>();
        anim = &panel->addComponent<Animator>();
        AnimationClip show{"show", {tween(Tween::Property::LocalScale, Vec4(0), Vec4(1), 0, 0.5f)}};
        AnimationClip hide{"hide",
                           {tween(Tween::Property::Alpha, Vec4(1), Vec4(0), 0, 0.5f, "label"),
                            tween(Tween::Property::Active, Vec4(1), Vec4(0), 0.5f, 0, "label")}};
        anim->addTriggerClip("show", show);
        anim->addTriggerClip("hide", hide);
    }
    float scale() const { return panel->localScale().x; }
    // 1/60 s frames; the clock starts in the frame after the trigger.
    void seconds(float s) { engine.runFrames(static_cast<int>(s * 60 + 0.5f)); }
};

TEST_F(AnimatorTest, TriggerAppliesTheStartAtOnceAndHoldsTheEnd) {
    anim->setTrigger("show");
    EXPECT_FLOAT_EQ(scale(), 0);
    EXPECT_TRUE(anim->isPlaying());
    seconds(0.25f);
    EXPECT_NEAR(scale(), 0.5f, 1e-3f);
    seconds(1);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->currentClip(), "show");
    seconds(1);
    EXPECT_FLOAT_EQ(scale(), 1);
}

TEST_F(AnimatorTest, LaterTriggerWinsAndRestartsFromItsStart) {
    anim->setTrigger("show");
    anim->setTrigger("hide");
    EXPECT_EQ(anim->currentClip(), "hide");
    seconds(0.25f);
    EXPECT_FLOAT_EQ(scale(), 0);  // show was replaced before its clock started
    EXPECT_NEAR(text->color.w, 0.5f, 1e-3f);
    // Firing it again mid-way restarts from `from`, not from the value reached.
    anim->setTrigger("hide");
    EXPECT_FLOAT_EQ(text->color.w, 1);
    seconds(1);
    EXPECT_FLOAT_EQ(text->color.w, 0);
    EXPECT_FALSE(label->activeSelf());  // the Active switch at the end of its window
}

TEST_F(AnimatorTest, FromCurrentContinuesFromTheValueReached) {
    AnimationClip shrink{"shrink", {tween(Tween::Property::LocalScale, Vec4(9), Vec4(0), 0, 0.5f)}};
    shrink.tweens[0].fromCurrent = true;
    anim->addTriggerClip("shrink", shrink);
    anim->setTrigger("show");
    seconds(0.25f);
    const float reached = scale();
    anim->setTrigger("shrink");
    EXPECT_FLOAT_EQ(scale(), reached);
    seconds(0.25f);
    EXPECT_NEAR(scale(), reached / 2, 1e-3f);
}

TEST_F(AnimatorTest, DelayedAndChainedTweensOnOneProperty) {
    // A pop: 1 -> 1.5 in 0.1 s then 1.5 -> 1 in the next 0.1 s; a move that waits 0.2 s.
    AnimationClip pop{"pop",
                      {tween(Tween::Property::LocalScale, Vec4(1), Vec4(1.5f), 0, 0.1f),
                       tween(Tween::Property::LocalScale, Vec4(1.5f), Vec4(1), 0.1f, 0.1f),
                       tween(Tween::Property::LocalPosition, Vec4(0, -100, 0, 0), Vec4(0), 0.2f, 0.2f)}};
    anim->addTriggerClip("pop", pop);
    panel->setLocalPosition(Vec3(5));
    anim->setTrigger("pop");
    EXPECT_FLOAT_EQ(scale(), 1);                         // not the second tween's 1.5
    EXPECT_FLOAT_EQ(panel->localPosition().y, -100);     // held at `from` during its delay
    engine.runFrames(3);                                 // 0.05 s
    EXPECT_NEAR(scale(), 1.25f, 1e-3f);
    engine.runFrames(6);                                 // 0.15 s
    EXPECT_NEAR(scale(), 1.25f, 1e-3f);
    EXPECT_FLOAT_EQ(panel->localPosition().y, -100);
    engine.runFrames(9);                                 // 0.3 s
    EXPECT_NEAR(scale(), 1, 1e-5f);
    EXPECT_NEAR(panel->localPosition().y, -50, 1e-2f);
    seconds(1);
    EXPECT_EQ(panel->localPosition(), Vec3(0));
}

TEST_F(AnimatorTest, BoolsPlayOnChangeOnly) {
    anim->addBoolClips("open", AnimationClip{"opening", {tween(Tween::Property::LocalScale, Vec4(0), Vec4(1), 0, 1)}},
                       AnimationClip{"closing", {tween(Tween::Property::LocalScale, Vec4(1), Vec4(0), 0, 1)}});
    EXPECT_FALSE(anim->getBool("open"));
    anim->setBool("open", false);  // already false: nothing plays
    EXPECT_EQ(anim->currentClip(), "");
    anim->setBool("open", true);
    EXPECT_EQ(anim->currentClip(), "opening");
    seconds(0.5f);
    anim->setBool("open", true);  // no restart
    EXPECT_NEAR(scale(), 0.5f, 1e-3f);
    EXPECT_TRUE(anim->getBool("open"));
    anim->setBool("open", false);
    EXPECT_EQ(anim->currentClip(), "closing");
    EXPECT_FLOAT_EQ(scale(), 1);
}

TEST_F(AnimatorTest, UnscaledAnimatorsRunWhilePaused) {
    Time::setTimeScale(0);
    anim->setTrigger("show");
    seconds(0.25f);
    EXPECT_FLOAT_EQ(scale(), 0);
    anim->useUnscaledTime = true;
    seconds(0.25f);
    EXPECT_NEAR(scale(), 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, IdleLoopsAndClipsCanReturnToIt) {
    anim->idle = AnimationClip{"idle", {tween(Tween::Property::LocalEuler, Vec4(0), Vec4(0, 0, 90, 0), 0, 1)}};
    AnimationClip pulse{"pulse", {tween(Tween::Property::LocalScale, Vec4(2), Vec4(1), 0, 0.2f)}};
    pulse.returnToIdle = true;
    anim->addTriggerClip("pulse", pulse);
    panel->setActive(false);
    panel->setActive(true);  // idle starts on enable
    EXPECT_EQ(anim->currentClip(), "idle");
    seconds(1.5f);
    EXPECT_TRUE(anim->isPlaying());  // loops
    anim->setTrigger("pulse");
    seconds(0.5f);
    EXPECT_EQ(anim->currentClip(), "idle");
    EXPECT_FLOAT_EQ(scale(), 1);
    // A clip without returnToIdle holds its end state.
    anim->setTrigger("show");
    seconds(1);
    EXPECT_EQ(anim->currentClip(), "show");
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimatorTest, GroupTakesTheAlphaAndBadNamesAreLoggedOnce) {
    auto& group = label->addComponent<CanvasGroup>();
    anim->setTrigger("hide");
    seconds(0.25f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(text->color.w, 1);  // the group fades it, its own colour stays

    LogCapture log;
    log.echo = false;
    anim->setTrigger("nope");
    anim->setTrigger("nope");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("nope"));
}

TEST_F(AnimatorTest, InactiveAnimatorIgnoresTriggersAndClonesKeepClipsNotPlayback) {
    anim->setTrigger("show");
    seconds(0.25f);
    GameObject& copy = engine.scene().instantiate(*panel);
    auto* a2 = copy.getComponent<Animator>();
    ASSERT_NE(a2, nullptr);
    EXPECT_FALSE(a2->isPlaying());
    a2->setTrigger("hide");  // the copy's clip acts on the copy's own child
    seconds(0.25f);
    EXPECT_NEAR(copy.find("label")->getComponent<Text>()->color.w, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(text->color.w, 1);

    panel->setActive(false);
    anim->setTrigger("hide");
    EXPECT_EQ(anim->currentClip(), "show");
}

TEST_F(AnimatorTest, ClipsReplayedBackToBackEndWhereTheLastOneSays) {
    // Clips of different sizes one after another: each start lays out its tweens afresh.
    AnimationClip pop{"pop",
                      {tween(Tween::Property::LocalScale, Vec4(1), Vec4(1.5f), 0, 0.1f),
                       tween(Tween::Property::LocalScale, Vec4(1.5f), Vec4(1), 0.1f, 0.1f),
                       tween(Tween::Property::LocalPosition, Vec4(0, -100, 0, 0), Vec4(0), 0.2f, 0.2f)}};
    anim->addTriggerClip("pop", pop);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        anim->setTrigger("show");
        seconds(0.25f);
        anim->setTrigger("show");  // the same clip again, mid-way: from its start
        EXPECT_FLOAT_EQ(scale(), 0);
        seconds(0.25f);
        EXPECT_NEAR(scale(), 0.5f, 1e-3f);

        anim->setTrigger("pop");  // a longer clip with two tweens on one property
        EXPECT_FLOAT_EQ(scale(), 1);
        EXPECT_FLOAT_EQ(panel->localPosition().y, -100);
        engine.runFrames(3);
        EXPECT_NEAR(scale(), 1.25f, 1e-3f);
        engine.runFrames(6);
        EXPECT_NEAR(scale(), 1.25f, 1e-3f);  // the second tween took over at 0.1 s
        seconds(1);
        EXPECT_FLOAT_EQ(scale(), 1);
        EXPECT_EQ(panel->localPosition(), Vec3(0));

        anim->setTrigger("hide");  // another clip, on the child
        seconds(1);
        EXPECT_FLOAT_EQ(text->color.w, 0);
        EXPECT_FALSE(label->activeSelf());
        EXPECT_EQ(anim->currentClip(), "hide");
        label->setActive(true);
        text->color.w = 1;
    }
    anim->setTrigger("show");
    seconds(1);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_EQ(anim->currentClip(), "show");
    EXPECT_FALSE(anim->isPlaying());
}

// Fires a trigger on an animator when its object is switched on.
class TriggerOnEnable : public ComponentT<TriggerOnEnable> {
public:
    Ref<Animator> animator;
    std::string trigger;
    void onEnable() override {
        if (animator) animator->setTrigger(trigger);
    }
};

TEST_F(AnimatorTest, ClipStartedFromInsideATweenTakesOverEveryTime) {
    // reveal switches the label on, whose component starts "show" on the same animator while
    // reveal is being applied: at its start (the trigger's own call) or at its end (a frame's
    // update). show then plays in full; nothing of reveal runs after the switch.
    label->setActive(false);
    auto& t = label->addComponent<TriggerOnEnable>();
    t.animator = anim;
    t.trigger = "show";
    anim->addTriggerClip("revealNow",
                         AnimationClip{"revealNow",
                                       {tween(Tween::Property::Active, Vec4(0), Vec4(1), 0, 0, "label"),
                                        tween(Tween::Property::LocalScale, Vec4(7), Vec4(7), 0, 1)}});
    anim->addTriggerClip("revealLater",
                         AnimationClip{"revealLater",
                                       {tween(Tween::Property::LocalScale, Vec4(7), Vec4(7), 0, 0.5f),
                                        tween(Tween::Property::Active, Vec4(0), Vec4(1), 0.5f, 0, "label")}});
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 0) {
            anim->setTrigger("revealNow");
        } else {
            anim->setTrigger("revealLater");
            EXPECT_FLOAT_EQ(scale(), 7);
            seconds(0.5f);
        }
        EXPECT_TRUE(label->activeSelf());
        EXPECT_EQ(anim->currentClip(), "show");
        EXPECT_TRUE(anim->isPlaying());
        EXPECT_FLOAT_EQ(scale(), 0);
        seconds(0.25f);
        EXPECT_NEAR(scale(), 0.5f, 1e-3f);
        seconds(1);
        EXPECT_FLOAT_EQ(scale(), 1);
        label->setActive(false);
    }
}

TEST_F(AnimatorTest, ClipCutShortByADeactivationIsSettledNotLeftHalfWay) {
    // A clip cut half-way must not leave its object frozen there (a praise left on screen): it
    // stands as if it had run out, a looping clip back at its start, and nothing resumes.
    AnimationClip spin{"spin", {tween(Tween::Property::LocalEuler, Vec4(0), Vec4(0, 0, 90, 0), 0, 1)}, true};
    anim->addTriggerClip("spin", spin);
    struct Case {
        const char* trigger;
        bool byAnimator;  // the animator disabled rather than its object deactivated
        std::function<bool()> settled;
    };
    const Case cases[] = {
        {"show", false, [&] { return scale() == 1; }},
        {"show", true, [&] { return scale() == 1; }},
        {"hide", false, [&] { return text->color.w == 0 && !label->activeSelf(); }},
        {"spin", true, [&] { return std::abs(panel->localRotation().z) < 1e-6f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trigger) + (c.byAnimator ? " (animator)" : " (object)"));
        panel->setLocalScale(Vec3(5));
        label->setActive(true);
        text->color.w = 1;
        anim->setTrigger(c.trigger);
        seconds(0.25f);
        ASSERT_TRUE(anim->isPlaying());
        ASSERT_FALSE(c.settled());
        if (c.byAnimator) anim->setEnabled(false);
        else panel->setActive(false);
        EXPECT_TRUE(c.settled());
        EXPECT_FALSE(anim->isPlaying());
        if (c.byAnimator) anim->setEnabled(true);
        else panel->setActive(true);
        seconds(0.5f);
        EXPECT_TRUE(c.settled());
        EXPECT_FALSE(anim->isPlaying());
    }
}

TEST_F(AnimatorTest, BoolValuesSurviveBindingClipsAndTravelWithClones) {
    LogCapture log;
    log.echo = false;
    anim->setBool("open", true);  // no clips yet: kept, and said once
    EXPECT_TRUE(anim->getBool("open"));
    EXPECT_TRUE(log.contains("open"));
    anim->addBoolClips("open", AnimationClip{"opening", {tween(Tween::Property::LocalScale, Vec4(0), Vec4(1), 0, 1)}},
                       AnimationClip{"closing", {tween(Tween::Property::LocalScale, Vec4(1), Vec4(0), 0, 1)}});
    EXPECT_TRUE(anim->getBool("open"));
    anim->setBool("open", true);  // what it already is
    EXPECT_EQ(anim->currentClip(), "");
    anim->setBool("open", false);
    EXPECT_EQ(anim->currentClip(), "closing");
    anim->setBool("open", true);
    EXPECT_EQ(anim->currentClip(), "opening");

    // A clone takes the clips, the values, the idle clip and the clock choice, not the playback.
    anim->idle = AnimationClip{"idle", {tween(Tween::Property::LocalEuler, Vec4(0), Vec4(0, 0, 90, 0), 0, 1)}};
    anim->useUnscaledTime = true;
    GameObject& copy = engine.scene().instantiate(*panel);
    auto* a2 = copy.getComponent<Animator>();
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->currentClip(), "idle");  // started on enable
    EXPECT_TRUE(a2->getBool("open"));
    EXPECT_TRUE(a2->useUnscaledTime);
    Time::setTimeScale(0);
    a2->setBool("open", false);
    EXPECT_EQ(a2->currentClip(), "closing");
    seconds(0.5f);
    EXPECT_NEAR(copy.localScale().x, 0.5f, 1e-3f);
    a2->setTrigger("hide");
    seconds(1);
    EXPECT_FALSE(copy.find("label")->activeSelf());
    EXPECT_TRUE(label->activeSelf());
}

}  // namespace
}  // namespace zk::test
