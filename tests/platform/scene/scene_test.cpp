// Scene graph: lookup by name and path, layers, transforms, deferred destruction and handles.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/loop/engine.h"
#include "platform/scene/layers.h"
#include "platform/services/log.h"
#include "support/lifecycle_spy.h"

namespace zk {
namespace {

using test::addSpy;
using test::CallLog;
using test::Spy;

// Drives scenes through real Engine objects and checks what callers can observe: which object a
// path finds, where it ends up in the world, and when a handle goes empty. Live objects change in
// two stages: destroy() marks them at once, and engine.frame() frees them at its end, so tests
// look at handles on both sides of a frame. Templates stand outside that cycle and are freed
// immediately. Spy components append their callbacks to a shared CallLog, which turns callback
// order into something that can be compared. Positions are compared component by component with a
// small tolerance.
bool near(const Vec3& a, const Vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST(SceneFind, ByNameAndPath) {
    Engine engine;
    Scene& s = engine.scene();
    // The tree is root > a > b > c, with a second child "a" of root holding d, and a second
    // top-level "root" holding e. The duplicates show which of two equal names wins.
    GameObject& root = s.create("root");
    GameObject& a = s.create("a", &root);
    GameObject& b = s.create("b", &a);
    GameObject& c = s.create("c", &b);
    GameObject& a2 = s.create("a", &root);  // same name later in child order
    GameObject& d = s.create("d", &a2);
    GameObject& other = s.create("root");  // a second root with the same name
    GameObject& e = s.create("e", &other);

    struct Case {
        const char* path;
        GameObject* expected;
    };
    // Paths are relative to the object searched. "b" is null because a single name matches direct
    // children and not deeper ones. "a/d" is null because the first "a" is taken and the search
    // does not go back to try the second, which does hold d.
    const std::vector<Case> fromRoot = {
        {"a", &a},          {"a/b", &b},     {"a/b/c", &c}, {"b", nullptr},
        {"a/x", nullptr},   {"a/d", nullptr}, {"x", nullptr}, {"a/b/c/d", nullptr},
    };
    for (const auto& tc : fromRoot) {
        SCOPED_TRACE(tc.path);
        EXPECT_EQ(root.find(tc.path), tc.expected);
    }
    // From the scene the first part names a top-level object. "root/e" is found although the first
    // root has no e, so later roots of the same name are tried too. "root/a/d" stays null, since
    // below a root the first matching child is still final.
    const std::vector<Case> fromScene = {
        {"root", &root}, {"root/a/b", &b}, {"root/e", &e}, {"a", nullptr}, {"root/a/d", nullptr},
    };
    for (const auto& tc : fromScene) {
        SCOPED_TRACE(tc.path);
        EXPECT_EQ(s.find(tc.path), tc.expected);
    }
    EXPECT_EQ(d.parent(), &a2);
    // Sibling indices count from 0, so the second "a" comes right after the first.
    EXPECT_EQ(a2.siblingIndex(), 1);
}

TEST(SceneLayers, SetLayerRecursiveOrNot) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& root = s.create("root");
    GameObject& c1 = s.create("c1", &root);
    GameObject& g1 = s.create("g1", &c1);
    GameObject& c2 = s.create("c2", &root);
    c2.setActive(false);  // inactive children are included
    struct Case {
        GameObject* target;
        bool recursive;
        std::vector<int> expected;  // root, c1, g1, c2
    };
    // B only has to differ from D, so that an object the call touched can be told from one it left
    // alone.
    const int B = 8, D = Layers::Default;
    const std::vector<Case> cases = {
        {&root, true, {B, B, B, B}},
        {&root, false, {B, D, D, D}},
        {&c1, true, {D, B, B, D}},
        {&g1, true, {D, D, B, D}},
        {nullptr, true, {D, D, D, D}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::PrintToString(tc.expected));
        // Each case starts from the default layer again; otherwise layers set by an earlier case
        // would show up in the next one. In the last case the target is null and nothing may
        // change.
        for (GameObject* o : {&root, &c1, &g1, &c2}) o->setLayer(D);
        Extensions::setLayer(tc.target, B, tc.recursive);
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // macro arguments.
        EXPECT_EQ((std::vector<int>{root.layer(), c1.layer(), g1.layer(), c2.layer()}), tc.expected);
    }
}

TEST(SceneLayers, EngineNamesStayAndAGameNamesTheOtherNumbers) {
    // Numbers no other test here names: the table is one for the whole process.
    EXPECT_TRUE(Layers::define(20, "Stand"));
    EXPECT_TRUE(Layers::define(21, "Hidden"));
    EXPECT_TRUE(Layers::define(21, "Veiled"));  // a second name replaces the first
    EXPECT_TRUE(Layers::define(20, "Stand"));   // naming again changes nothing
    // Two layers the engine names itself, then the numbers just below and just past the valid
    // range. Refusal leaves the table as it was, which the lookups below confirm.
    for (int refused : {Layers::Default, Layers::UI, -1, kLayerCount})
        EXPECT_FALSE(Layers::define(refused, "Stand"));
    // "Hidden" finds nothing once "Veiled" has replaced it. The empty string finds nothing either,
    // although unnamed layers report an empty name.
    const struct {
        std::string_view name;
        int layer;  // -1: no layer has the name
    } cases[] = {
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"UI", 5}, {"Stand", 20},
        {"Veiled", 21}, {"Hidden", -1},       {"Nope", -1},          {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(Layers::fromName(c.name), c.layer);
        // Names without a layer have no number to look up in the other direction.
        if (c.layer >= 0) {
            EXPECT_EQ(Layers::name(c.layer), c.name);
        }
    }
    for (int unnamed : {3, 22, -1, kLayerCount}) EXPECT_EQ(Layers::name(unnamed), "");
    // Each known name sets the bit of its layer, and an unknown one adds no bit: 20 and 0 give
    // 1048576 + 1 = 1048577.
    EXPECT_EQ(Layers::mask({"Stand", "Nope", "Default"}), (1u << 20) | 1u);
}

TEST(SceneTransform, WorldPoseFollowsParents) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& p = s.create("p");
    GameObject& c = s.create("c", &p);
    c.setLocalPosition({0, 0, 1});
    // A quarter turn about up carries local +z onto world +x, so the child's offset (0,0,1)
    // becomes (1,0,0). With the parent at (5,0,0) the child stands at (6,0,0).
    p.setLocalRotation(angleAxisDegrees(90, kUp));
    p.setLocalPosition({5, 0, 0});
    EXPECT_TRUE(near(c.position(), {6, 0, 0}));
    // Moving the parent after the child's pose was read must refresh the child.
    const uint32_t v = c.poseVersion();
    // The child's own local pose is not touched here, so its new version can only come from the
    // parent: (0,3,0) + (1,0,0) = (1,3,0).
    p.setLocalPosition({0, 3, 0});
    EXPECT_NE(c.poseVersion(), v);
    EXPECT_TRUE(near(c.position(), {1, 3, 0}));
    EXPECT_TRUE(near(c.forward(), {1, 0, 0}));
    EXPECT_TRUE(near(c.inverseTransformPoint(c.transformPoint({1, 2, 3})), {1, 2, 3}));
}

TEST(SceneTransform, ReparentKeepsWorldOrLocalPose) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& p = s.create("p");
    GameObject& q = s.create("q");
    p.setLocalPosition({1, 0, 0});
    q.setLocalPosition({0, 10, 0});
    q.setLocalRotation(angleAxisDegrees(90, kUp));
    for (bool keepWorld : {true, false}) {
        SCOPED_TRACE(keepWorld);
        GameObject& c = s.create("c", &p);
        // The child's world position is (1,0,2) under p. Kept local instead, the same offset is
        // turned by q and would land at (2,10,0), so the two modes cannot be mistaken for each
        // other.
        c.setLocalPosition({0, 0, 2});
        const Vec3 world = c.position();
        c.setParent(&q, keepWorld);
        EXPECT_EQ(c.parent(), &q);
        EXPECT_EQ(q.children().back().get(), &c);
        // This also holds in the second round, because the child of the first round left p for
        // good.
        EXPECT_EQ(p.childCount(), 0u);
        if (keepWorld)
            EXPECT_TRUE(near(c.position(), world));
        else
            EXPECT_TRUE(near(c.localPosition(), {0, 0, 2}));
        // Never under itself or its own descendants.
        GameObject& g = s.create("g", &c);
        // Accepting this would close the loop q > c > g > q and cut all three off from the scene.
        q.setParent(&g);
        EXPECT_EQ(q.parent(), nullptr);
        // Destroying c takes g with it, and the frame carries out the deferred removal, so the
        // next round starts with q childless again.
        s.destroy(&c);
        engine.frame();
    }
}

