// Cost of one frame's update pass over 10,000 components with trivial bodies, spread over
// objects with 1 or 10 components each, alone and as part of a whole engine frame.
#include <benchmark/benchmark.h>

#include "platform/loop/engine.h"

namespace {

using namespace zk;

class Counter : public ComponentT<Counter> {
public:
    int n = 0;
    void update() override { ++n; }
};

constexpr int kComponents = 10000;

void populate(Scene& s, int perObject) {
    for (int i = 0; i < kComponents / perObject; ++i) {
        GameObject& o = s.create("o");
        for (int c = 0; c < perObject; ++c) o.addComponent<Counter>();
    }
}

void BM_TickUpdate(benchmark::State& state) {
    Engine engine(EngineOptions{true});
    populate(engine.scene(), static_cast<int>(state.range(0)));
    engine.frame();  // every component started
    for (auto _ : state) engine.scene().tickUpdate();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_TickUpdate)->Arg(1)->Arg(10);

// A whole frame at time scale 0 (no physics steps): update, sequences, lateUpdate, flush.
void BM_EngineFrame(benchmark::State& state) {
    Engine engine(EngineOptions{true});
    populate(engine.scene(), static_cast<int>(state.range(0)));
    Time::setTimeScale(0);
    engine.frame();
    for (auto _ : state) engine.frame();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_EngineFrame)->Arg(1)->Arg(10);

// A tenth of the objects inactive: skipped components still cost a check each.
void BM_TickUpdateSomeInactive(benchmark::State& state) {
    Engine engine(EngineOptions{true});
    populate(engine.scene(), 1);
    const auto& roots = engine.scene().roots();
    for (size_t i = 0; i < roots.size(); i += 10) roots[i]->setActive(false);
    engine.frame();
    for (auto _ : state) engine.scene().tickUpdate();
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_TickUpdateSomeInactive);

}  // namespace

BENCHMARK_MAIN();
