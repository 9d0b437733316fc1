/*
 * Builds a value tree from JSON text, reads typed members out of it and writes it back as text.
 * While parsing, the parser's events reach a builder that keeps a stack of open containers: a
 * finished value goes into the innermost one, and a closing container becomes a value for its
 * parent. The value that finishes with the stack empty is the document. The typed readers all go
 * through the member lookup, and the writer walks the tree recursively.
 */
#include "platform/services/json_value.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/services/json_writer.h"

namespace zk {
namespace {

// The SAX interface builds our values directly, without an nlohmann tree in between.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<JsonValue> result;

    bool null() override { return put(JsonValue()); }
    bool boolean(bool b) override { return put(JsonValue(b)); }
    // Integers above 2^53 may round here: 9007199254740993 is stored as 9007199254740992.
    bool number_integer(number_integer_t v) override { return put(JsonValue(static_cast<double>(v))); }
    bool number_unsigned(number_unsigned_t v) override { return put(JsonValue(static_cast<double>(v))); }
    bool number_float(number_float_t v, const string_t&) override { return put(JsonValue(static_cast<double>(v))); }
    bool string(string_t& s) override { return put(JsonValue(std::move(s))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        // The stack size is the number of containers already open, so the 256th nested one is
        // accepted and the 257th refused. Returning false stops the parse, and parseJson then
        // returns empty.
        if (stack_.size() >= kMaxJsonDepth) return false;
        stack_.emplace_back().isObject = true;
        return true;
    }
    bool key(string_t& k) override {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return pop(); }
    bool start_array(std::size_t) override {
        if (stack_.size() >= kMaxJsonDepth) return false;
        stack_.emplace_back().isObject = false;
        return true;
    }
    bool end_array() override { return pop(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // A container being filled; built as its own type (not as a JsonValue) until it closes.
    struct Open {
        bool isObject = false;
        JsonValue::Object object;
        JsonValue::Array array;
        // The member name waiting for its value. Each open container has its own, so names inside
        // a nested object do not overwrite the one its parent is holding.
        std::string key;
    };
    bool pop() {
        Open& top = stack_.back();
        // The contents are moved out before pop_back destroys the entry that top refers to, and
        // the entry is popped before put, so that put sees the parent, or an empty stack for the
        // outermost container.
        JsonValue v = top.isObject ? JsonValue(std::move(top.object)) : JsonValue(std::move(top.array));
        stack_.pop_back();
        return put(std::move(v));
    }
    bool put(JsonValue v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Open& top = stack_.back();
        if (top.isObject)
            top.object.insert_or_assign(std::move(top.key), std::move(v));  // a repeated key keeps its last value
        else
            top.array.push_back(std::move(v));
        return true;
    }
    std::vector<Open> stack_;
};

// Clamps before casting, because casting a float outside the integer's range is undefined
// behaviour. For int32_t, -7.9 gives -7 and 3e9 gives 2147483647. The int64_t maximum rounds up to
// 2^63 as a double, so the >= test also catches 2^63 itself, and every smaller double fits the
// cast.
template <class T>
T truncTo(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    const Object* o = asObject();
    if (!o) return nullptr;
    // The map is keyed by std::string with the default hash, so the view has to be copied for the
    // lookup. The returned pointer is good only while the object lives and keeps that member.
    auto it = o->find(std::string(key));
    return it == o->end() ? nullptr : &it->second;
}

int32_t truncToInt32(double v) { return truncTo<int32_t>(v); }
int64_t truncToInt64(double v) { return truncTo<int64_t>(v); }

std::optional<double> jsonNumber(const JsonValue& object, std::string_view key) {
    const JsonValue* v = object.find(key);
    // No conversion between kinds: a member holding the string "5" reads as missing, and so does
    // null.
    if (!v || !v->asNumber()) return std::nullopt;
    return *v->asNumber();
}

std::optional<int32_t> jsonInt32(const JsonValue& object, std::string_view key) {
    auto d = jsonNumber(object, key);
    if (!d) return std::nullopt;
    return truncToInt32(*d);
}

std::optional<int64_t> jsonInt64(const JsonValue& object, std::string_view key) {
    // The number has already passed through a double, so large 64-bit integers arrive rounded to
    // the nearest one.
    auto d = jsonNumber(object, key);
    if (!d) return std::nullopt;
    return truncToInt64(*d);
}

std::optional<std::string> jsonString(const JsonValue& object, std::string_view key) {
    const JsonValue* v = object.find(key);
    if (!v || !v->asString()) return std::nullopt;
    return *v->asString();
}

const JsonValue::Array* jsonArray(const JsonValue& object, std::string_view key) {
    const JsonValue* v = object.find(key);
    return v ? v->asArray() : nullptr;
}

std::optional<JsonValue> parseJson(std::string_view text) {
    Builder b;
    // Strict: no comments, and the whole text must be one value.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &b, nlohmann::json::input_format_t::json, true))
        return std::nullopt;
    // A successful strict parse has delivered exactly one top-level value, so result is set here.
    // Empty text is a parse error and has already returned.
    return std::move(b.result);
}

void writeJson(JsonWriter& w, const JsonValue& v) {
    // kind() is the index of the variant's active alternative, so the pointer dereferenced in each
    // case is not null. This relies on Kind listing its members in the same order as the variant's
    // types.
    switch (v.kind()) {
        case JsonValue::Kind::Null: w.null(); break;
        case JsonValue::Kind::Bool: w.value(*v.asBool()); break;
        case JsonValue::Kind::Number: w.value(*v.asNumber()); break;
        case JsonValue::Kind::String: w.value(*v.asString()); break;
        case JsonValue::Kind::Array:
            w.beginArray();
            for (const JsonValue& e : *v.asArray()) writeJson(w, e);
            w.endArray();
            break;
        case JsonValue::Kind::Object:
            w.beginObject();
            for (const auto& [k, e] : *v.asObject()) {
                w.key(k);
                writeJson(w, e);
            }
            w.endObject();
            break;
    }
}

std::string toWireJson(const JsonValue& v) {
    std::string out;
    JsonWriter w = JsonWriter::wire(out);
    writeJson(w, v);
    return out;
}

}  // namespace zk
