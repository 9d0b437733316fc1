// Templates and instantiate: what a copy takes, which references follow it, which keep their target.
#include <gtest/gtest.h>

#include "platform/loop/engine.h"
#include "platform/scene/layers.h"
#include "support/lifecycle_spy.h"

namespace zk {
namespace {

using test::addSpy;
using test::CallLog;
using test::Spy;

// Two layer numbers the engine leaves free, so a copy has something to take over.
constexpr int kTemplateLayer = 10;
// Given to the grandchild while "a" between it and the root keeps the default, so a layer
// spreading from parent to child would be noticed.
constexpr int kPartLayer = 8;

class Marker : public ComponentT<Marker> {
public:
    // Tells the markers apart: 1 and 2 lie inside the template, 9 outside.
    int value = 0;
};

// Holds every kind of reference field a game component has.
class Holder : public ComponentT<Holder> {
public:
    int tuning = 0;
    Ref<GameObject> object;
    Ref<Marker> marker;
    Ref<Component> anyComponent;
    std::vector<Ref<GameObject>> objects;
    std::vector<Ref<Marker>> markers;
    Ref<GameObject> unlisted;  // not declared in visitRefs: copied as it is
    // Not carried into a copy: the template holds 77 and the copy reads 0.
    RuntimeOnly<int> handle;

    // Cloning redirects the references passed to the visitor here. One left out, like unlisted,
    // still points into the source after the copy.
    void visitRefs(RefVisitor& v) override {
        v("object", object);
        v("marker", marker);
        v("anyComponent", anyComponent);
        v("objects", objects);
        v("markers", markers);
    }
};

// Template "T" (Holder) with children "a" (Marker 1) and "a/b" (Marker 2), and a live object
// "X" (Marker 9) outside it.
struct Fixture {
    // Members are initialised in declaration order and each one below uses earlier ones, so the
    // engine has to stay first and parents before their children.
    Engine engine;
    Scene& s = engine.scene();
    GameObject& t = s.createTemplate("T");
    GameObject& a = Scene::createChild(t, "a");
    GameObject& b = Scene::createChild(a, "b");
    GameObject& x = s.create("X");
    Holder& holder = t.addComponent<Holder>();
    Marker& ma = a.addComponent<Marker>();
    Marker& mb = b.addComponent<Marker>();
    Marker& mx = x.addComponent<Marker>();

    Fixture() {
        ma.value = 1;
        mb.value = 2;
        mx.value = 9;
        holder.tuning = 42;
        *holder.handle = 77;
        holder.object = &b;
        holder.marker = &mb;
        holder.anyComponent = &ma;
        // One entry for each case: the root itself, a child, an object outside, and null.
        holder.objects = {&t, &a, &x, nullptr};
        holder.markers = {&mx, &ma};
        holder.unlisted = &a;
        t.setLayer(kTemplateLayer);
        b.setLayer(kPartLayer);
        a.setLocalPosition({1, 2, 3});
        // Switched off last, so the template contains an inactive part whose flag the copy has to
        // take over.
        b.setActive(false);
    }
};

TEST(Clone, ReferencesInsideFollowTheCopyAndOutsideKeepTheirTarget) {
    Fixture f;
    GameObject& copy = f.s.instantiate(f.t);
    GameObject* ca = copy.find("a");
    GameObject* cb = copy.find("a/b");
    // The lookups below dereference both children, so a missing one has to end the test here.
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    Holder* h = copy.getComponent<Holder>();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, &f.holder);

