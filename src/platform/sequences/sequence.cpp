/*
 * Drives coroutines from a per-frame tick. A co_await writes its condition into the coroutine's
 * promise, and the tick later reads it to decide whether to resume. The scheduler owns each
 * started frame through a heap entry, so references to entries stay valid when a resumed sequence
 * starts others and the list grows. A running frame is only marked cancelled and is destroyed once
 * it has suspended. Finished entries stay listed until a tick outside any resume recycles them.
 */
#include "platform/sequences/sequence.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/loop/engine.h"
#include "platform/scene/component.h"
#include "platform/services/block_pool.h"
#include "platform/services/log.h"

namespace zk {

// Rethrows to learn the type, then swallows the exception. The coroutine goes on to its final
// suspend point, so resume() sees it done and frees it, and the other sequences of the tick still
// run.
void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        logLine(std::string("sequence ended by an exception: ") + e.what());
    } catch (...) {
        logLine("sequence ended by an unknown exception");
    }
}

namespace {
WaitCondition& waitOf(Sequence::Handle h) { return h.promise().wait; }
}  // namespace

// The language allocates the whole coroutine frame through this operator, so the size covers
// locals as well as the promise.
void* Sequence::promise_type::operator new(std::size_t size) { return blockPool::take(size); }

void Sequence::promise_type::operator delete(void* p, std::size_t) noexcept { blockPool::give(p); }

void waitSeconds::await_suspend(Sequence::Handle h) const {
    auto& t = Engine::current().time();
    auto& w = waitOf(h);
    w.kind = WaitCondition::Kind::Scaled;
    // The deadline is absolute: 1.5 seconds awaited at clock 10 gives 11.5. A wait of zero still
    // gives up the current frame because of afterFrame.
    w.until = Time::timeExact() + seconds;
    w.afterFrame = t.frameCount;
}

void waitUnscaled::await_suspend(Sequence::Handle h) const {
    auto& t = Engine::current().time();
    auto& w = waitOf(h);
    w.kind = WaitCondition::Kind::Unscaled;
    w.until = t.unscaledTime + seconds;
    w.afterFrame = t.frameCount;
}

void nextFrame::await_suspend(Sequence::Handle h) const {
    auto& w = waitOf(h);
    w.kind = WaitCondition::Kind::Frame;
    w.afterFrame = Engine::current().time().frameCount;
}

void waitUntil::await_suspend(Sequence::Handle h) {
    auto& w = waitOf(h);
    w.kind = WaitCondition::Kind::Until;
    // The predicate must move into the promise. AsyncResult suspends through a local waitUntil
    // that is gone when this call returns.
    w.predicate = std::move(predicate);
    w.afterFrame = Engine::current().time().frameCount;
}

SequenceScheduler::~SequenceScheduler() {
    // Moved out first: a frame's locals may reach the scheduler from their destructors.
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& e : entries)
        if (!e->finished && e->handle) e->handle.destroy();
}

SequenceId SequenceScheduler::start(Component* owner, Sequence seq) {
    if (owner && (owner->destroyed_ || !owner->gameObject_ || !owner->gameObject_->activeInScene())) {
        logLine("sequence not started: its object is not active in the scene");
        return 0;  // `seq` destroys the unstarted frame
    }
    Sequence::Handle h = seq.release();
    // An empty Sequence also gives 0, which is never a real id because ids start at 1.
    if (!h) return 0;
    std::unique_ptr<Entry> e;
    if (!spare_.empty()) {
        e = std::move(spare_.back());
        spare_.pop_back();
        *e = Entry{};
    } else {
        e = std::make_unique<Entry>();
    }
    e->id = nextId_++;
    e->owner = owner;
    e->handle = h;
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    // Counted before the first resume, since a sequence without waits finishes inside it and
    // lowers the counter again.
    if (owner) ++owner->runningSequences_;
    SequenceId id = raw->id;
    resume(*raw);
    return id;
}

void SequenceScheduler::finish(Entry& e) {
    if (e.finished) return;
    // Marked finished and stripped of its handle before the frame is destroyed. Destructors of the
    // frame's locals may call stop() for this same entry, which must not destroy the frame twice.
    e.finished = true;
    Sequence::Handle h = e.handle;
    e.handle = {};
    if (e.owner) --e.owner->runningSequences_;
    if (h) h.destroy();
}

void SequenceScheduler::resume(Entry& e) {
    e.running = true;
    // Depth counts nested resumes, as one sequence can start another from its body. While it is
    // above zero, tick() leaves the entry list uncompacted.
    ++depth_;
    e.handle.resume();
    --depth_;
    e.running = false;
    if (e.cancelled || e.handle.done()) finish(e);
}

void SequenceScheduler::stop(SequenceId id) {
    // By index, and by one look-up: destroying a frame may start or stop other sequences.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.id != id) continue;
        if (e.finished) return;
        if (e.running)
            e.cancelled = true;  // stops at its next wait; its frame is on the stack now
        else
            finish(e);
        return;
    }
}

void SequenceScheduler::ownerDestroyed(Component* owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.owner != owner || e.finished) continue;
        if (e.running) {
            e.cancelled = true;
            // Lowered here because finish() will later find no owner and skip the counter.
            --owner->runningSequences_;
            e.owner = nullptr;  // the frame on the stack outlives its owner; never touch it again
        } else {
            finish(e);
        }
    }
}

void SequenceScheduler::stopAll(Component* owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.owner != owner || e.finished) continue;
        // Unlike ownerDestroyed(), this keeps the owner on a running entry, so finish() lowers the
        // counter when the frame suspends.
        if (e.running)
            e.cancelled = true;
        else
            finish(e);
    }
}

bool SequenceScheduler::ready(const Entry& e, double scaledTime, double unscaledTime,
                              uint64_t frame) const {
    const WaitCondition& w = e.handle.promise().wait;
    // Tested before the condition, so a predicate is not called again in the frame that suspended.
    if (frame <= w.afterFrame) return false;
    constexpr double eps = 1e-9;
    switch (w.kind) {
        case WaitCondition::Kind::None:
        case WaitCondition::Kind::Frame: return true;
        // The tolerance absorbs rounding in the clock sums: a deadline of 11.5 is met at
        // 11.4999999999 instead of one frame later.
        case WaitCondition::Kind::Scaled: return scaledTime + eps >= w.until;
        case WaitCondition::Kind::Unscaled: return unscaledTime + eps >= w.until;
        case WaitCondition::Kind::Until: return !w.predicate || w.predicate();
    }
    return true;
}

void SequenceScheduler::tick(double scaledTime, double unscaledTime, uint64_t frame) {
    // The size is read afresh on each pass because a resumed sequence may append entries.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.finished || e.cancelled || e.running) continue;
        if (!ready(e, scaledTime, unscaledTime, frame)) continue;
        if (e.finished || e.cancelled) continue;  // a waitUntil predicate may have ended it
        resume(e);
    }
    if (depth_ == 0) {
        // Finished entries move to the spare list, the others close up in order.
        size_t kept = 0;
        // Entries A (finished), B, C (finished), D become B, D. When nothing has been dropped yet,
        // an entry is moved onto itself, which unique_ptr allows.
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i]->finished)
                spare_.push_back(std::move(entries_[i]));
            else
                entries_[kept++] = std::move(entries_[i]);
        }
        entries_.resize(kept);
    }
}

size_t SequenceScheduler::count() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const auto& e) { return !e->finished; }));
}

}  // namespace zk
