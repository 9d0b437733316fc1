/*
 * Runs short sequences of JsonWriter calls and compares the produced text exactly with an expected
 * string. Most cases pass a callback to one of two helpers, which builds a writer over an empty
 * string, runs the callback and returns that string. The wire form puts a space after commas and
 * rounds numbers to 15 significant digits; the compact form has no spaces and keeps integers exact
 * and floats at their own precision. The last test skips the helpers and hands the writer a string
 * that already holds text.
 */
#include "platform/services/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using zk::JsonText;
using zk::JsonWriter;

namespace {

struct Case {
    const char* what;
    std::function<void(JsonWriter&)> write;
    std::string expected;
};

// One nested document shared by both styles, so the only difference is the separators.
void nested(JsonWriter& w) {
    // Puts empty and filled containers side by side, since a comma must follow a closed container
    // but not an opening bracket. The raw("7") text lands unquoted, as an element of its array.
    w.beginObject()
        .key("a").beginArray().value(1).beginObject().key("b").beginArray().endArray().endObject()
        .beginObject().endObject().endArray()
        .key("c").null()
        .key("d").value(true)
        .key("e").value(false)
        .key("f").beginArray().beginArray().endArray().beginArray().raw("7").endArray().endArray()
        .endObject();
}

// The writer fills the caller's string in place, so `out` is declared first and outlives it.
std::string wire(const std::function<void(JsonWriter&)>& write) {
    std::string out;
    JsonWriter w = JsonWriter::wire(out);
    write(w);
    return out;
}

std::string compact(const std::function<void(JsonWriter&)>& write, JsonText form = JsonText::Ascii) {
    std::string out;
    JsonWriter w = JsonWriter::compact(out, form);
    write(w);
    return out;
}

TEST(JsonWriter, WireForm) {
    // `inf - inf` below gives NaN. JSON has no literal for infinity or NaN, so all three values
    // become null.
    const double inf = std::numeric_limits<double>::infinity();
    // Integers are rounded here too: 999999999999999 has 15 digits and stays plain, while
    // 1000000000000000 has 16 and becomes 1e+15. A float is widened to double first, so 0.1f shows
    // its error as 0.100000001490116. The control case passes a length of 4 because its last byte
    // is NUL.
    const std::vector<Case> cases = {
        {"nesting", nested, R"({"a":[1, {"b":[]}, {}], "c":null, "d":true, "e":false, "f":[[], [7]]})"},
        {"empty object", [](JsonWriter& w) { w.beginObject().endObject(); }, "{}"},
        {"empty array", [](JsonWriter& w) { w.beginArray().endArray(); }, "[]"},
        {"members", [](JsonWriter& w) { w.beginObject().key("x").value(1).key("y").value("z").endObject(); },
         R"({"x":1, "y":"z"})"},
        {"zero", [](JsonWriter& w) { w.value(0); }, "0"},
        {"negative zero", [](JsonWriter& w) { w.value(-0.0); }, "-0"},
        {"one", [](JsonWriter& w) { w.value(1.0); }, "1"},
        {"tenth", [](JsonWriter& w) { w.value(0.1); }, "0.1"},
        {"tenth as float", [](JsonWriter& w) { w.value(0.1f); }, "0.100000001490116"},
        {"third", [](JsonWriter& w) { w.value(1.0 / 3.0); }, "0.333333333333333"},
        {"1e21", [](JsonWriter& w) { w.value(1e21); }, "1e+21"},
        {"largest plain", [](JsonWriter& w) { w.value(int64_t{999999999999999}); }, "999999999999999"},
        {"1e15", [](JsonWriter& w) { w.value(int64_t{1000000000000000}); }, "1e+15"},
        {"long int64", [](JsonWriter& w) { w.value(int64_t{123456789012345678}); }, "1.23456789012346e+17"},
        {"negative", [](JsonWriter& w) { w.value(-2.5); }, "-2.5"},
        {"negative int", [](JsonWriter& w) { w.value(-10000000); }, "-10000000"},
        {"int64 min", [](JsonWriter& w) { w.value(std::numeric_limits<int64_t>::min()); }, "-9.22337203685478e+18"},
        {"uint64 max", [](JsonWriter& w) { w.value(std::numeric_limits<uint64_t>::max()); }, "1.84467440737096e+19"},
        {"small", [](JsonWriter& w) { w.value(0.00001); }, "1e-05"},
        {"infinity", [=](JsonWriter& w) { w.beginArray().value(inf).value(-inf).value(inf - inf).endArray(); },
         "[null, null, null]"},
        {"short escapes", [](JsonWriter& w) { w.value("\"\\/\b\t\n\f\r"); }, R"("\"\\/\b\t\n\f\r")"},
        {"control", [](JsonWriter& w) { w.value(std::string("\x01\x1f\x7f\0", 4)); }, R"("\u0001\u001f\u007f\u0000")"},
        {"non-ASCII", [](JsonWriter& w) { w.value("é€"); }, R"("\u00e9\u20ac")"},
        {"beyond U+FFFF", [](JsonWriter& w) { w.value("a😀b"); }, R"("a\ud83d\ude00b")"},
        {"escaped key", [](JsonWriter& w) { w.beginObject().key("ñ\"").value("").endObject(); }, R"({"\u00f1\"":""})"},
    };
    for (const Case& c : cases) EXPECT_EQ(wire(c.write), c.expected) << c.what;
}

