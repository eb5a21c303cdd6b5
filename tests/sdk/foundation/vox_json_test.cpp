#include "sdk/foundation/vox_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/sdk/foundation/json_samples.h"

namespace {

using Value = VoxJSON::Value;
using Object = VoxJSON::Object;
using Array = VoxJSON::Array;

// Structural equality; doubles compare bit for bit in sign so -0 differs from 0.
bool same(const Value& a, const Value& b) {
    if (a.v.index() != b.v.index()) return false;
    if (a.is_null()) return true;
    if (a.is_bool()) return *a.as_bool() == *b.as_bool();
    if (a.is_number()) {
        return *a.as_number() == *b.as_number() &&
               std::signbit(*a.as_number()) == std::signbit(*b.as_number());
    }
    if (a.is_string()) return *a.as_string() == *b.as_string();
    if (a.is_array()) {
        const Array &x = *a.as_array(), &y = *b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i])) return false;
        return true;
    }
    if (a.is_object()) {
        const Object &x = *a.as_object(), &y = *b.as_object();
        if (x.size() != y.size()) return false;
        for (const auto& [key, value] : x) {
            const Value* other = b.find(key);
            if (!other || !same(value, *other)) return false;
        }
        return true;
    }
    return false;  // opaque values are never equal here
}

std::string describe(const std::optional<Value>& v) {
    if (!v) return "nothing";
    auto text = VoxJSON::JsonEncode(*v);
    return text ? *text : "<unwritable>";
}

struct DecodeCase {
    std::string json;
    std::optional<Value> expected;  // nothing: the decode must fail
};

