// Cost of cloning a block-sized template (50 objects, a few components each, references inside
// and outside the copy) and freeing the copy again at the end of a frame.
#include <benchmark/benchmark.h>

#include "platform/loop/engine.h"

namespace {

using namespace zk;

// Builds one template of 50 linked objects, then times how fast the scene copies it. buildTemplate
// wires the references, and both benchmarks pass the result to instantiate with the same outside
// object as parent. One benchmark frees each copy inside the timed loop; the other times 30 clones
// per pass and clears them with the clock paused.
class Piece : public ComponentT<Piece> {
public:
    float tuning = 1.5f;
    Ref<GameObject> target;
    Ref<Component> partner;
    std::vector<Ref<GameObject>> path;
    // The visitor reaches only the references passed to it here, so a new Ref field needs its own
    // line.
    void visitRefs(RefVisitor& v) override {
        v("target", target);
        v("partner", partner);
        v("path", path);
    }
};

class Spinner : public ComponentT<Spinner> {
public:
    float speed = 90;
    void update() override { gameObject().rotateLocal({0, speed * Time::deltaTime(), 0}); }
};

class Flag : public ComponentT<Flag> {
public:
    bool on = false;
};

// A root with 7 groups of 7 pieces: 50 objects, 3 components on each piece.
GameObject& buildTemplate(Scene& s, GameObject& outside) {
    GameObject& root = s.createTemplate("block");
    root.addComponent<Flag>();
    // Creation order fixes the indices used below: 0 is the root, 1 the first group, 2 to 7 its
    // children, 8 the second group.
    std::vector<GameObject*> all{&root};
    for (int g = 0; g < 7; ++g) {
        GameObject& group = Scene::createChild(root, "g" + std::to_string(g));
        all.push_back(&group);
        for (int i = 0; i < 6; ++i) all.push_back(&Scene::createChild(group, "p" + std::to_string(i)));
    }
    for (size_t i = 1; i < all.size(); ++i) {
        GameObject& o = *all[i];
        o.setLocalPosition({float(i), 0, 0});
        Piece& p = o.addComponent<Piece>();
        // Steps of 7 modulo 50 scatter the targets: i = 8 gives 56 % 50 = 6, and i = 25 gives 25,
        // a reference to itself.
        p.target = all[(i * 7) % all.size()];
        // The previous object must already have a component: the root got its Flag above, later
        // ones were filled one pass earlier.
        p.partner = all[i - 1]->components().front().get();
        p.path = {&root, &outside, all[(i + 3) % all.size()]};
        o.addComponent<Spinner>();
        o.addComponent<Flag>();
    }
    return root;
}

void BM_CloneTemplate(benchmark::State& state) {
    Engine engine(EngineOptions{true});
    Scene& s = engine.scene();
    GameObject& outside = s.create("column");
    GameObject& tmpl = buildTemplate(s, outside);
    for (auto _ : state) {
        GameObject& copy = s.instantiate(tmpl, &outside);
        benchmark::DoNotOptimize(&copy);
        s.destroy(&copy);
        s.flushDestroyed();
    }
    // An item is one whole template, not one object.
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = 50;
}
BENCHMARK(BM_CloneTemplate);

// Cloning alone, the copies kept alive (a level's worth of blocks at once).
void BM_CloneTemplateKeep(benchmark::State& state) {
    Engine engine(EngineOptions{true});
    Scene& s = engine.scene();
    GameObject& outside = s.create("column");
    GameObject& tmpl = buildTemplate(s, outside);
    for (auto _ : state) {
        state.PauseTiming();
        s.flushDestroyed();
        state.ResumeTiming();
        for (int i = 0; i < 30; ++i) benchmark::DoNotOptimize(&s.instantiate(tmpl, &outside));
        state.PauseTiming();
        // Takes the last child each time until none is left, so the next pass starts with an empty
        // parent.
        while (outside.childCount() > 0) {
            s.destroy(outside.child(outside.childCount() - 1));
            s.flushDestroyed();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_CloneTemplateKeep);

}  // namespace

BENCHMARK_MAIN();
