#include "platform/services/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Ev = zk::Event<int>;

// Handlers are added and removed on worker threads while the main thread keeps raising, the way
// network completions and the ad SDK subscribe while the frame loop runs. A list swap that is not
// a proper compare-and-swap loses handlers here (two adds race, one copy wins).
TEST(Event, AddAndRemoveFromManyThreadsWhileRaising) {
    constexpr int kThreads = 6, kKeepers = 150, kChurn = 300;
    Ev ev;
    std::vector<std::unique_ptr<std::atomic<int>>> calls;
    for (int k = 0; k < kThreads * kKeepers; ++k) calls.push_back(std::make_unique<std::atomic<int>>(0));
    std::vector<std::vector<Ev::HandlerId>> ids(kThreads);
    std::atomic<int> running{kThreads}, failedRemoves{0}, unseenAdds{0};
    std::atomic<bool> stop{false};

    auto raiseUntilDone = [&] {
        int raised = 0;
        while (running.load() > 0) {
            ev(1);
            ++raised;
        }
        return raised;
    };

    // Phase 1: every thread adds its keepers and churns short-lived handlers; each short-lived
    // handler must be seen by a raise before it is removed (none is lost), and every removal of
    // one's own handler must find it.
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int k = 0; k < kKeepers; ++k) {
                auto* c = calls[size_t(t * kKeepers + k)].get();
                ids[size_t(t)].push_back(ev.add([c](int v) { c->fetch_add(v); }));
            }
            for (int k = 0; k < kChurn; ++k) {
                auto seen = std::make_shared<std::atomic<bool>>(false);
                Ev::HandlerId id = ev.add([seen](int) { seen->store(true); });
                // Hang guard only: a lost handler would never be called.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!seen->load() && std::chrono::steady_clock::now() < deadline && !stop.load())
                    std::this_thread::yield();
                if (!seen->load()) unseenAdds.fetch_add(1);
                if (!ev.remove(id)) failedRemoves.fetch_add(1);
            }
            running.fetch_sub(1);
        });
    }
    int raised = raiseUntilDone();
    stop = true;
    for (auto& w : workers) w.join();
    EXPECT_GT(raised, 0);
    EXPECT_EQ(unseenAdds.load(), 0);
    EXPECT_EQ(failedRemoves.load(), 0);
    ASSERT_EQ(ev.size(), size_t(kThreads * kKeepers));

    for (auto& c : calls) c->store(0);
    ev(1);
    for (size_t k = 0; k < calls.size(); ++k) ASSERT_EQ(calls[k]->load(), 1) << "keeper " << k;

    // Phase 2: the threads remove every second keeper while the main thread raises.
    running = kThreads;
    workers.clear();
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int k = 1; k < kKeepers; k += 2)
                if (!ev.remove(ids[size_t(t)][size_t(k)])) failedRemoves.fetch_add(1);
            running.fetch_sub(1);
        });
    }
    raiseUntilDone();
    for (auto& w : workers) w.join();
    EXPECT_EQ(failedRemoves.load(), 0);
    ASSERT_EQ(ev.size(), size_t(kThreads * kKeepers / 2));

    for (auto& c : calls) c->store(0);
    ev(1);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeepers; ++k)
            ASSERT_EQ(calls[size_t(t * kKeepers + k)]->load(), k % 2 == 0 ? 1 : 0) << t << "/" << k;
}

// A raise works on the list as it was when the raise began: handlers added during it wait for
// the next raise; a handler that removes itself still finishes this one and is gone afterwards.
TEST(Event, RaiseUsesTheListAsItWasWhenItBegan) {
    zk::Event<int, const std::string&> ev;
    std::vector<std::string> log;
    zk::Event<int, const std::string&>::HandlerId self = 0;
    self = ev.add([&](int n, const std::string& s) {
        log.push_back("once " + std::to_string(n) + s);
        ev.remove(self);
        ev.add([&](int m, const std::string& t) { log.push_back("late " + std::to_string(m) + t); });
    });
    ev.add([&](int n, const std::string& s) { log.push_back("always " + std::to_string(n) + s); });

    ev(1, "a");
    EXPECT_EQ(log, (std::vector<std::string>{"once 1a", "always 1a"}));
    log.clear();
    ev(2, "b");
    EXPECT_EQ(log, (std::vector<std::string>{"always 2b", "late 2b"}));
}

TEST(Event, RemoveFindsOnlyItsOwnHandler) {
    Ev a, b;
    int hits = 0;
    auto ia = a.add([&](int) { hits += 1; });
    auto ib = b.add([&](int) { hits += 10; });
    EXPECT_NE(ia, ib);
    EXPECT_FALSE(a.remove(ib));  // another event's id
    EXPECT_FALSE(a.remove(0));
    EXPECT_EQ(a.size(), 1u);
    EXPECT_TRUE(a.remove(ia));
    EXPECT_FALSE(a.remove(ia));  // twice
    a(0);
    b(0);
    EXPECT_EQ(hits, 10);

    // The same callable added twice is two handlers, removed one at a time.
    int n = 0;
    auto h = [&](int) { ++n; };
    auto first = a.add(h);
    a.add(h);
    a(0);
    EXPECT_EQ(n, 2);
    a.remove(first);
    a(0);
    EXPECT_EQ(n, 3);
}

TEST(Event, DefaultHandlerAndCopies) {
    Ev ev = Ev::withDefaultHandler();
    EXPECT_EQ(ev.size(), 1u);
    ev(3);  // only the default: nothing happens, nothing breaks

    int got = 0;
    ev.add([&](int v) { got += v; });
    ev(3);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(ev.size(), 2u);

    // A copy starts with the same handlers and then goes its own way.
    Ev copy(ev);
    copy.add([&](int v) { got += 100 * v; });
    ev(1);
    EXPECT_EQ(got, 4);
    copy(1);
    EXPECT_EQ(got, 105);
    EXPECT_EQ(ev.size(), 2u);
    EXPECT_EQ(copy.size(), 3u);

    Ev empty;
    EXPECT_EQ(empty.size(), 0u);
    empty(1);
    empty = copy;
    EXPECT_EQ(empty.size(), 3u);
}

}  // namespace
