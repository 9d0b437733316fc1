#include "platform/loop/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace zk {
namespace {
Engine* g_current = nullptr;
// Engines alive, oldest first: when one goes, the newest survivor becomes current, whatever
// the order in which they are destroyed.
std::vector<Engine*>& liveEngines() {
    static std::vector<Engine*> v;
    return v;
}
}  // namespace

Engine::Engine(EngineOptions options) : options_(options), previous_(g_current) {
    g_current = this;
    liveEngines().push_back(this);
    scene_ = std::make_unique<Scene>();
}

Engine::~Engine() {
    // The objects go first, while this engine is current and its scene still reachable:
    // component destructors end their sequences and may look things up through it.
    // Subsystems go after the objects that registered with them.
    g_current = this;
    scene_->clear();
    scene_.reset();
    subsystems_.clear();
    Posted* p = posted_.exchange(nullptr);
    while (p) {
        Posted* n = p->next;
        delete p;
        p = n;
    }
    auto& live = liveEngines();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    g_current = live.empty() ? nullptr : live.back();
}

Engine& Engine::current() {
    assert(g_current && "no engine");
    return *g_current;
}

bool Engine::hasCurrent() { return g_current != nullptr; }

void Engine::post(std::function<void()> work) {
    auto* p = new Posted{std::move(work), nullptr};
    Posted* head = posted_.load(std::memory_order_relaxed);
    do {
        p->next = head;
    } while (!posted_.compare_exchange_weak(head, p, std::memory_order_release,
                                            std::memory_order_relaxed));
}

void Engine::runPosted() {
    Posted* p = posted_.exchange(nullptr, std::memory_order_acquire);
    // The stack is newest first: reverse it to run in posting order.
    Posted* ordered = nullptr;
    while (p) {
        Posted* n = p->next;
        p->next = ordered;
        ordered = p;
        p = n;
    }
    while (ordered) {
        Posted* n = ordered->next;
        ordered->work();
        delete ordered;
        ordered = n;
    }
}

void Engine::fixedStep() {
    time_.inFixedStep = true;
    const double frameDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    time_.fixedTime += time_.fixedDeltaTime;
    scene_->tickFixed();
    for (auto& s : subsystems_) s->physicsStep(time_.fixedDeltaTime);
    time_.deltaTime = frameDelta;
    time_.inFixedStep = false;
}

void Engine::frame(double realDelta) {
    Engine* saved = g_current;
    g_current = this;
    ++time_.frameCount;
    input_.beginFrame();

    // A stalled or broken clock must not stall the game: NaN counts as no time, and a long
    // stall as one maximal frame.
    const double ud = std::isnan(realDelta) ? 0.0 : std::clamp(realDelta, 0.0, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = ud;
    time_.unscaledTime += ud;
    const double sd = ud * time_.timeScale;
    time_.deltaTime = sd;
    time_.time += sd;

    // Physics catches up with scaled time in whole steps; the remainder waits for later frames.
    time_.accumulator += sd;
    stepsLastFrame_ = 0;
    while (time_.accumulator + 1e-9 >= time_.fixedDeltaTime) {
        time_.accumulator -= time_.fixedDeltaTime;
        fixedStep();
        ++stepsLastFrame_;
    }
    if (time_.accumulator < 0) time_.accumulator = 0;

    scene_->tickUpdate();
    sequences_.tick(time_.time, time_.unscaledTime, time_.frameCount);
    for (auto& s : subsystems_) s->poll();
    runPosted();
    scene_->tickLate();
    for (auto& s : subsystems_) s->render();
    for (auto& s : subsystems_) s->audio();
    scene_->flushDestroyed();
    for (auto& s : subsystems_) s->endFrame();
    g_current = saved;
}

void Engine::runFor(double seconds) {
    const double d = options_.fixedFrameDelta;
    int n = static_cast<int>(seconds / d + 0.5);
    for (int i = 0; i < n; ++i) frame(d);
}

}  // namespace zk