TEST(VoxJSON, DecodeCases) {
    const std::vector<DecodeCase> cases = {
        // Plain values and structure.
        {"[1, 2.5, -3e2]", Array{1, 2.5, -300.0}},
        {R"({"a":{"b":[{"c":null}, "x"]}})",
         Object{{"a", Object{{"b", Array{Object{{"c", nullptr}}, "x"}}}}}},
        {"[]", Array{}},
        {"{}", Object{}},
        {" \t\r\n[ 1 ]", Array{1}},
        {"\f1", std::nullopt},  // only space, tab, line feed and carriage return are blanks
        {R"("Привет, мир")", "Привет, мир"},
        // A later duplicate key wins.
        {R"({"a":1,"a":2})", Object{{"a", 2}}},
        // Words: the length check comes first, then the word may run into anything.
        {"tru", std::nullopt},
        {"fals", std::nullopt},
        {"nul", std::nullopt},
        {"true", true},
        {"true   abc", true},
        {"truex", true},
        {"false", false},
        {"null", nullptr},
        {"[1true]", Array{1, true}},
        {"[truex]", std::nullopt},
        // Only the first value is read.
        {R"({"a":1} garbage)", Object{{"a", 1}}},
        {"1 2", 1},
        {"12abc", 12},
        // Commas are optional and may repeat.
        {"[1 2]", Array{1, 2}},
        {"[,1,,2,]", Array{1, 2}},
        {R"({"a":1 "b":2})", Object{{"a", 1}, {"b", 2}}},
        {R"({,"a":1,})", Object{{"a", 1}}},
        // The key's first character is taken as its quote, whatever it is.
        {R"({5":1})", Object{{"", 1}}},
        {R"({true":1})", Object{{"rue", 1}}},
        {R"({:k":1})", Object{{"k", 1}}},
        {R"({x":1})", std::nullopt},  // "x" starts no token
        {R"({"a" 1})", std::nullopt},
        {R"({"a":})", std::nullopt},
        // Strings and escapes.
        {R"("a\"b\\c\/d\be\ff\ng\rh\ti")", "a\"b\\c/d\be\ff\ng\rh\ti"},
        {R"("a\qb")", "ab"},
        {R"("\u00e9")", "é"},
        {R"("\u0041\u00E9\u20ac")", "Aé€"},
        {R"("\ud83d\ude00")", "😀"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83d")", std::nullopt},  // a lone high half
        {R"("\ud83dx")", std::nullopt},
        {R"("\ude00")", std::nullopt},  // a lone low half
        {R"("\ud83d\u0041")", std::nullopt},
        {R"("\u00)", std::nullopt},  // fewer than four characters left
        {R"("\u00")", std::nullopt},
        {R"("\u00zz")", std::nullopt},
        {R"("\u-123")", std::nullopt},
        {R"("abc)", std::nullopt},
        {R"("abc\)", std::nullopt},
        {R"("ab\"c)", std::nullopt},
        // Numbers: one sign in front or behind, an optional point and exponent, nothing left over.
        {"5-", -5.0},
        {"5+", 5.0},
        {"-5-", std::nullopt},
        {"--5", std::nullopt},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1E+2", 100.0},
        {"1.5e-1", 0.15},
        {"1.2.3", std::nullopt},
        {"1e2e3", std::nullopt},
        {"[1-2]", std::nullopt},
        {"007", 7.0},
        {"5.", 5.0},
        {"-.5", -0.5},
        {"-0", -0.0},
        {"1e400", std::nullopt},  // beyond a double
        {"-1e400", std::nullopt},
        {"1e-400", 0.0},  // below the smallest: zero, as the invariant parser gives
        {"-1e-400", -0.0},
        {"0.000001e-330", 0.0},
        {"1e-320", 1e-320},
        {"+1", std::nullopt},  // no token starts with "+"
        {".5", std::nullopt},
        // Truncated and garbage.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"{", std::nullopt},
        {R"({"a":1)", std::nullopt},
        {R"({"a":)", std::nullopt},
        {R"({"a")", std::nullopt},
        {"[1,2", std::nullopt},
        {"[", std::nullopt},
        {"}", std::nullopt},
        {"]", std::nullopt},
        {":", std::nullopt},
        {",", std::nullopt},
        {"abc", std::nullopt},
        {"\xff\xfe", std::nullopt},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE("decoding " + c.json);
        bool success = !c.expected;  // the opposite of what is expected, so it must be written
        std::optional<Value> got = VoxJSON::JsonDecode(c.json, success);
        EXPECT_EQ(success, c.expected.has_value());
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << describe(got);
        if (got && c.expected) {
            EXPECT_TRUE(same(*got, *c.expected)) << describe(got) << " vs " << describe(c.expected);
        }
    }
}

TEST(VoxJSON, MissingTextDecodesToNothing) {
    bool success = true;
    EXPECT_FALSE(VoxJSON::JsonDecode(std::string_view(), success).has_value());
    EXPECT_FALSE(success);
}

TEST(VoxJSON, DeepNestingAnswersNothing) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto ok = VoxJSON::JsonDecode(nested(VoxJSON::MAX_DEPTH));
    ASSERT_TRUE(ok.has_value());
    EXPECT_TRUE(ok->is_array());
    EXPECT_FALSE(VoxJSON::JsonDecode(nested(VoxJSON::MAX_DEPTH + 1)).has_value());
    EXPECT_FALSE(VoxJSON::JsonDecode(std::string(1'000'000, '[')).has_value());
    std::string objects;
    for (int i = 0; i < 100'000; ++i) objects += R"({"a":)";
    EXPECT_FALSE(VoxJSON::JsonDecode(objects).has_value());

    // The writer has the same limit.
    Value deep = Array{};
    for (int i = 1; i < VoxJSON::MAX_DEPTH; ++i) deep = Array{std::move(deep)};
    EXPECT_EQ(VoxJSON::JsonEncode(deep), nested(VoxJSON::MAX_DEPTH));
    deep = Object{{"k", std::move(deep)}};
    EXPECT_FALSE(VoxJSON::JsonEncode(deep).has_value());
}

struct EncodeCase {
    Value value;
    std::optional<std::string> expected;
};

