/*
 * Computes a SHA-256 digest in one OpenSSL call and spells it as hexadecimal text; a failed call
 * gives an empty string.
 */
#include "platform/services/sha256.h"

#include <openssl/evp.h>

namespace zk {

std::string sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * len);
    for (unsigned int i = 0; i < len; ++i) {
        // High half first: 0xA5 gives "a5".
        out += kHex[md[i] >> 4];
        out += kHex[md[i] & 0xF];
    }
    return out;
}

}  // namespace zk
