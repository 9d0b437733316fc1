// Component lifecycle: which callbacks arrive, in which order, for each change of a live object.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/loop/engine.h"
#include "support/lifecycle_spy.h"

namespace zk {
namespace {

using test::addSpy;
using test::CallLog;
using test::Spy;

// One frame holding exactly one physics step, so every tick phase shows up once per frame.
constexpr double kStepFrame = 0.02;

// A live parent "p" (spy "a") with a child "c" (spy "b"), both through their first frame.
struct World {
    // A new World is built for every case, so no callback or flag carries over from one to the
    // next.
    Engine engine;
    CallLog log;
    GameObject* p = nullptr;
    GameObject* c = nullptr;
    Spy* a = nullptr;
    Spy* b = nullptr;

    World() {
        p = &engine.scene().create("p");
        c = &engine.scene().create("c", p);
        a = &addSpy(*p, log, "a");
        b = &addSpy(*c, log, "b");
        // Delivers the pending start calls, so the cases begin with components that have awoken,
        // been enabled and started.
        engine.frame(kStepFrame);
    }
    void frame() { engine.frame(kStepFrame); }
};

struct LifecycleCase {
    const char* name;
    std::function<void(World&)> setup;  // runs before recording starts
    std::function<void(World&)> act;
    // Compared with the whole log, so a surplus callback fails a case just as a missing one does.
    CallLog expected;
};

TEST(Lifecycle, CallSequences) {
    auto none = [](World&) {};
    const std::vector<LifecycleCase> cases = {
        {"new component: awake and onEnable at once, start before the first tick", none,
         [](World& w) {
             GameObject& n = w.engine.scene().create("n");
             // Records ticks for "n" alone. The spies "a" and "b" tick in the same frames but
             // leave no entries.
             addSpy(n, w.log, "n", true);
             w.frame();
             // The second frame shows that start is not repeated while the ticks are.
             w.frame();
         },
         {"n:awake", "n:onEnable", "n:start", "n:fixedUpdate", "n:update", "n:lateUpdate",
          "n:fixedUpdate", "n:update", "n:lateUpdate"}},
        {"ticks run phase by phase in creation order", none,
         [](World& w) {
             // Both spies of World leave ticks unrecorded until this is set.
             w.a->recordTicks = w.b->recordTicks = true;
             w.frame();
         },
         {"a:fixedUpdate", "b:fixedUpdate", "a:update", "b:update", "a:lateUpdate", "b:lateUpdate"}},
        {"deactivating the parent disables the child too", none,
         [](World& w) { w.p->setActive(false); }, {"a:onDisable", "b:onDisable"}},
        {"setting the same value again calls nothing", none,
         [](World& w) {
             w.p->setActive(true);
             w.c->setActive(true);
             w.p->setActive(false);
             w.p->setActive(false);
             w.c->setActive(false);  // already inactive in the scene: only its own flag changes
         },
         {"a:onDisable", "b:onDisable"}},
        {"reactivation enables again without a second awake or start", none,
         [](World& w) {
             w.p->setActive(false);
             w.p->setActive(true);
             // A frame has to run here, because a wrongly repeated start would only come with the
             // next tick.
             w.frame();
         },
         {"a:onDisable", "b:onDisable", "a:onEnable", "b:onEnable"}},
        {"an inactive child stays silent while its parent toggles",
         [](World& w) { w.c->setActive(false); },
         [](World& w) {
             w.p->setActive(false);
             // The parent is active again, but the child's own flag is still off, so "b" is absent
             // from the expected log.
             w.p->setActive(true);
         },
         {"a:onDisable", "a:onEnable"}},
        {"a child toggled under an inactive parent waits for the parent",
         [](World& w) { w.p->setActive(false); },
         [](World& w) {
             w.c->setActive(false);
             // Neither change alters whether the child is active in the scene, as its parent is
             // off, so nothing is logged for them.
             w.c->setActive(true);
             w.p->setActive(true);
         },
         {"a:onEnable", "b:onEnable"}},
        {"a component added to an inactive object awakes when the object becomes active", none,
         [](World& w) {
             w.p->setActive(false);
             addSpy(*w.c, w.log, "n");
             // Awake runs over the whole subtree before the first onEnable: "n:awake" comes ahead
             // of "a:onEnable" although "n" sits on the child.
             w.p->setActive(true);
         },
         {"a:onDisable", "b:onDisable", "n:awake", "a:onEnable", "b:onEnable", "n:onEnable"}},
        {"a disabled component neither ticks nor gets a second onDisable", none,
         [](World& w) {
             w.a->recordTicks = true;
             w.a->setEnabled(false);
             w.a->setEnabled(false);
             // Adds nothing to the log while "a" is disabled; the three expected ticks come from
             // the second frame.
             w.frame();
             w.a->setEnabled(true);
             w.a->setEnabled(true);
             w.frame();
         },
         {"a:onDisable", "a:onEnable", "a:fixedUpdate", "a:update", "a:lateUpdate"}},
        {"enabling a component of an inactive object waits for the object", none,
         [](World& w) {
             w.p->setActive(false);
             w.a->setEnabled(false);
             w.a->setEnabled(true);
             w.a->setEnabled(false);
             // The component was last switched off, so this brings back "b" alone, and "a" follows
             // when it is enabled on the next line.
             w.p->setActive(true);
             w.a->setEnabled(true);
         },
         {"a:onDisable", "b:onDisable", "b:onEnable", "a:onEnable"}},
        {"start waits until the component is first enabled", none,
         [](World& w) {
             GameObject& n = w.engine.scene().create("n");
             n.setActive(false);
             Spy& s = addSpy(n, w.log, "n", true);
             // Awake depends on the object being active, onEnable also on the component being
             // enabled, so the two calls come apart here.
             s.setEnabled(false);
             n.setActive(true);
             // A frame in which the component is awake but disabled: start must not come yet.
             w.frame();
             s.setEnabled(true);
             w.frame();
         },
         {"n:awake", "n:onEnable", "n:start", "n:fixedUpdate", "n:update", "n:lateUpdate"}},
        {"a component added during update starts in the next frame", none,
         [](World& w) {
             // The flag lives in the stored closure, which is why the lambda is mutable. Without
             // it the second frame's update would add another component.
             w.a->onCall = [&w, added = false](Spy&, const std::string& what) mutable {
                 if (what == "update" && !added) {
                     added = true;
                     addSpy(*w.c, w.log, "n", true);
                 }
             };
             w.frame();
             // In the first frame "n" awakes and is enabled during the update of "a" but gets no
             // lateUpdate; start and the full set of ticks belong to this one.
             w.frame();
         },
         {"n:awake", "n:onEnable", "n:start", "n:fixedUpdate", "n:update", "n:lateUpdate"}},
        {"a deactivation from start skips that frame's tick", none,
         [](World& w) {
             GameObject& n = w.engine.scene().create("n");
             Spy& s = addSpy(n, w.log, "n", true);
             s.onCall = [](Spy& self, const std::string& what) {
                 // The spy logs a call before it runs onCall, so "n:start" stands ahead of the
                 // onDisable that it causes.
                 if (what == "start") self.gameObject().setActive(false);
             };
             w.frame();
         },
         {"n:awake", "n:onEnable", "n:start", "n:onDisable"}},
        {"destruction waits for the end of the frame, then disables and destroys once", none,
         [](World& w) {
             w.engine.scene().destroy(w.p);
             // The child goes with its parent anyway, and the parent is requested twice; each spy
             // must still get one onDestroy.
             w.engine.scene().destroy(w.c);
             w.engine.scene().destroy(w.p);
             // A mark in the log: the callbacks stand after it, so the requests themselves call
             // nothing.
             w.log.push_back("requested");
             w.frame();
             // A further frame would show any callback delivered a second time.
             w.frame();
         },
         {"requested", "a:onDisable", "b:onDisable", "a:onDestroy", "b:onDestroy"}},
        {"an object that was never active is destroyed silently", none,
         [](World& w) {
             GameObject& n = w.engine.scene().create("n");
             // Switched off before the spy is added, so awake never runs and no onDestroy is due
             // either.
             n.setActive(false);
             addSpy(n, w.log, "n");
             w.engine.scene().destroy(&n);
             w.frame();
         },
         {}},
        {"destroying an inactive object skips onDisable",
         [](World& w) { w.p->setActive(false); },
         [](World& w) {
             w.engine.scene().destroy(w.p);
             w.frame();
         },
         {"a:onDestroy", "b:onDestroy"}},
        {"destroying one component leaves its object and siblings", none,
         [](World& w) {
             addSpy(*w.p, w.log, "n");
             w.a->destroy();
             w.a->destroy();
             // Within the frame "n" starts first; "a" is removed afterwards, at the end, so its
             // onDisable follows "n:start".
             w.frame();
             // Shows who is left: "n" and "b" answer, and the destroyed "a" does not.
             w.p->setActive(false);
         },
         {"n:awake", "n:onEnable", "n:start", "a:onDisable", "a:onDestroy", "n:onDisable",
          "b:onDisable"}},
        {"moving a child under an inactive parent disables it, moving it back enables it", none,
         [](World& w) {
             GameObject& q = w.engine.scene().create("q");
             q.setActive(false);
             w.c->setParent(&q);
             w.c->setParent(w.p);
             // From an active parent to the top level the child stays active, so this third move
             // calls nothing.
             w.c->setParent(nullptr);
         },
         {"b:onDisable", "b:onEnable"}},
        {"onDestroy can destroy another object in the same flush", none,
         [](World& w) {
             GameObject& n = w.engine.scene().create("n");
             addSpy(n, w.log, "n");
             w.a->onCall = [&w, &n](Spy&, const std::string& what) {
                 // Requests a destruction while the end-of-frame removal is already under way; "n"
                 // has to be taken up in that same pass.
                 if (what == "onDestroy") w.engine.scene().destroy(&n);
             };
             w.a->destroy();
             w.frame();
             // Separates the frames in the log, so an onDestroy of "n" put off by one frame would
             // land after this mark and fail.
             w.log.push_back("next frame");
             w.frame();
         },
         {"n:awake", "n:onEnable", "n:start", "a:onDisable", "a:onDestroy", "n:onDisable",
          "n:onDestroy", "next frame"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        World w;
        tc.setup(w);
        // Drops the callbacks of World's first frame and those of setup, leaving what act causes.
        w.log.clear();
        tc.act(w);
        EXPECT_EQ(w.log, tc.expected);
    }
}

TEST(Lifecycle, FirstFrameOfTheFixture) {
    World w;
    // Awake and onEnable come in pairs as the spies are added, "a" before "b" exists. Both starts
    // wait for the frame, and ticks are missing because these spies do not record them.
    EXPECT_EQ(w.log, (CallLog{"a:awake", "a:onEnable", "b:awake", "b:onEnable", "a:start", "b:start"}));
    EXPECT_TRUE(w.a->hasStarted());
}

// Every change of "active in the scene" (from its own flag or any parent's, or from moving it)
// gives exactly one matching callback, and nothing else does.
TEST(Lifecycle, CallbacksFollowEveryChangeOfActiveInScene) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& root = s.create("root");
    GameObject& mid = s.create("mid", &root);
    GameObject& leaf = s.create("leaf", &mid);
    GameObject& other = s.create("other");
    Spy& spy = addSpy(leaf, log, "leaf");
    std::vector<GameObject*> objects{&root, &mid, &leaf, &other};

    // A fixed seed makes a failure come back at the same step number.
    std::mt19937 rng(7);
    bool was = leaf.activeInScene();
    int enables = 1, disables = 0;  // addSpy delivered the first onEnable
    for (int i = 0; i < 400; ++i) {
        int pick = static_cast<int>(rng() % 5);
        if (pick < 4) {
            // The value is drawn without a look at the present flag, so many calls change nothing
            // and have to stay silent.
            objects[pick]->setActive(rng() % 2 == 0);
        } else {
            // Move the middle object between the two roots.
            mid.setParent(mid.parent() == &root ? &other : &root, rng() % 2 == 0);
        }
        // Works out the answer from the three flags on the leaf's chain. The middle object always
        // hangs under one of the two roots, so its parent is never null.
        bool want = leaf.activeSelf() && mid.activeSelf() && mid.parent()->activeSelf();
        ASSERT_EQ(leaf.activeInScene(), want) << "step " << i;
        // Counts a callback only when the result flips. Moving between two active roots, or
        // toggling a root the leaf is not under, leaves both counts as they are.
        if (want != was) (want ? enables : disables)++;
        was = want;
        // Checked at every step and against running totals, so a callback that comes late, twice
        // or without cause is caught where it happens.
        ASSERT_EQ(spy.count("onEnable"), enables) << "step " << i;
        ASSERT_EQ(spy.count("onDisable"), disables) << "step " << i;
    }
    EXPECT_EQ(spy.count("awake"), 1);
}

TEST(Lifecycle, ActiveInSceneNeedsEveryAncestor) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& a = s.create("a");
    GameObject& b = s.create("b", &a);
    GameObject& c = s.create("c", &b);
    // The lowest bit is the grandparent's flag, the next the parent's, the third the child's own.
    // With mask 5 the middle one is off: "a" is active, "c" is not, though its own flag is on.
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        a.setActive(mask & 1);
        b.setActive(mask & 2);
        c.setActive(mask & 4);
        EXPECT_EQ(a.activeInScene(), bool(mask & 1));
        EXPECT_EQ(b.activeInScene(), (mask & 3) == 3);
        EXPECT_EQ(c.activeInScene(), mask == 7);
        EXPECT_EQ(c.activeSelf(), bool(mask & 4));
    }
}

// Components that have only some of the per-frame hooks: each still starts once before its first
// tick, the hooks they have run in creation order with the others', and a component switched
// off and on again keeps ticking.
struct HookLog {
    // One log shared by the four classes below. It is static and outlives a test's engine, so a
    // test has to clear it before use.
    static CallLog& log() {
        static CallLog l;
        return l;
    }
};
class OnlyUpdate : public ComponentT<OnlyUpdate> {
public:
    // Set after addComponent has returned, which is early enough because the first use is in
    // start, during the next frame.
    std::string tag;
    void start() override { HookLog::log().push_back(tag + ":start"); }
    void update() override { HookLog::log().push_back(tag + ":update"); }
};
class OnlyLate : public ComponentT<OnlyLate> {
public:
    std::string tag;
    void start() override { HookLog::log().push_back(tag + ":start"); }
    void lateUpdate() override { HookLog::log().push_back(tag + ":lateUpdate"); }
};
class OnlyFixed : public ComponentT<OnlyFixed> {
public:
    std::string tag;
    void start() override { HookLog::log().push_back(tag + ":start"); }
    void fixedUpdate() override { HookLog::log().push_back(tag + ":fixedUpdate"); }
};
// Has nothing to run per frame, yet it must still receive its start.
class NoHooks : public ComponentT<NoHooks> {
public:
    std::string tag;
    void start() override { HookLog::log().push_back(tag + ":start"); }
};

TEST(Lifecycle, ComponentsWithSomeHooksTickInCreationOrder) {
    Engine engine;
    CallLog& log = HookLog::log();
    log.clear();
    GameObject& o = engine.scene().create("o");
    o.addComponent<OnlyLate>().tag = "L1";
    o.addComponent<OnlyUpdate>().tag = "U1";
    o.addComponent<NoHooks>().tag = "N";
    o.addComponent<OnlyFixed>().tag = "F";
    OnlyUpdate& u2 = o.addComponent<OnlyUpdate>();
    u2.tag = "U2";
    o.addComponent<OnlyLate>().tag = "L2";
    engine.frame(kStepFrame);
    // Start runs in the same pass as fixedUpdate, in creation order: "F" starts and takes its
    // physics step before "U2" has started. The first update comes after the last start.
    EXPECT_EQ(log, (CallLog{"L1:start", "U1:start", "N:start", "F:start", "F:fixedUpdate", "U2:start",
                            "L2:start", "U1:update", "U2:update", "L1:lateUpdate", "L2:lateUpdate"}));
    for (int pass = 0; pass < 2; ++pass) {
        log.clear();
        engine.frame(kStepFrame);
        // "N" no longer appears, as it has no tick hook, and no start is repeated.
        EXPECT_EQ(log, (CallLog{"F:fixedUpdate", "U1:update", "U2:update", "L1:lateUpdate", "L2:lateUpdate"}));
    }
    u2.setEnabled(false);
    log.clear();
    engine.frame(kStepFrame);
    // Only "U2" drops out; the order of the others is unchanged.
    EXPECT_EQ(log, (CallLog{"F:fixedUpdate", "U1:update", "L1:lateUpdate", "L2:lateUpdate"}));
    u2.setEnabled(true);
    o.addComponent<OnlyUpdate>().tag = "U3";  // created now: starts and ticks from the next frame on
    log.clear();
    engine.frame(kStepFrame);
    // "U2" takes up its old place ahead of "U3" without a second start. "U3" starts after the
    // physics step of "F", which was created before it.
    EXPECT_EQ(log, (CallLog{"F:fixedUpdate", "U3:start", "U1:update", "U2:update", "U3:update",
                            "L1:lateUpdate", "L2:lateUpdate"}));
}

// An onEnable that switches on another object, whose onEnable switches on a third: every level
// of the chain gets its callbacks, in order, and switching the root off reaches them all.
TEST(Lifecycle, ActivationFromInsideOnEnable) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& root = s.create("root");
    GameObject& a = s.create("a", &root);
    GameObject& b = s.create("b", &root);
    GameObject& c = s.create("c", &root);
    // Switched off before the spies are added, so awake is still pending and will appear in the
    // chain.
    for (GameObject* g : {&a, &b, &c}) g->setActive(false);
    Spy& sa = addSpy(a, log, "a", false);
    Spy& sb = addSpy(b, log, "b", false);
    addSpy(c, log, "c", false);
    sa.onCall = [&](Spy&, const std::string& what) {
        // Runs inside the outer setActive call, so the activations nest: switching on "a" reaches
        // "b", and through it "c", before that call returns.
        if (what == "onEnable") b.setActive(true);
    };
    sb.onCall = [&](Spy&, const std::string& what) {
        if (what == "onEnable") c.setActive(true);
    };
    log.clear();
    a.setActive(true);
    // Every pair is complete before the next begins, because an object is switched on from the
    // onEnable of the one before it, after that call has been logged.
    EXPECT_EQ(log, (CallLog{"a:awake", "a:onEnable", "b:awake", "b:onEnable", "c:awake", "c:onEnable"}));
    log.clear();
    // The three were activated from nested calls, yet each must be known as enabled, or its
    // onDisable would be missing here.
    root.setActive(false);
    EXPECT_EQ(log, (CallLog{"a:onDisable", "b:onDisable", "c:onDisable"}));
}

}  // namespace
}  // namespace zk
