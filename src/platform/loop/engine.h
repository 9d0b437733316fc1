#pragma once
// Engine: the one place that orders a frame. Phases of Engine::frame, in order:
//   1. input latched
//   2. physics steps, as many as the accumulated scaled time holds; each step runs fixedUpdate on
//      every ticking component, then each subsystem's physicsStep (the solver and its callbacks)
//   3. update (start first where due)
//   4. timed sequences
//   5. network and the main-thread queue (subsystems' poll, then posted work)
//   6. lateUpdate
//   7. render
//   8. audio
//   9. deferred destruction
// One engine is current at a time (the last one constructed and not yet destroyed); Time,
// Input and the scene helpers read the current engine.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/loop/input.h"
#include "platform/loop/time.h"
#include "platform/scene/cached_cast.h"
#include "platform/scene/scene.h"
#include "platform/sequences/sequence.h"

namespace zk {

// A module that takes part in the frame (physics, renderer, audio, network).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void physicsStep(double /*dt*/) {}
    virtual void poll() {}
    virtual void render() {}
    virtual void audio() {}
    // Called after deferred destruction has removed objects, once per frame.
    virtual void endFrame() {}
};

struct EngineOptions {
    bool headless = false;
    // Frame delta used by frame() without an argument (headless runs and tests).
    double fixedFrameDelta = 1.0 / 60.0;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool hasCurrent();

    // Runs one frame with the given real delta in seconds (clamped), or the fixed delta.
    void frame(double realDelta);
    void frame() { frame(options_.fixedFrameDelta); }
    // Runs frames until `seconds` of real time have passed at the fixed delta.
    void runFor(double seconds);
    void runFrames(int n) { for (int i = 0; i < n; ++i) frame(); }

    Scene& scene() { return *scene_; }
    Input& input() { return input_; }
    TimeState& time() { return time_; }
    SequenceScheduler& sequences() { return sequences_; }
    const EngineOptions& options() const { return options_; }
    bool headless() const { return options_.headless; }

    // Subsystems are owned by the engine and called in the order they were added.
    template <class T, class... Args>
    T& addSubsystem(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        subsystems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* subsystem() const {
        for (auto& s : subsystems_)
            if (auto* t = cachedCast<T>(s.get())) return t;
        return nullptr;
    }

    // Work to run on the main thread in phase 5 of the next frame; safe from any thread.
    void post(std::function<void()> work);

    int physicsStepsLastFrame() const { return stepsLastFrame_; }

private:
    struct Posted {
        std::function<void()> work;
        Posted* next = nullptr;
    };
    void fixedStep();
    void runPosted();

    EngineOptions options_;
    TimeState time_;
    Input input_;
    SequenceScheduler sequences_;
    std::unique_ptr<Scene> scene_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::atomic<Posted*> posted_{nullptr};
    Engine* previous_ = nullptr;
    int stepsLastFrame_ = 0;
};

}  // namespace zk
