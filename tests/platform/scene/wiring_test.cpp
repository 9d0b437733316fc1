// Wiring checks: required reference fields left empty are named, optional ones never are, and a
// clone's required references that point outside it still count as set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/loop/engine.h"
#include "platform/scene/wiring.h"

namespace zk {
namespace {

// Checks how missingRequiredRefs() reports empty required references, for a whole scene and for a
// single object. Wired supplies one field of each kind through visitRefs(): a single required
// handle, an optional one and a required list. The test table fills them in different ways and
// compares the reported "path: Type.field" texts exactly. A second test clones a template and
// looks at the clone's handles.
class Target : public ComponentT<Target> {};

class Wired : public ComponentT<Wired> {
public:
    Ref<Target> must;
    Ref<Target> may;
    std::vector<Ref<Target>> all;
    void visitRefs(RefVisitor& v) override {
        // The string is the name that appears in the report, and only fields passed with
        // `required` can be reported.
        v("must", must, required);
        v("may", may);
        v("all", all, required);
    }
};

TEST(Wiring, NamesEveryEmptyRequiredFieldAndNothingElse) {
    Engine engine;
    Scene& s = engine.scene();
    GameObject& root = s.create("Root");
    GameObject& kid = s.create("Kid", &root);
    kid.setActive(false);  // inactive objects are checked too
    Target& t = s.create("T").addComponent<Target>();
    GameObject& gone = s.create("Gone");
    const Ref<Target> doomed(&gone.addComponent<Target>());  // a handle taken before it goes

    struct Case {
        const char* name;
        std::function<void(Wired&)> wire;
        std::vector<std::string> missing;
    };
    const std::vector<Case> cases = {
        {"all set", [&](Wired& w) { w.must.reset(&t); w.all = {&t}; }, {}},
        {"optional empty is fine", [&](Wired& w) { w.must.reset(&t); w.all = {&t, &t}; }, {}},
        {"single missing", [&](Wired& w) { w.all = {&t}; }, {"Root/Kid: Wired.must"}},
        {"empty list", [&](Wired& w) { w.must.reset(&t); }, {"Root/Kid: Wired.all (empty list)"}},
        {"hole in list", [&](Wired& w) { w.must.reset(&t); w.all = {&t, nullptr}; },
         {"Root/Kid: Wired.all (empty element)"}},
        {"destroyed target reads empty", [&](Wired& w) { w.must = doomed; w.all = {&t}; },
         {"Root/Kid: Wired.must"}},
    };
    bool destroyedYet = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is destroyed just before the one case that needs it gone. The flush stands in
        // for the end of a frame, and from then on `doomed` reads empty when copied.
        if (std::string(c.name) == "destroyed target reads empty" && !destroyedYet) {
            zk::destroy(&gone);
            s.flushDestroyed();
            destroyedYet = true;
        }
        Wired& w = kid.addComponent<Wired>();
        c.wire(w);
        EXPECT_EQ(missingRequiredRefs(s), c.missing);
        // Removed before the next case, or its empty fields would be reported again there.
        w.destroy();
        s.flushDestroyed();
    }
}

TEST(Wiring, ACloneKeepsOutsideTargets) {
    Engine engine;
    Scene& s = engine.scene();
    Target& t = s.create("T").addComponent<Target>();
    GameObject& tpl = s.createTemplate("Tpl");
    Wired& w = tpl.addComponent<Wired>();
    w.must.reset(&t);
    w.all = {&t};
    GameObject& copy = instantiate(tpl);
    EXPECT_TRUE(missingRequiredRefs(copy).empty());
    // Clearing the clone's handle shows that the empty report above came from a set field and not
    // from an unchecked one.
    copy.getComponent<Wired>()->must.reset();
    EXPECT_EQ(missingRequiredRefs(copy), std::vector<std::string>{"Tpl: Wired.must"});
}

}  // namespace
}  // namespace zk