// World matrices are cached and refreshed lazily: after any mix of changes at any depth (and a
// move to another parent), every object's world matrix is the product of the local poses above
// it, and its pose version changes exactly when that matrix may have.
TEST(SceneTransform, CachedWorldPosesFollowEveryChange) {
    Engine engine;
    Scene& s = engine.scene();
    std::vector<GameObject*> chain{&s.create("0")};
    // Each object becomes the child of the one before, so a change at index k has to reach every
    // higher index.
    for (int i = 1; i < 6; ++i) chain.push_back(&s.create(std::to_string(i), chain.back()));
    GameObject& other = s.create("other");
    other.setLocalPosition({0, -3, 1});
    // Walks from the object to its topmost ancestor and multiplies each local matrix on the left,
    // giving parent * child order. Within one object, scale applies first, then rotation, then
    // translation.
    auto expectedWorld = [](const GameObject* g) {
        Mat4 m(1);
        for (; g; g = g->parent())
            m = glm::translate(Mat4(1), g->localPosition()) * glm::mat4_cast(g->localRotation()) *
                glm::scale(Mat4(1), g->localScale()) * m;
        return m;
    };
    // A fixed seed makes the generator draw the same raw numbers on each run, so a failing step
    // can be reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-2, 2);
    // For each object, the new pose versions recorded so far.
    std::vector<std::vector<uint32_t>> seen(chain.size());
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        std::vector<uint32_t> before;
        // Taken before the change, so that a difference found later belongs to this step.
        for (GameObject* g : chain) before.push_back(g->poseVersion());
        const size_t k = rng() % chain.size();
        switch (rng() % 5) {
            case 0: chain[k]->setLocalPosition({u(rng), u(rng), u(rng)}); break;
            // The middle component of 1 keeps the axis from ever having zero length, which
            // normalize could not handle. Angles range from -180 to 180 degrees.
            case 1: chain[k]->setLocalRotation(angleAxisDegrees(u(rng) * 90, glm::normalize(Vec3(u(rng), 1, u(rng))))); break;
            // The factors stay between 0.6 and 1.4, so no scale collapses to zero or mirrors the
            // object.
            case 2: chain[k]->setLocalScale({1 + u(rng) * 0.2f, 1, 1 - u(rng) * 0.2f}); break;
            // Moves the whole chain under `other` or back to the top level, keeping the world pose
            // about half of the time.
            case 3: chain[0]->setParent(chain[0]->parent() ? nullptr : &other, rng() % 2 == 0); break;
            default: break;  // nothing moves
        }
        for (size_t i = 0; i < chain.size(); ++i) {
            // A matrix left unread may have several changes behind it when it is next asked for,
            // and that one read must account for them all.
            if (rng() % 3 == 0) continue;  // some are not looked at in this step
            const Mat4 want = expectedWorld(chain[i]);
            const Mat4& got = chain[i]->worldMatrix();
            // glm indexes a matrix by column, so this compares four columns. The tolerance is
            // wider than in near(), as up to seven local matrices are multiplied and rounding adds
            // up.
            for (int c = 0; c < 4; ++c)
                ASSERT_TRUE(glm::all(glm::epsilonEqual(got[c], want[c], 1e-3f))) << "object " << i;
            const uint32_t v = chain[i]->poseVersion();
            if (v != before[i]) {
                // If an old number returned, someone who had remembered it would take an outdated
                // pose for the current one.
                EXPECT_EQ(std::count(seen[i].begin(), seen[i].end(), v), 0) << "a version came back";
                seen[i].push_back(v);
            }
        }
    }
    // Unmoved objects keep their version; a move above changes every version below.
    const uint32_t v3 = chain[3]->poseVersion(), v5 = chain[5]->poseVersion(), v1 = chain[1]->poseVersion();
    chain[2]->setLocalPosition(chain[2]->localPosition() + Vec3(1, 0, 0));
    EXPECT_NE(chain[3]->poseVersion(), v3);
    EXPECT_NE(chain[5]->poseVersion(), v5);
    EXPECT_EQ(chain[1]->poseVersion(), v1);
    // Writing the pose an object already has is no change.
    const uint32_t v5b = chain[5]->poseVersion();
    chain[2]->setLocalPosition(chain[2]->localPosition());
    chain[2]->setLocalRotation(chain[2]->localRotation());
    chain[2]->setLocalScale(chain[2]->localScale());
    EXPECT_EQ(chain[5]->poseVersion(), v5b);
}

