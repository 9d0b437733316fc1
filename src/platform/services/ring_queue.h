#pragma once
// A first-in first-out list on one growing ring of slots: pools that hand out from the front and
// take back at the end (reward arrows, fan rings) cycle through it without allocating, where a
// std::deque would keep freeing and allocating its chunks as the list walks along.
#include <cstddef>
#include <utility>
#include <vector>

namespace zk {

template <class T>
class RingQueue {
public:
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    T& front() { return slots_[head_]; }
    const T& front() const { return slots_[head_]; }
    // i-th element from the front.
    T& operator[](size_t i) { return slots_[(head_ + i) % slots_.size()]; }
    const T& operator[](size_t i) const { return slots_[(head_ + i) % slots_.size()]; }

    void pop_front() {
        slots_[head_] = T{};
        head_ = (head_ + 1) % slots_.size();
        --size_;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == slots_.size()) grow();
        T& slot = slots_[(head_ + size_) % slots_.size()];
        slot = T(std::forward<Args>(args)...);
        ++size_;
        return slot;
    }
    void push_back(T v) { emplace_back(std::move(v)); }
    void clear() {
        for (size_t i = 0; i < size_; ++i) (*this)[i] = T{};
        head_ = size_ = 0;
    }

private:
    void grow() {
        std::vector<T> next(slots_.empty() ? 8 : slots_.size() * 2);
        for (size_t i = 0; i < size_; ++i) next[i] = std::move((*this)[i]);
        slots_ = std::move(next);
        head_ = 0;
    }
    std::vector<T> slots_;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace zk
