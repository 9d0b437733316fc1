/*
 * Appends JSON tokens to the caller's string and tracks in one flag whether the next token owes a
 * comma. Strings, keys and opening brackets settle the separator themselves; numbers, booleans and
 * null reach the text through raw(), which does it for them. Wire style sends every number through
 * one 15-digit double format, while compact style keeps a format per type.
 */
#include "platform/services/json_writer.h"

#include <charconv>
#include <cmath>

namespace zk {
namespace {

// Longest texts: "-9223372036854775808" and "-1.23456789012346e+308"; shortest floats are shorter.
constexpr size_t kNumberChars = 32;

}  // namespace

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendJsonQuoted(out_, name, strings_);
    out_ += ':';
    // separate() has just set the flag; clearing it keeps a comma from landing between the colon
    // and the value.
    needsComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
    separate();
    appendJsonQuoted(out_, s, strings_);
    return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
    separate();
    out_ += json;
    return *this;
}

JsonWriter& JsonWriter::open(char c) {
    separate();
    out_ += c;
    needsComma_ = false;
    return *this;
}

JsonWriter& JsonWriter::close(char c) {
    out_ += c;
    // No separator goes before a closing bracket. The flag is set because an empty container
    // leaves it clear from open(), and the next sibling still needs its comma.
    needsComma_ = true;
    return *this;
}

// JSON has no infinities or NaN; null keeps the document readable and marks the value as missing.
JsonWriter& JsonWriter::value(float v) {
    // Kept apart from the double overload so compact text is the shortest for a float: 0.1f gives
    // 0.1, where widening first would give 0.10000000149011612.
    if (wire_) return wireNumber(v);
    if (!std::isfinite(v)) return null();
    char buf[kNumberChars];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return raw(ec == std::errc() ? std::string_view(buf, static_cast<size_t>(p - buf)) : "0");
}

JsonWriter& JsonWriter::value(double v) {
    if (wire_) return wireNumber(v);
    if (!std::isfinite(v)) return null();
    char buf[kNumberChars];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return raw(ec == std::errc() ? std::string_view(buf, static_cast<size_t>(p - buf)) : "0");
}

JsonWriter& JsonWriter::integer(int64_t v) {
    if (wire_) return wireNumber(static_cast<double>(v));
    char buf[kNumberChars];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return raw(std::string_view(buf, static_cast<size_t>(p - buf)));
}

JsonWriter& JsonWriter::unsignedInteger(uint64_t v) {
    if (wire_) return wireNumber(static_cast<double>(v));
    char buf[kNumberChars];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return raw(std::string_view(buf, static_cast<size_t>(p - buf)));
}

// printf's "%.15g", without its dependence on the C locale.
JsonWriter& JsonWriter::wireNumber(double v) {
    if (!std::isfinite(v)) return null();
    char buf[kNumberChars];
    // With 15 significant digits, 0.1 + 0.2 is written as 0.3, and 1234567890123456 becomes
    // 1.23456789012346e+15.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return raw(ec == std::errc() ? std::string_view(buf, static_cast<size_t>(p - buf)) : "0");
}

}  // namespace zk