// getComponent through a second base class (the component's address differs from the
// interface's), through a class template with many instances (lookups of many types share a
// small cache), and for types an object does not have.
struct Pokeable {
    virtual ~Pokeable() = default;
    virtual int poke() const = 0;
};
// Pokeable is not a Component, so a lookup by that type has to reach it through the whole object
// and return the adjusted address.
class Poker : public ComponentT<Poker>, public Pokeable {
public:
    int value = 7;
    int poke() const override { return value; }
};
template <int N>
class Numbered : public ComponentT<Numbered<N>> {
public:
    // Every N makes a separate component type, which gives the lookups many distinct types to keep
    // apart.
    static constexpr int kNumber = N;
};
template <int... N>
void addNumbered(GameObject& g, std::integer_sequence<int, N...>) {
    (g.addComponent<Numbered<N>>(), ...);
}
template <int... N>
int numbersFound(GameObject& g, int onlyFrom, std::integer_sequence<int, N...>) {
    // A hit adds 1. A miss at or above onlyFrom subtracts 1000, and one below it adds nothing. For
    // 24..47 with onlyFrom 24 the result is 24; if one of them were missing it would be 23 - 1000
    // = -977.
    int found = 0;
    ((found += g.getComponent<Numbered<N>>() != nullptr ? 1 : (N >= onlyFrom ? -1000 : 0)), ...);
    return found;
}

