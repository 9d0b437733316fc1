// The pools' first-in first-out list: same order as a deque through growth and wrap-around.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

#include "platform/services/ring_queue.h"

namespace zk {
namespace {

TEST(RingQueue, KeepsDequeOrderThroughGrowthAndWrapAround) {
    RingQueue<std::shared_ptr<int>> q;
    std::deque<int> ref;
    std::mt19937 rng(11);
    int next = 0;
    std::weak_ptr<int> popped;
    for (int step = 0; step < 5000; ++step) {
        // Phases that mostly add, then mostly take: the ring grows, wraps and drains.
        const bool adding = (step / 250) % 2 == 0 ? rng() % 4 != 0 : rng() % 4 == 0;
        if (adding || ref.empty()) {
            q.emplace_back(std::make_shared<int>(next));
            ref.push_back(next++);
        } else {
            ASSERT_EQ(*q.front(), ref.front()) << "step " << step;
            popped = q.front();
            q.pop_front();
            ref.pop_front();
            EXPECT_TRUE(popped.expired()) << "a taken element is not kept alive by its old slot";
        }
        ASSERT_EQ(q.size(), ref.size());
        if (!ref.empty()) {
            ASSERT_EQ(*q[ref.size() - 1], ref.back());
        }
    }
    q.clear();
    EXPECT_TRUE(q.empty());
    q.push_back(std::make_shared<int>(42));
    EXPECT_EQ(*q.front(), 42);
}

}  // namespace
}  // namespace zk
