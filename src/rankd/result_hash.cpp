/*
 * Turns the values of a posted result into one text and digests it with OpenSSL; the header's
 * resultHash chains the two steps. Neither keeps state, so equal arguments give equal hashes.
 */
#include "rankd/result_hash.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace zk::rankd {

std::string sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr)) throw std::runtime_error("SHA-256");
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (unsigned int i = 0; i < n; ++i) {
        // High half first: the byte 0x3f becomes "3", then "f".
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// The multiplier is widened with its sign before the product is taken: ranking 20000 and
// multiplier -3 append "-60000". Numbers go in as plain decimal, so changing their format or order
// changes the hash.
std::string resultHashInput(std::string_view player, std::string_view name, int64_t ranking, int64_t speed,
                            std::string_view ball, int32_t multiplier) {
    // Wrapping multiplication is defined on unsigned numbers only; the cast back gives the signed
    // value modulo 2^64.
    const auto product = static_cast<int64_t>(static_cast<uint64_t>(ranking) *
                                              static_cast<uint64_t>(static_cast<int64_t>(multiplier)));
    std::string t;
    t.reserve(player.size() + name.size() + ball.size() + 48);
    t += player;
    t += name;
    t += std::to_string(ranking);
    t += std::to_string(speed);
    t += ball;
    t += std::to_string(product);
    return t;
}

}  // namespace zk::rankd