TEST(SceneComponents, LookUpThroughEveryKindOfBase) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& a = s.create("a");
    Poker& poker = a.addComponent<Poker>();
    for (int round = 0; round < 3; ++round) {  // first look-ups and remembered ones
        SCOPED_TRACE(round);
        Pokeable* p = a.getComponent<Pokeable>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, static_cast<Pokeable*>(&poker));
        EXPECT_EQ(p->poke(), 7);
        EXPECT_EQ(a.getComponent<Poker>(), &poker);
        EXPECT_EQ(a.getComponent<Component>(), static_cast<Component*>(&poker));
        // The miss is repeated in every round, so a remembered "not there" is tested as well as a
        // remembered hit.
        EXPECT_EQ(a.getComponent<Numbered<0>>(), nullptr);
    }
    GameObject& many = s.create("many");
    using All = std::make_integer_sequence<int, 48>;
    addNumbered(many, All{});
    // `many` and `half` give different answers for types 0 to 23, so a result remembered for one
    // object must not leak to the other.
    GameObject& half = s.create("half");
    addNumbered(half, std::integer_sequence<int, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                                           38, 39, 40, 41, 42, 43, 44, 45, 46, 47>{});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(numbersFound(many, 0, All{}), 48);
        EXPECT_EQ(numbersFound(half, 24, All{}), 24);
        EXPECT_EQ(half.getComponent<Numbered<3>>(), nullptr);
        EXPECT_EQ(a.getComponent<Numbered<30>>(), nullptr);
        EXPECT_EQ(many.getComponent<Pokeable>(), nullptr);
        // A lookup by the common base matches every component on the object.
        EXPECT_EQ(many.getComponents<Component>().size(), 48u);
    }
}

