#pragma once
// Event<Args...>: a list of handlers. Adding and removing swap the whole list with a
// compare-and-swap, so both are safe from any thread while the main thread raises the event;
// raising reads one snapshot of the list.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zk {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using HandlerId = uint64_t;

    Event() : list_(std::make_shared<const List>()) {}
    // An event that starts with one handler that does nothing (raising it is always safe).
    static Event withDefaultHandler() {
        Event e;
        e.add([](Args...) {});
        return e;
    }
    Event(Event&& o) noexcept : list_(o.list_.load()) {}
    Event(const Event& o) : list_(o.list_.load()) {}
    Event& operator=(const Event& o) {
        list_.store(o.list_.load());
        return *this;
    }

    HandlerId add(Handler h) {
        HandlerId id = nextId().fetch_add(1, std::memory_order_relaxed);
        auto cur = list_.load();
        for (;;) {
            auto next = std::make_shared<List>(*cur);
            next->push_back({id, h});
            std::shared_ptr<const List> n = std::move(next);
            if (list_.compare_exchange_weak(cur, n)) return id;
        }
    }
    // Removes the handler added with this id; false when none had it.
    bool remove(HandlerId id) {
        auto cur = list_.load();
        for (;;) {
            auto next = std::make_shared<List>();
            next->reserve(cur->size());
            bool found = false;
            for (auto& e : *cur) {
                if (e.id == id) found = true;
                else next->push_back(e);
            }
            if (!found) return false;
            std::shared_ptr<const List> n = std::move(next);
            if (list_.compare_exchange_weak(cur, n)) return true;
        }
    }
    void operator()(Args... args) const {
        auto snapshot = list_.load();
        for (auto& e : *snapshot) e.fn(args...);
    }
    size_t size() const { return list_.load()->size(); }

private:
    struct Entry {
        HandlerId id;
        Handler fn;
    };
    using List = std::vector<Entry>;
    static std::atomic<HandlerId>& nextId() {
        static std::atomic<HandlerId> n{1};
        return n;
    }
    std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace zk
