#pragma once
// The hash that signs a posted result. The game and the service share the multiplier; the hash
// covers every value of the result, so a changed value or a wrong multiplier shows.
#include <cstdint>
#include <string>
#include <string_view>

namespace zk::rankd {

// SHA-256 of the bytes of `data`, as 64 lower-case hex digits.
std::string sha256Hex(std::string_view data);

// The text that is hashed: player id, name, ranking id, speed, ball label and the product
// ranking x multiplier (taken modulo 2^64 as a signed number), concatenated without separators.
std::string resultHashInput(std::string_view player, std::string_view name, int64_t ranking, int64_t speed,
                            std::string_view ball, int32_t multiplier);

inline std::string resultHash(std::string_view player, std::string_view name, int64_t ranking, int64_t speed,
                              std::string_view ball, int32_t multiplier) {
    return sha256Hex(resultHashInput(player, name, ranking, speed, ball, multiplier));
}

}  // namespace zk::rankd
