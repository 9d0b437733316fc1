#pragma once
// Decoded JSON documents: objects as string-keyed hash tables, arrays as ordered lists, every
// number as a 64-bit float, strings, booleans and null. Reading goes through nlohmann/json;
// writing goes through JsonWriter, so the game has one text form per style.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace zk {

class JsonWriter;

class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::unordered_map<std::string, JsonValue>;
    enum class Kind { Null, Bool, Number, String, Array, Object };

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : v_(b) {}
    JsonValue(double d) : v_(d) {}
    // Integers become 64-bit floats, as a decoded document would hold them.
    JsonValue(int v) : v_(static_cast<double>(v)) {}
    JsonValue(int64_t v) : v_(static_cast<double>(v)) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(Array a) : v_(std::move(a)) {}
    JsonValue(Object o) : v_(std::move(o)) {}
    JsonValue(const JsonValue&) = default;
    JsonValue(JsonValue&&) noexcept = default;
    // Assignment by swapping: g++ 12 sees phantom frees in the variant's own assignment.
    JsonValue& operator=(const JsonValue& o) {
        JsonValue copy(o);
        v_.swap(copy.v_);
        return *this;
    }
    JsonValue& operator=(JsonValue&& o) noexcept {
        v_.swap(o.v_);
        return *this;
    }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }

    // The value when it is of that kind, else nullptr.
    const bool* asBool() const { return std::get_if<bool>(&v_); }
    const double* asNumber() const { return std::get_if<double>(&v_); }
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const Array* asArray() const { return std::get_if<Array>(&v_); }
    Array* asArray() { return std::get_if<Array>(&v_); }
    const Object* asObject() const { return std::get_if<Object>(&v_); }
    Object* asObject() { return std::get_if<Object>(&v_); }

    // A member of an object; nullptr when this is not an object or has no such key.
    const JsonValue* find(std::string_view key) const;

    bool operator==(const JsonValue&) const = default;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> v_;
};

// Typed member reads: empty when the key is missing or holds another kind. Integers are the
// number truncated toward zero (and wrapped into the width, as a cast of the float would).
std::optional<double> jsonNumber(const JsonValue& object, std::string_view key);
std::optional<int32_t> jsonInt32(const JsonValue& object, std::string_view key);
std::optional<int64_t> jsonInt64(const JsonValue& object, std::string_view key);
std::optional<std::string> jsonString(const JsonValue& object, std::string_view key);
const JsonValue::Array* jsonArray(const JsonValue& object, std::string_view key);

// Truncates toward zero into 32 or 64 bits. NaN reads as 0; values out of range saturate.
int32_t truncToInt32(double v);
int64_t truncToInt64(double v);

// Containers nest at most this deep in a parsed document: a value is freed and written by
// recursion, so deeper text from the network is refused instead of exhausting the stack.
inline constexpr size_t kMaxJsonDepth = 256;

// Parses JSON text; empty when it is not well-formed JSON (trailing text included) or nests
// deeper than kMaxJsonDepth.
std::optional<JsonValue> parseJson(std::string_view text);

// Writes a value with the writer's style; members in the hash table's iteration order.
void writeJson(JsonWriter& w, const JsonValue& v);
// The value as wire-style text (JsonWriter::wire).
std::string toWireJson(const JsonValue& v);

}  // namespace zk
