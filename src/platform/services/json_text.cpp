#include "platform/services/json_text.h"

#include <cstdint>

namespace zk {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendU16(std::string& out, uint32_t unit) {
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// Decodes one UTF-8 sequence at s[i]. Returns its length and sets cp, or returns 0 when the byte
// at s[i] does not start a well-formed sequence (the caller then replaces that single byte).
size_t decode(std::string_view s, size_t i, uint32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    size_t len;
    uint32_t min;
    if (b0 < 0x80) { cp = b0; return 1; }
    // C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF, so
    // none of them is accepted as a lead byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The bytes E0 80 80 pass the checks above but give 0, below the 0x800 minimum for three
    // bytes, so they are refused here as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

void appendJsonQuoted(std::string& out, std::string_view s, JsonText form) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp = 0;
        size_t len = decode(s, i, cp);
        if (len == 0) {
            cp = 0xFFFD;
            len = 1;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (cp >= 0x20 && cp <= 0x7E) {
                    out += static_cast<char>(cp);
                } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || form == JsonText::Ascii) {
                    if (cp >= 0x10000) {
                        uint32_t v = cp - 0x10000;
                        appendU16(out, 0xD800 + (v >> 10));
                        appendU16(out, 0xDC00 + (v & 0x3FF));
                    } else {
                        appendU16(out, cp);
                    }
                } else if (cp == 0xFFFD && len == 1) {
                    // A length of 1 marks a replaced bad byte, which must not be copied through. A
                    // real U+FFFD decodes with length 3 and takes the branch below.
                    out += "\xEF\xBF\xBD";
                } else {
                    out.append(s.substr(i, len));
                }
        }
        i += len;
    }
    out += '"';
}

std::string jsonQuote(std::string_view utf8, JsonText form) {
    std::string out;
    appendJsonQuoted(out, utf8, form);
    return out;
}

}  // namespace zk