TEST(VoxJSON, EncodeCases) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<EncodeCase> cases = {
        {Object{{"a", Array{1, 2}}}, R"({"a":[1, 2]})"},
        {Array{}, "[]"},
        {Object{}, "{}"},
        {Array{nullptr, true, false, "x"}, R"([null, true, false, "x"])"},
        {Value(), "null"},
        // Only these seven are escaped; "/" and control characters stay as they are.
        {"q\"b\\s\bf\fn\nr\rt\t/é\x01", "\"q\\\"b\\\\s\\bf\\fn\\nr\\rt\\t/é\x01\""},
        {Object{{"k\"ey", 1}}, R"({"k\"ey":1})"},
        // Shortest round-trip text in the general form.
        {5, "5"},
        {0.5, "0.5"},
        {-300.0, "-300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1700000000.0, "1700000000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e300, "1.5E+300"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-0.0, "-0"},
        // The forms meet where the shortest digits' exponent changes, on both signs.
        {std::nextafter(0.0001, 0.0), "9.999999999999999E-05"},
        {-0.0001, "-0.0001"},
        {-0.00001, "-1E-05"},
        {std::nextafter(1e15, 0.0), "999999999999999.9"},
        {-1e15, "-1E+15"},
        // Values without a JSON text.
        {VoxJSONValue::Opaque{std::make_shared<int>(3)}, std::nullopt},
        {Array{1, Object{{"o", VoxJSONValue::Opaque{}}}}, std::nullopt},
        {inf, std::nullopt},
        {Array{std::nan("")}, std::nullopt},
    };
    for (const EncodeCase& c : cases) {
        std::optional<std::string> got = VoxJSON::JsonEncode(c.value);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(VoxJSON, WritesFixedNumbersAsTheShortestSearchDoes) {
    // Between 1e-4 and 1e15 a number's text is the shortest fixed text that reads back the same,
    // as the standard library's search gives it; the writer finds short decimals its own way.
    std::mt19937_64 rng(19);
    std::vector<double> numbers = {0.1, 0.3, 57.33, 1.25e-3, 0.0001, 0.00012, 0.125, 99999999999999.9};
    numbers.insert(numbers.end(), {123456789012.345, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e14 + 0.5});
    for (int i = 0; i < 40'000; ++i) {
        const auto digits = static_cast<double>(rng() % 10'000'000'000'000'000ull);
        numbers.push_back(static_cast<double>(rng() % 100'000) / 100.0);              // prices, weights
        numbers.push_back(digits / std::pow(10.0, static_cast<double>(rng() % 19)));  // 1 to 16 digits
        numbers.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 100)));
        const double decade = std::pow(10.0, static_cast<double>(static_cast<int>(rng() % 19) - 4));
        numbers.push_back(std::nextafter(decade, i % 2 ? 0.0 : 1e300));  // either side of a decade
    }
    Value tree = Array{};
    Array& values = *tree.as_array();
    std::string expected = "[";
    for (double d : numbers) {
        for (double signed_d : {d, -d}) {
            if (!(std::fabs(signed_d) >= 1e-4 && std::fabs(signed_d) < 1e15)) continue;
            char text[64];
            const auto end = std::to_chars(text, text + sizeof text, signed_d, std::chars_format::fixed).ptr;
            expected += (values.empty() ? "" : ", ") + std::string(text, end);
            values.emplace_back(signed_d);
        }
    }
    expected += "]";
    ASSERT_GT(values.size(), 200'000u);
    EXPECT_EQ(VoxJSON::JsonEncode(tree), expected);
}

TEST(VoxJSON, EncodesObjectsInTheTablesOwnOrder) {
    Object table{{"one", 1}, {"two", "2"}, {"three", Array{3}}};
    std::string expected = "{";
    for (const auto& [key, value] : table) {
        if (expected.size() > 1) expected += ", ";
        expected += "\"" + key + "\":" + *VoxJSON::JsonEncode(value);
    }
    expected += "}";
    EXPECT_EQ(VoxJSON::JsonEncode(table), expected);
}

TEST(VoxJSON, RoundTrips) {
    // Text → tree → text, where the text is already in the writer's form (no objects with more
    // than one member, whose order is the table's).
    for (std::string text : {R"([1, "a\nb\"", [true, false, null], 0.30000000000000004, 1E+300, -2.5])",
                             R"({"offers":{"config":[{"id":"a1"}, {"id":"b2"}]}})", R"("Привет\t😀")", "[]"}) {
        auto tree = VoxJSON::JsonDecode(text);
        ASSERT_TRUE(tree.has_value()) << text;
        EXPECT_EQ(VoxJSON::JsonEncode(*tree), text);
    }
    // Tree → text → tree, including escapes that the writer does not produce back.
    Value tree =
        Object{{"placement", "menu"},
               {"status", "closed"},
               {"duration", 5.5},
               {"nested", Object{{"list", Array{1, -0.25, 1e-7, 123456789.125}}, {"empty", Object{}}}},
               {"text", "é \u20ac \x7f / \\ \" \b\f\n\r\t"},
               {"flag", false},
               {"none", nullptr}};
    auto text = VoxJSON::JsonEncode(tree);
    ASSERT_TRUE(text.has_value());
    auto back = VoxJSON::JsonDecode(*text);
    ASSERT_TRUE(back.has_value()) << *text;
    EXPECT_TRUE(same(*back, tree)) << *text;
}

