#pragma once
// Timed sequences as C++20 coroutines.
//
//   Sequence Level::CoPlay() {
//       loading->setActive(true);
//       co_await nextFrame();
//       ...
//       co_await waitSeconds(1.0f);     // scaled game time
//       const HttpResponse& r = co_await request;   // a network result (services/http.h)
//   }
//   startSequence(CoPlay());
//
// A sequence belongs to the component that starts it. Starting runs it at once up to its first
// wait; the engine resumes it in the sequences phase of the frame whose clock satisfies the wait.
// Ending (owner deactivated or destroyed, stopSequence, stopAllSequences) destroys its frame
// without running the remaining steps. A sequence that ends its own owner stops at its next wait.
// g++ 12: keep each co_await a whole statement or plain initialiser, and never write a capturing
// lambda inline inside a co_await expression (name it first).
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zk {

class Component;
using SequenceId = uint64_t;

// What a suspended sequence waits for.
struct WaitCondition {
    enum class Kind { None, Frame, Scaled, Unscaled, Until };
    Kind kind = Kind::None;
    double until = 0;                    // clock value for Scaled / Unscaled
    uint64_t afterFrame = 0;             // Frame: resume in a later frame than this one
    std::function<bool()> predicate;     // Until
};

class Sequence {
public:
    struct promise_type {
        WaitCondition wait;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from the block pool: a level starts short sequences all the time
        // (rewards, flashes, praise), and a frame freed is kept for the next one of its size.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() { if (h_) h_.destroy(); }
    Handle release() { Handle h = h_; h_ = {}; return h; }

private:
    Handle h_{};
};

// ---- awaitables ------------------------------------------------------------------------

// Waits `seconds` of scaled game time (time scale 0 holds it).
struct waitSeconds {
    explicit waitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits `seconds` of real (unscaled) time.
struct waitUnscaled {
    explicit waitUnscaled(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct nextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits until the predicate holds, tested once per frame from the next frame on.
struct waitUntil {
    explicit waitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

// The result of an asynchronous operation (a network request): completed once, on the main
// thread, and awaited by a sequence with `co_await result` (which yields the value).
template <class T>
class AsyncResult {
public:
    AsyncResult() : state_(std::make_shared<State>()) {}
    void complete(T value) {
        state_->value = std::move(value);
        state_->done = true;
    }
    bool done() const { return state_->done; }
    const T& value() const { return state_->value; }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(Sequence::Handle h) const {
        auto s = state_;
        waitUntil w([s] { return s->done; });
        w.await_suspend(h);
    }
    const T& await_resume() const { return state_->value; }

private:
    struct State {
        bool done = false;
        T value{};
    };
    std::shared_ptr<State> state_;
};

// Runs the sequences of every component. One per engine.
class SequenceScheduler {
public:
    SequenceScheduler() = default;
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    // Returns 0 without running it when the owner's object is not active in the scene (or the
    // owner is being destroyed): deactivation would have ended it anyway.
    SequenceId start(Component* owner, Sequence seq);
    void stop(SequenceId id);
    void stopAll(Component* owner);
    // The owner is being freed: ends its sequences and forgets it, even one that is running.
    void ownerDestroyed(Component* owner);
    // Resumes every sequence whose wait is over, given the clocks of this frame.
    void tick(double scaledTime, double unscaledTime, uint64_t frame);
    size_t count() const;

private:
    struct Entry {
        SequenceId id = 0;
        Component* owner = nullptr;
        Sequence::Handle handle{};
        bool running = false;
        bool cancelled = false;
        bool finished = false;
    };
    bool ready(const Entry& e, double scaledTime, double unscaledTime, uint64_t frame) const;
    void resume(Entry& e);
    void finish(Entry& e);
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> spare_;  // finished entries, reused by start()
    SequenceId nextId_ = 1;
    int depth_ = 0;
};

}  // namespace zk
