// Reading JSON into the value model, and writing it back in the wire style.
#include "platform/services/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zk {
namespace {

TEST(JsonValue, ParsesWellFormedTextOnly) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {R"({"a": [1, 2.5, "x", true, null], "b": {}})", true},
        {"[]", true},
        {"12", true},
        {"", false},
        {"{\"a\": 1", false},
        {"{\"a\": 1} trailing", false},
        {"{'a': 1}", false},
        {"{\"a\": \"\xFF\"}", false},  // not UTF-8
        {"/* c */ {}", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseJson(c.text).has_value(), c.ok) << c.text;
}

TEST(JsonValue, RefusesNestingDeeperThanItsLimit) {
    // Freeing or writing a million nested arrays would run out of stack.
    struct Case { size_t depth; bool ok; };
    const Case cases[] = {{kMaxJsonDepth, true}, {kMaxJsonDepth + 1, false}, {1000000, false}};
    for (const Case& c : cases) {
        const std::string text = std::string(c.depth, '[') + std::string(c.depth, ']');
        EXPECT_EQ(parseJson(text).has_value(), c.ok) << c.depth;
        const std::string objects = [&] {
            std::string t;
            for (size_t i = 0; i < c.depth; ++i) t += "{\"a\":";
            return t + "1" + std::string(c.depth, '}');
        }();
        EXPECT_EQ(parseJson(objects).has_value(), c.ok) << c.depth;
    }
}

TEST(JsonValue, NumbersAreFloatsAndTruncateTowardZero) {
    auto v = parseJson(R"({"i": 7, "big": 9007199254740993, "neg": -2.7, "pos": 3.9, "huge": 1e20,
                           "s": "7", "n": null})");
    ASSERT_TRUE(v && v->isObject());
    EXPECT_EQ(*v->find("i")->asNumber(), 7.0);
    EXPECT_EQ(*v->find("big")->asNumber(), 9007199254740992.0);  // what a 64-bit float holds
    EXPECT_EQ(jsonInt32(*v, "neg"), -2);
    EXPECT_EQ(jsonInt32(*v, "pos"), 3);
    EXPECT_EQ(jsonInt32(*v, "huge"), INT32_MAX);
    EXPECT_EQ(jsonInt64(*v, "huge"), INT64_MAX);
    // Another kind, or no key, reads as nothing rather than as a converted value.
    EXPECT_EQ(jsonInt32(*v, "s"), std::nullopt);
    EXPECT_EQ(jsonInt32(*v, "n"), std::nullopt);
    EXPECT_EQ(jsonInt32(*v, "absent"), std::nullopt);
    EXPECT_EQ(jsonString(*v, "i"), std::nullopt);
    EXPECT_EQ(jsonArray(*v, "i"), nullptr);
    EXPECT_EQ(jsonString(JsonValue(JsonValue::Array{}), "s"), std::nullopt);
}

TEST(JsonValue, WritesTheWireForm) {
    struct Case { JsonValue value; const char* text; };
    const Case cases[] = {
        {JsonValue(JsonValue::Array{1, 2.5, "a\"b\\/\xC3\xA9\n", true, nullptr}),
         R"([1, 2.5, "a\"b\\/\u00e9\n", true, null])"},
        {JsonValue(JsonValue::Object{{"speed", 1500000}}), R"({"speed":1500000})"},
        {JsonValue(int64_t{-4611686018427387904}), "-4.61168601842739e+18"},
        {JsonValue(JsonValue::Object{}), "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(toWireJson(c.value), c.text);
    // Members in the table's own order, each written once, read back to the same value.
    const JsonValue doc(JsonValue::Object{{"a", 1}, {"b", "x"}, {"c", JsonValue::Array{}}});
    const std::string text = toWireJson(doc);
    EXPECT_EQ(text.size(), std::string(R"({"a":1, "b":"x", "c":[]})").size());
    EXPECT_EQ(parseJson(text), doc);
}

}  // namespace
}  // namespace zk