// An object being destroyed is still readable for the rest of the frame, then every handle into
// its subtree reads empty.
TEST(SceneHandles, DestroyedSubtreeReadsEmptyAfterTheFrame) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    // The baseline is taken after the engine exists and before any test object does, so the last
    // check shows whether everything created in between was freed.
    const size_t before = Object::liveCount();
    GameObject& p = s.create("p");
    GameObject& c = s.create("c", &p);
    Spy& spy = addSpy(c, log, "c");
    GameObject& watcher = s.create("watcher");
    Spy& w = addSpy(watcher, log, "w");

    Ref<GameObject> rp = &p, rc = &c;
    Ref<Spy> rs = &spy;
    // A handle to the base type, made from another handle, has to go empty along with it.
    Ref<Component> rbase = rs;
    bool seenInLate = false;
    // The watcher's ticks stay out of the log, yet onCall still receives them.
    w.recordTicks = false;
    w.onCall = [&](Spy&, const std::string& what) {
        if (what == "update") s.destroy(&p);
        if (what == "lateUpdate") seenInLate = rp && rc && rs && rp->isDestroyed();
    };
    engine.frame();
    // The callback refers to p, which is freed by now. Without this, the watcher's update in the
    // later frame would pass a dangling address to destroy().
    w.onCall = nullptr;
    EXPECT_TRUE(seenInLate);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rs);
    EXPECT_FALSE(rbase);
    EXPECT_EQ(rp.get(), nullptr);
    EXPECT_EQ(s.find("p"), nullptr);
    EXPECT_EQ(log, (CallLog{"c:awake", "c:onEnable", "w:awake", "w:onEnable", "c:start", "w:start",
                            "c:onDisable", "c:onDestroy"}));

    // The freed slots are reused by new objects; the old handles never read them.
    std::vector<GameObject*> fresh;
    // More objects than were just freed, so that their slots get taken again.
    for (int i = 0; i < 16; ++i) fresh.push_back(&s.create("n"));
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    for (GameObject* n : fresh) {
        // A handle must not equal a newcomer, even one that sits in its old slot.
        EXPECT_FALSE(rp == n);
        s.destroy(n);
    }
    s.destroy(&watcher);
    engine.frame();
    EXPECT_EQ(Object::liveCount(), before);
}

// What a component sees of its subtree from its callbacks while the subtree is being destroyed.
TEST(SceneHandles, DyingSubtreeReadsInactiveAndDestroyed) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& p = s.create("p");
    GameObject& c = s.create("c", &p);
    GameObject& keep = s.create("keep");
    Spy& parentSpy = addSpy(p, log, "p");
    addSpy(c, log, "c");
    std::vector<std::string> seen;
    parentSpy.onCall = [&](Spy&, const std::string& what) {
        // Other callbacks, such as start, are of no interest here and would only add entries.
        if (what != "onDisable" && what != "onDestroy") return;
        // "inactive" is recorded only if both parent and child read inactive, so the whole subtree
        // must have switched before the parent's first callback.
        seen.push_back(what + (p.activeInScene() || c.activeInScene() ? " active" : " inactive") +
                       (c.isDestroyed() ? " destroyed" : " alive"));
    };
    s.destroy(&p);
    EXPECT_TRUE(p.isDestroyed());
    EXPECT_TRUE(c.isDestroyed());  // through its parent
    EXPECT_FALSE(keep.isDestroyed());
    EXPECT_TRUE(c.activeInScene());  // until the end of the frame
    engine.frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"onDisable inactive destroyed", "onDestroy inactive destroyed"}));
}

TEST(SceneHandles, ComponentDestroyKeepsTheObject) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& o = s.create("o");
    Spy& first = addSpy(o, log, "first");
    Spy& second = addSpy(o, log, "second");
    Ref<Spy> r1 = &first, r2 = &second;
    first.destroy();
    // Still set, because removal waits for the end of the frame.
    EXPECT_TRUE(r1);
    engine.frame();
    EXPECT_FALSE(r1);
    EXPECT_TRUE(r2);
    // With the first one gone, the lookup by type moves on to the next of that type.
    EXPECT_EQ(o.getComponent<Spy>(), &second);
    EXPECT_EQ(o.components().size(), 1u);
    // The scene's own list must drop the component too, not just its object.
    EXPECT_EQ(s.liveComponents().size(), 1u);
}