    EXPECT_EQ(h->object.get(), cb);
    EXPECT_EQ(h->marker.get(), cb->getComponent<Marker>());
    EXPECT_EQ(h->anyComponent.get(), ca->getComponent<Marker>());
    ASSERT_EQ(h->objects.size(), 4u);
    EXPECT_EQ(h->objects[0].get(), &copy);
    EXPECT_EQ(h->objects[1].get(), ca);
    EXPECT_EQ(h->objects[2].get(), &f.x);  // outside the template: kept
    // A null entry stays null and keeps its slot, which is why the size above is still 4.
    EXPECT_FALSE(h->objects[3]);
    ASSERT_EQ(h->markers.size(), 2u);
    EXPECT_EQ(h->markers[0].get(), &f.mx);
    EXPECT_EQ(h->markers[1].get(), ca->getComponent<Marker>());
    // Still the template's own "a", not the copy's, since visitRefs does not list this field.
    EXPECT_EQ(h->unlisted.get(), &f.a);

    // Fields and run-time state.
    EXPECT_EQ(h->tuning, 42);
    EXPECT_EQ(*h->handle, 0);
    EXPECT_EQ(ca->getComponent<Marker>()->value, 1);
    EXPECT_EQ(cb->getComponent<Marker>()->value, 2);

