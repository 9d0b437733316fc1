#include "platform/services/random.h"

#include <cmath>

namespace zk {

void Random::initState(uint32_t seed) {
    x_ = seed;
    y_ = x_ * 1812433253u + 1u;
    z_ = y_ * 1812433253u + 1u;
    w_ = z_ * 1812433253u + 1u;
}

uint32_t Random::nextU32() {
    uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
    return w_;
}

float Random::value() {
    return static_cast<float>(nextU32() & 0x7FFFFFu) / 8388607.0f;
}

float Random::range(float min, float max) {
    // std::lerp is exact at both ends and stays inside them; min + (max - min) * v is not
    // (range(-0.5f, 0.7f) at v == 1 gave 0.70000005f).
    return std::lerp(min, max, value());
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(static_cast<int64_t>(min) + nextU32() % span);
}

Random& Random::global() {
    static Random r;
    return r;
}

}  // namespace zk
