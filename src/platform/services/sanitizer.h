#pragma once
// ZK_LEAK_CHECKED is defined when AddressSanitizer (and with it the leak check at exit) is built
// in: code that leaves memory to the OS at exit, or keeps libraries loaded for the report, asks it.
#if defined(__SANITIZE_ADDRESS__)
#define ZK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZK_LEAK_CHECKED 1
#endif
#endif
