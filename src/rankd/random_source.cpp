/*
 * Fills buffers from the kernel's getrandom and shapes the bytes into uniform integers or hex ids.
 * Both public functions draw through one helper that either delivers the full count or throws, so
 * a partly filled value is never used.
 */
#include "rankd/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zk::rankd {
namespace {

void fill(void* buf, size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("random source: ") + std::strerror(errno));
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
}

}  // namespace

int64_t randomBetween(int64_t lo, int64_t hi) {
    const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);  // hi - lo
    uint64_t r = 0;
    // With the full 64-bit range, span + 1 would wrap to 0 and the modulo below would divide by
    // zero.
    if (span == UINT64_MAX) {
        fill(&r, sizeof r);
        return static_cast<int64_t>(static_cast<uint64_t>(lo) + r);
    }
    // Rejection keeps every value equally likely: drop draws from the incomplete last stretch.
    const uint64_t n = span + 1;
    // For n = 10 the limit ends in 610, as UINT64_MAX ends in 615; draws from there up are
    // repeated.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    do fill(&r, sizeof r);
    while (r >= limit);
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + r % n);
}

std::string randomPlayerId() {
    unsigned char b[16];
    fill(b, sizeof b);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (unsigned char c : b) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace zk::rankd