TEST(SceneHandles, TemplatesGoAtOnce) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& t = s.createTemplate("t");
    GameObject& part = Scene::createChild(t, "part");
    Spy& spy = t.addComponent<Spy>();
    Ref<GameObject> rt = &t, rpart = &part;
    Ref<Spy> rspy = &spy;
    // No frame runs anywhere in this test: the component, the part and then the template are each
    // gone as soon as the call returns. The references to them dangle from then on, so only the
    // handles are used.
    spy.destroy();
    EXPECT_FALSE(rspy);
    EXPECT_EQ(t.components().size(), 0u);
    s.destroy(&part);
    EXPECT_FALSE(rpart);
    EXPECT_EQ(t.childCount(), 0u);
    s.destroy(&t);
    EXPECT_FALSE(rt);
}

TEST(SceneTemplates, APartMovedUnderALiveObjectGoesLive) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& t = s.createTemplate("t");
    GameObject& part = Scene::createChild(t, "part");
    GameObject& sub = Scene::createChild(part, "sub");
    addSpy(sub, log, "sub");
    GameObject& live = s.create("live");

    LogCapture capture;
    capture.echo = false;
    part.setParent(nullptr);  // no scene to hold it as a root: refused, not freed
    EXPECT_TRUE(capture.contains("setParent ignored"));
    EXPECT_EQ(part.parent(), &t);
    EXPECT_EQ(t.childCount(), 1u);

    // Ownership passes from the template to the live object, and the nested part goes live along
    // with the one that was moved.
    part.setParent(&live);
    EXPECT_EQ(t.childCount(), 0u);
    EXPECT_FALSE(part.isTemplate());
    EXPECT_TRUE(sub.activeInScene());
    EXPECT_EQ(s.find("live/part/sub"), &sub);
    engine.frame();
    // Each callback ran exactly once, although the spy was added while its object still belonged
    // to a template.
    EXPECT_EQ(log, (CallLog{"sub:awake", "sub:onEnable", "sub:start"}));
    s.destroy(&part);  // deferred like any live object
    EXPECT_EQ(live.childCount(), 1u);
    engine.frame();
    EXPECT_EQ(live.childCount(), 0u);
    EXPECT_EQ(log.back(), "sub:onDestroy");
}

// Destructors run while the engine that owns them is current and its scene reachable, whatever
// the order in which engines go.
class LooksUpOnTeardown : public ComponentT<LooksUpOnTeardown> {
public:
    Engine* expected = nullptr;
    bool* sawOwnEngine = nullptr;
    ~LooksUpOnTeardown() override {
        // Without a place to report to, the destructor has nothing to check.
        if (!sawOwnEngine) return;
        Engine& e = Engine::current();
        // The result does not matter; the call is there to use the scene while it is being torn
        // down.
        e.scene().find("anything");
        *sawOwnEngine = &e == expected;
    }
};

TEST(SceneTeardown, DestructorsSeeTheirOwnEngine) {
    // Declared before the engines, so the flags outlive them even if the test returns early and
    // the destructors write to them then.
    bool firstOk = false, secondOk = false;
    auto first = std::make_unique<Engine>();
    auto& c1 = first->scene().create("a").addComponent<LooksUpOnTeardown>();
    c1.expected = first.get();
    c1.sawOwnEngine = &firstOk;
    auto second = std::make_unique<Engine>();
    auto& c2 = second->scene().create("b").addComponent<LooksUpOnTeardown>();
    c2.expected = second.get();
    c2.sawOwnEngine = &secondOk;
    // The engine created last is the current one.
    EXPECT_EQ(&Engine::current(), second.get());
    // The first engine goes while the second is current. Its destructors must see the first, and
    // afterwards the second must be current again.
    first.reset();
    EXPECT_TRUE(firstOk);
    ASSERT_TRUE(Engine::hasCurrent());
    EXPECT_EQ(&Engine::current(), second.get());
    second.reset();
    EXPECT_TRUE(secondOk);
}

}  // namespace
}  // namespace zk