TEST(JsonWriter, CompactForm) {
    EXPECT_EQ(compact(nested), R"({"a":[1,{"b":[]},{}],"c":null,"d":true,"e":false,"f":[[],[7]]})");
    // Both 64-bit ends must keep every digit; the wire form turns the same minimum into
    // -9.22337203685478e+18.
    EXPECT_EQ(compact([](JsonWriter& w) {
                  w.beginArray()
                      .value(std::numeric_limits<int64_t>::min())
                      .value(std::numeric_limits<uint64_t>::max())
                      .value(123456789012345678)
                      .endArray();
              }),
              "[-9223372036854775808,18446744073709551615,123456789012345678]");
    // Characters above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top ten
    // bits give d83d and low ten bits de00.
    EXPECT_EQ(compact([](JsonWriter& w) { w.value("é😀"); }), R"("\u00e9\ud83d\ude00")");
    // Utf8 leaves é and the emoji as they are, yet 0x7f is still escaped.
    EXPECT_EQ(compact([](JsonWriter& w) { w.value("é😀\x7f"); }, JsonText::Utf8), "\"é😀\\u007f\"");
}

// The shortest text that reads back as the same float: no digits beyond what the float holds.
TEST(JsonWriter, CompactFloatsRoundTrip) {
    struct FloatCase {
        float v;
        const char* text;
    };
    const FloatCase cases[] = {
        {0.1f, "0.1"},        {1.0f / 3.0f, "0.33333334"}, {-2.75f, "-2.75"},     {16777216.0f, "16777216"},
        {1e-7f, "1e-07"},     {3.4028235e38f, "3.4028235e+38"}, {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), "null"},
    };
    for (const FloatCase& c : cases) {
        const std::string text = compact([&](JsonWriter& w) { w.value(c.v); });
        EXPECT_EQ(text, c.text);
        // Infinity is written as null, which strtof cannot turn back into a number.
        if (text != "null") {
            // -0.0f equals 0.0f in this comparison, so only the text check above guards the sign.
            EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.v) << text;
        }
    }
    EXPECT_EQ(compact([](JsonWriter& w) { w.value(0.1); }), "0.1");
}

// The writer appends after text already in the string and leaves it alone.
TEST(JsonWriter, AppendsToExistingText) {
    std::string out = "line: ";
    JsonWriter w = JsonWriter::compact(out);
    w.beginObject().key("k").value(2).endObject();
    EXPECT_EQ(out, "line: {\"k\":2}");
    // Compares addresses: text() must refer to the caller's own string, not a copy.
    EXPECT_EQ(&w.text(), &out);
}

}  // namespace
