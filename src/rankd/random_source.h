#pragma once
// Draws from the operating system's random source: seeds and player ids must not be guessable
// from earlier ones, so no seeded generator here.
#include <cstdint>
#include <string>

namespace zk::rankd {

// A uniform draw in [lo, hi], both ends included.
int64_t randomBetween(int64_t lo, int64_t hi);

// A fresh player id: 128 random bits as 32 lower-case hex digits.
std::string randomPlayerId();

}  // namespace zk::rankd