TEST(VoxJSON, WritesWhatAnotherReaderReadsTheSame) {
    // Strict JSON read by VoxJSON and written back must mean the same to an independent reader.
    const std::string text =
        R"({"offers":{"version":3,"config":{"Interstitial":{"a1":{"interval":30,)"
        R"("button_text":{"EN":"Play \"now\"","RU":"\u0418\u0433\u0440\u0430\u0442\u044c"}},)"
        R"("b2":{"interval":0.25,"url":"https:\/\/x.example\/?a=1&b=2\ttab"}},)"
        R"("Cycles":[["a1","b2"],[]],"StartInterstitial":["a1"],"big":1e300,"tiny":-2.5e-300,)"
        R"("flags":[true,false,null],"emoji":"\ud83c\udfb5"}}})";
    auto tree = VoxJSON::JsonDecode(text);
    ASSERT_TRUE(tree.has_value());
    auto written = VoxJSON::JsonEncode(*tree);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(nlohmann::json::parse(*written), nlohmann::json::parse(text)) << *written;
}

TEST(VoxJSON, FindLooksUpObjectMembersOnly) {
    auto tree = VoxJSON::JsonDecode(R"({"a":{"b":"c"},"n":1})");
    ASSERT_TRUE(tree.has_value());
    const Value* b = tree->find("a") ? tree->find("a")->find("b") : nullptr;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(*b->as_string(), "c");
    EXPECT_EQ(tree->find("missing"), nullptr);
    EXPECT_EQ(tree->find("n")->find("x"), nullptr);
    EXPECT_EQ(Value("text").find("a"), nullptr);
}

TEST(VoxJSON, WritesTheLargeConfigurationAsBefore) {
    // The writer's text of a large configuration, held by its length and FNV-1a digest, taken
    // from the writer as it was before it was made faster. The members' order is the table's, so
    // the digest belongs to this standard library's hash tables.
    auto tree = VoxJSON::JsonDecode(json_samples::make_config(1 << 20));
    ASSERT_TRUE(tree.has_value());
    const std::optional<std::string> text = VoxJSON::JsonEncode(*tree);
    ASSERT_TRUE(text.has_value());
    std::uint64_t digest = 0xcbf29ce484222325ull;
    for (const char c : *text) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    EXPECT_EQ(text->size(), 1099676u);
    EXPECT_EQ(digest, 3877323133998835168ull);
}

}  // namespace
