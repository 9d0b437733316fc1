#pragma once
// Random draws. One global generator serves the game (the column builder, gadgets, sounds), so a
// seed fixes a whole level; engine-internal effects (particles, synthesis) use their own
// instances, which never move the global one. Draws are the same on every machine and compiler:
// xorshift128 on 32-bit integers, floats built from 23 bits.
#include <cstdint>

namespace zk {

class Random {
public:
    explicit Random(uint32_t seed = 0x2545F491u) { initState(seed); }

    void initState(uint32_t seed);
    uint32_t nextU32();
    // A float in [0, 1], both ends included.
    float value();
    // A float in [min, max], both ends included.
    float range(float min, float max);
    // An integer in [min, max): the upper end is excluded; min when max <= min.
    int range(int min, int max);

    // The game's generator.
    static Random& global();

    struct State {
        uint32_t x, y, z, w;
        bool operator==(const State&) const = default;
    };
    State state() const { return {x_, y_, z_, w_}; }
    void setState(State s) { x_ = s.x; y_ = s.y; z_ = s.z; w_ = s.w; }

private:
    uint32_t x_ = 0, y_ = 0, z_ = 0, w_ = 0;
};

}  // namespace zk
