#pragma once
// Streaming JSON writer: the one place where the game turns values into JSON text. It appends to a
// caller's string and places the separators itself, so callers only say what comes next.
//
//   std::string out;
//   JsonWriter w = JsonWriter::wire(out);
//   w.beginObject().key("id").value(id).key("speed").value(v).endObject();
//
// The writer does not check the document's shape: a key outside an object or an unbalanced end is
// the caller's bug and gives malformed text.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/services/json_text.h"

namespace zk {

class JsonWriter {
public:
    // No spaces; floats in the shortest form that reads back as the same value, integers as plain
    // decimal; strings in the given form. The form of the dumps and of the autoplay lines.
    static JsonWriter compact(std::string& out, JsonText strings = JsonText::Ascii) {
        return JsonWriter(out, false, strings);
    }
    // Members and elements separated by ", "; every number as a 64-bit float with up to 15
    // significant digits (whole numbers below 1e15 as plain digits); strings ASCII-only with \u
    // escapes. The form the ranking service and the command channel receive.
    static JsonWriter wire(std::string& out) { return JsonWriter(out, true, JsonText::Ascii); }

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }

    // A member name; the next value (or container) is its value.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view s);
    JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(bool b) { return raw(b ? "true" : "false"); }
    JsonWriter& value(float v);
    JsonWriter& value(double v);
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    JsonWriter& value(T v) {
        if constexpr (std::is_signed_v<T>) return integer(static_cast<int64_t>(v));
        else return unsignedInteger(static_cast<uint64_t>(v));
    }
    JsonWriter& null() { return raw("null"); }

    // Text that is already a JSON value, written as it is in the value's place.
    JsonWriter& raw(std::string_view json);

    std::string& text() { return out_; }

private:
    JsonWriter(std::string& out, bool wire, JsonText strings) : out_(out), wire_(wire), strings_(strings) {}

    // Writes the separator owed before a new value or key: none after "{", "[" or a key.
    void separate() {
        if (needsComma_) {
            if (wire_) out_ += ", ";
            else out_ += ',';
        }
        needsComma_ = true;
    }
    JsonWriter& open(char c);
    JsonWriter& close(char c);
    JsonWriter& integer(int64_t v);
    JsonWriter& unsignedInteger(uint64_t v);
    JsonWriter& wireNumber(double v);

    std::string& out_;
    bool wire_;
    JsonText strings_;
    bool needsComma_ = false;
};

}  // namespace zk
