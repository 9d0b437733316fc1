#pragma once
// SHA-256 through OpenSSL.
#include <string>
#include <string_view>

namespace zk {

// The digest of the bytes of `data`, as 64 lower-case hexadecimal digits in byte order.
std::string sha256Hex(std::string_view data);

}  // namespace zk
