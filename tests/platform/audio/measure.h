/*
 * Reduces a buffer of samples to one number for the audio tests: its count of sign changes, its
 * root-mean-square level or its largest magnitude. Each works on a half-open range cut to the
 * buffer's end, and an empty range gives 0.
 */
#pragma once
// Small measurements on rendered or synthesised sound.
#include <cmath>
#include <cstddef>
#include <vector>

namespace zk::test {

// Sign changes between nonzero samples in [from, to).
inline int zeroCrossings(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    int n = 0;
    int last = 0;
    for (size_t i = from; i < to; ++i) {
        const int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
        // Zeros leave the last sign standing: 0.3, 0, -0.2 counts one crossing and 0.3, 0, 0.2
        // none.
        if (sign == 0) continue;
        if (last != 0 && sign != last) ++n;
        last = sign;
    }
    return n;
}

inline double rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX, size_t stride = 1) {
    to = std::min(to, s.size());
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < to; i += stride) {
        sum += static_cast<double>(s[i]) * s[i];
        ++n;
    }
    return n ? std::sqrt(sum / n) : 0;
}

inline float peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    float p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

}  // namespace zk::test