    // The template is untouched.
    EXPECT_EQ(f.holder.object.get(), &f.b);
    EXPECT_EQ(f.holder.marker.get(), &f.mb);
    EXPECT_EQ(f.holder.objects[0].get(), &f.t);
    // Resetting the handle in the copy must not reach back into the source.
    EXPECT_EQ(*f.holder.handle, 77);
}

TEST(Clone, CopiesNamesLayersPoseAndActiveFlags) {
    Fixture f;
    GameObject& parent = f.s.create("parent");
    // Offset so that local and world positions of the copy differ: "a" keeps x = 1 locally and
    // lands at 10 + 1 = 11.
    parent.setLocalPosition({10, 0, 0});
    GameObject& copy = f.s.instantiate(f.t, &parent);
    EXPECT_EQ(copy.parent(), &parent);
    EXPECT_EQ(copy.name, "T");
    EXPECT_FALSE(copy.isTemplate());
    EXPECT_EQ(copy.layer(), kTemplateLayer);
    GameObject* ca = copy.find("a");
    GameObject* cb = copy.find("a/b");
    // "a" was never given a layer, so the root's layer 10 has not spread to it.
    EXPECT_EQ(ca->layer(), Layers::Default);
    EXPECT_EQ(cb->layer(), kPartLayer);
    EXPECT_EQ(ca->localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(ca->position(), Vec3(11, 2, 3));
    EXPECT_TRUE(ca->activeInScene());
    EXPECT_FALSE(cb->activeSelf());
    // The copy's parents are active; the child's own copied flag keeps it out.
    EXPECT_FALSE(cb->activeInScene());
    // Copies are new identities.
    EXPECT_NE(ca, &f.a);
    // The source is still alive, so its handle slot cannot have been reused for the copy.
    EXPECT_NE(ca->handleIndex(), f.a.handleIndex());
}

TEST(Clone, TemplatesNeverTickAndCopiesLiveTheirOwnLifecycle) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& t = s.createTemplate("T");
    GameObject& hidden = Scene::createChild(t, "hidden");
    hidden.setActive(false);
    // The last argument makes the spy record ticks too, so a template that ticked would leave
    // entries in the log.
    addSpy(t, log, "t", true);
    addSpy(hidden, log, "h", true);
    t.setActive(true);  // a template's own flag does not make it live
    // A frame of 0.02 s holds one physics step, so fixedUpdate is due exactly once.
    engine.frame(0.02);
    EXPECT_FALSE(t.activeInScene());
    EXPECT_TRUE(log.empty());

    GameObject& copy = s.instantiate(t);
    engine.frame(0.02);
    // The log holds no entry with the tag "h": the hidden child was copied inactive, so it has not
    // even awoken.
    EXPECT_EQ(log, (CallLog{"t:awake", "t:onEnable", "t:start", "t:fixedUpdate", "t:update",
                            "t:lateUpdate"}));
    log.clear();
    // The inactive part of the copy awakes when it is activated, like any live object.
    copy.find("hidden")->setActive(true);
    // Both calls arrive inside setActive; start is still to come, because no frame has run since.
    EXPECT_EQ(log, (CallLog{"h:awake", "h:onEnable"}));
    EXPECT_FALSE(hidden.activeInScene());
}

TEST(Clone, CopyOfALiveObjectStartsFreshAndRemapsItsOwnReferences) {
    Engine engine;
    Scene& s = engine.scene();
    CallLog log;
    GameObject& live = s.create("live");
    GameObject& child = s.create("child", &live);
    Spy& spy = addSpy(live, log, "live");
    Holder& h = live.addComponent<Holder>();
    h.object = &child;
    h.anyComponent = &spy;
    // Takes the source past its start, so that a copied started flag would show in the clone.
    engine.frame(0.02);
    ASSERT_TRUE(spy.hasStarted());
    log.clear();

    GameObject& copy = s.instantiate(live);
    Spy* cs = copy.getComponent<Spy>();
    // Renamed after instantiate has returned. By then awake and onEnable have been logged under
    // the copied tag "live", and only the later start appears as "copy".
    cs->tag = "copy";
    EXPECT_FALSE(cs->hasStarted());
    engine.frame(0.02);
    EXPECT_EQ(log, (CallLog{"live:awake", "live:onEnable", "copy:start"}));
    Holder* ch = copy.getComponent<Holder>();
    EXPECT_EQ(ch->object.get(), copy.find("child"));
    // A reference held through the component base type follows the copy as well, here to a sibling
    // component on the same object.
    EXPECT_EQ(ch->anyComponent.get(), cs);
    EXPECT_EQ(h.object.get(), &child);
}

TEST(Clone, CopyIntoATemplateIsPartOfThatTemplate) {
    Fixture f;
    GameObject& other = f.s.createTemplate("other");
    // A template as parent decides the result: the copy becomes part of it and stays inactive in
    // the scene.
    GameObject& nested = f.s.instantiate(f.t, &other);
    EXPECT_TRUE(nested.isTemplate());
    EXPECT_FALSE(nested.activeInScene());
    EXPECT_EQ(other.find("T/a/b")->getComponent<Marker>()->value, 2);
    // A copy of that template carries the nested copy, still remapped to itself.
    GameObject& live = f.s.instantiate(other);
    Holder* h = live.find("T")->getComponent<Holder>();
    // Remapped twice: first from the template to the nested copy, then from that to the live one.
    // The marker outside both is kept through both steps.
    EXPECT_EQ(h->object.get(), live.find("T/a/b"));
    EXPECT_EQ(h->markers[0].get(), &f.mx);
}

TEST(Clone, ReferenceToADestroyedOutsideObjectReadsEmpty) {
    Fixture f;
    f.s.destroy(&f.x);
    // Destruction takes effect at the end of a frame, so one has to pass before the references
    // read empty.
    f.engine.frame();
    GameObject& copy = f.s.instantiate(f.t);
    Holder* h = copy.getComponent<Holder>();
    // The template's reference had already gone empty, so the copy gets an empty one; the entry
    // beside it is remapped as usual.
    EXPECT_FALSE(h->objects[2]);
    EXPECT_FALSE(h->markers[0]);
    EXPECT_EQ(h->objects[1].get(), copy.find("a"));
}

// Many copies and destructions leave no object behind.
TEST(Clone, CopiesAreFreedWithTheirRoot) {
    Fixture f;
    // Taken after the fixture is built, so its own objects are part of both counts.
    const size_t before = Object::liveCount();
    // Destroys the roots alone; their children and components have to go with them. The copies
    // pile up until the single frame below removes them together.
    for (int i = 0; i < 20; ++i) f.s.destroy(&f.s.instantiate(f.t));
    f.engine.frame();
    EXPECT_EQ(Object::liveCount(), before);
}

}  // namespace
}  // namespace zk
