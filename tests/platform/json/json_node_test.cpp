/*
 * Checks the rules that users of JsonNode rely on, from parsing a text to rendering it again.
 * Lookups can be chained without checks, because an absent key or position gives a missing node
 * that reads as null, as empty or as the caller's fallback; malformed text gives such a node too,
 * along with a reason. Nodes behave as values: changing a copy or a child leaves the document
 * alone, and a child stays valid after the document is gone. Many tests compare to_json() output,
 * which also pins member order, number spelling and escapes.
 */
#include "platform/json/json_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// The keys are out of alphabetical order on purpose, in the nested object too, so a container that
// sorts its keys would fail.
TEST(JsonNode, KeepsMemberOrderOfTheText) {
    JsonNode n = JsonNode::parse(R"({"zeta":1,"alpha":2,"mid":{"b":true,"a":false}})");
    ASSERT_TRUE(n.is_object());
    ASSERT_EQ(n.count(), 3u);
    EXPECT_EQ(n.key_at(0), "zeta");
    EXPECT_EQ(n.key_at(1), "alpha");
    EXPECT_EQ(n.key_at(2), "mid");
    EXPECT_EQ(n[1].as_int(), 2);  // an object's member by position
    EXPECT_EQ(n["mid"].key_at(0), "b");
    EXPECT_EQ(n.to_json(), R"({"zeta":1,"alpha":2,"mid":{"b":true,"a":false}})");
}

// exists() is what separates an absent member from a JSON null, since is_null() is true for both.
// The list covers an absent key, a position past the end (2 in a list of two), a key and a
// position into a text, a chain that goes on after the first miss, and a default node.
TEST(JsonNode, MissingKeysAndPositionsGiveMissingNodes) {
    JsonNode n = JsonNode::parse(R"({"list":[10,20],"text":"x","nothing":null})");
    for (const JsonNode& missing : {n["absent"], n["list"][2], n["text"]["deeper"], n["text"][0],
                                    n["absent"]["and"]["on"][3], JsonNode()[0]}) {
        EXPECT_FALSE(missing.exists());
        EXPECT_TRUE(missing.is_null());
        EXPECT_EQ(missing.as_text(), "");
        EXPECT_EQ(missing.as_int(7), 7);
        EXPECT_EQ(missing.count(), 0u);
        EXPECT_EQ(missing.to_json(), "null");
        EXPECT_EQ(missing.key_at(0), "");
    }
    // A JSON null is there, and reads as null too.
    EXPECT_TRUE(n["nothing"].exists());
    EXPECT_TRUE(n["nothing"].is_null());
    EXPECT_TRUE(n.has("nothing"));
    EXPECT_FALSE(n.has("absent"));
    EXPECT_EQ(n["list"][1].as_int(), 20);
    EXPECT_EQ(n.key_at(3), "");
}

TEST(JsonNode, MalformedTextGivesAMissingNodeAndAReason) {
    for (std::string_view text : {"", "{", "[1,2", R"({"a":})", "nul", "1 2", R"("\u00")", "{\"a\":1,}"}) {
        std::string error;
        JsonNode n = JsonNode::parse(text, error);
        EXPECT_FALSE(n.exists()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The error starts out filled to show that a successful parse empties it, so a caller can
    // reuse one string for several parses.
    std::string error = "stale";
    EXPECT_EQ(JsonNode::parse("[1]", error).count(), 1u);
    EXPECT_EQ(error, "");
}

TEST(JsonNode, DeepNestingIsRefusedNotOverflowed) {
    // nested(3) gives "[[[]]]", so the depth equals the number of opening brackets. max_depth
    // itself is still accepted and one more is refused.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    std::string error;
    EXPECT_TRUE(JsonNode::parse(nested(JsonNode::max_depth), error).is_array()) << error;
    EXPECT_FALSE(JsonNode::parse(nested(JsonNode::max_depth + 1), error).exists());
    EXPECT_FALSE(error.empty());
    // A depth this far over the limit would exhaust the stack if the parser went down first and
    // checked afterwards.
    EXPECT_FALSE(JsonNode::parse(nested(200000)).exists());
    // Brackets inside strings don't count.
    EXPECT_TRUE(JsonNode::parse("\"" + std::string(2000, '[') + "\"").is_string());
}

// One JSON value and what each of the lenient reads makes of it. The float read has no field of
// its own and is compared with number cast to float.
struct ReadCase {
    const char* json;
    std::string text;
    int integer;
    double number;
    bool boolean;
};

// Integers are cut toward zero (5.5 gives 5, -2.7 gives -2) and held to the int range (1e20 gives
// 2147483647). A text counts as a number if it is a decimal one, with a sign, an exponent or
// spaces around it, but not as hex or "inf". Words for booleans are read in any case by as_bool
// only, so "TRUE" is true yet gives the fallback 7 as an integer, while a JSON true gives 1. Null,
// lists and objects give an empty text and the fallbacks.
TEST(JsonNode, LenientReads) {
    // Fallbacks: 7 for integers, -1 for numbers, false for booleans.
    const std::vector<ReadCase> cases = {
        {"5", "5", 5, 5, true},
        {"-3", "-3", -3, -3, true},
        {"0", "0", 0, 0, false},
        {"5.5", "5.5", 5, 5.5, true},
        {"-2.7", "-2.7", -2, -2.7, true},
        {"5.0", "5", 5, 5, true},
        {"1700000000.0", "1700000000", 1700000000, 1700000000, true},
        {"1e20", "1e+20", 2147483647, 1e20, true},
        {"-1e20", "-1e+20", -2147483648, -1e20, true},
        {"18446744073709551615", "18446744073709551615", 2147483647, 18446744073709551615.0, true},
        {"true", "true", 1, 1, true},
        {"false", "false", 0, 0, false},
        {R"("42")", "42", 42, 42, true},
        {R"(" 2.5 ")", " 2.5 ", 2, 2.5, true},
        {R"("1e3")", "1e3", 1000, 1000, true},
        {R"("+4")", "+4", 4, 4, true},
        {R"("0")", "0", 0, 0, false},
        {R"("TRUE")", "TRUE", 7, -1, true},
        {R"("False")", "False", 7, -1, false},
        {R"("menu")", "menu", 7, -1, false},
        {R"("0x10")", "0x10", 7, -1, false},
        {R"("inf")", "inf", 7, -1, false},
        {R"("")", "", 7, -1, false},
        {"null", "", 7, -1, false},
        {"[1]", "", 7, -1, false},
        {R"({"a":1})", "", 7, -1, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.json);
        JsonNode n = JsonNode::parse(c.json);
        // Null is a value too and has to exist here; otherwise a parse failure would give the same
        // fallbacks and pass unnoticed.
        ASSERT_TRUE(n.exists());
        EXPECT_EQ(n.as_text(), c.text);
        EXPECT_EQ(n.as_int(7), c.integer);
        EXPECT_DOUBLE_EQ(n.as_double(-1), c.number);
        EXPECT_FLOAT_EQ(n.as_float(-1), static_cast<float>(c.number));
        EXPECT_EQ(n.as_bool(false), c.boolean);
    }
    EXPECT_TRUE(JsonNode::parse(R"("menu")").as_bool(true));  // not a boolean: the fallback
    // This is 2^53 + 1, which a double can't hold: read through one it would come back as
    // 9007199254740992. Integers and integer texts therefore have to stay integers all the way.
    EXPECT_EQ(JsonNode::parse("9007199254740993").as_int64(), 9007199254740993);
    EXPECT_EQ(JsonNode::parse(R"("-9007199254740993")").as_int64(), -9007199254740993);
}

TEST(JsonNode, KindQueries) {
    JsonNode n = JsonNode::parse(R"({"o":{},"a":[],"s":"","i":1,"f":1.5,"b":false,"z":null})");
    EXPECT_TRUE(n["o"].is_object());
    EXPECT_TRUE(n["a"].is_array());
    EXPECT_TRUE(n["s"].is_string());
    EXPECT_TRUE(n["i"].is_number() && n["i"].is_integer());
    EXPECT_TRUE(n["f"].is_number() && !n["f"].is_integer());
    EXPECT_TRUE(n["b"].is_bool());
    EXPECT_TRUE(n["z"].is_null() && !n["z"].is_object());
    EXPECT_FALSE(n["s"].is_null());
    EXPECT_EQ(n["o"].count(), 0u);
    // count() is the number of members or elements, not the length of a text.
    EXPECT_EQ(n["s"].count(), 0u);
    EXPECT_EQ(n.count(), 7u);
}

TEST(JsonNode, NonAsciiTextStaysUtf8) {
    JsonNode n = JsonNode::parse(R"({"ключ":"Привет, мир","e":"\u00e9\ud83d\ude00"})");
    EXPECT_EQ(n.key_at(0), "ключ");
    EXPECT_EQ(n["ключ"].as_text(), "Привет, мир");
    EXPECT_EQ(n["e"].as_text(), "é😀");
    EXPECT_EQ(n.to_json(), R"({"ключ":"Привет, мир","e":"é😀"})");
}

TEST(JsonNode, RendersStringsWithQuotesAndEscapes) {
    JsonNode n = JsonNode::parse(R"({"result":"complete","error":"say \"hi\"\n"})");
    // to_json() keeps the quotes and escapes, so its result can be placed into a larger JSON text;
    // as_text() gives the bare characters.
    EXPECT_EQ(n["result"].to_json(), R"("complete")");
    EXPECT_EQ(n["error"].to_json(), R"("say \"hi\"\n")");
    EXPECT_EQ(n["missing"].to_json(), "null");
}

TEST(JsonNode, BuildsMessagesInOrder) {
    JsonNode message = JsonNode::object();
    message.set("placement", "menu").set("type", "interstitial").set("duration", 5.5).set("count", 3);
    message.set("ok", true).set("none", nullptr);
    // A default node has no kind yet; the first push makes it a list.
    JsonNode list;
    list.push(1).push("two").push(JsonNode::object().set("k", false));
    message.set("list", list);
    message.set("type", "rewarded");  // replaced where it stands
    EXPECT_EQ(message.to_json(),
              R"({"placement":"menu","type":"rewarded","duration":5.5,"count":3,"ok":true,"none":null,)"
              R"("list":[1,"two",{"k":false}]})");
    // Round trip through text keeps everything.
    EXPECT_EQ(JsonNode::parse(message.to_json()).to_json(), message.to_json());
}

TEST(JsonNode, ChangingACopyOrAChildLeavesTheOriginal) {
    JsonNode doc = JsonNode::parse(R"({"a":{"x":1},"b":[1]})");
    JsonNode copy = doc;
    copy.set("c", 3);
    JsonNode child = doc["a"];
    // The child was taken out by value, so y appears in child and not in doc. To change a
    // document, the changed child has to be set back into it.
    child.set("y", 2);
    JsonNode list = doc["b"];
    list.push(2);
    EXPECT_EQ(doc.to_json(), R"({"a":{"x":1},"b":[1]})");
    EXPECT_EQ(copy.to_json(), R"({"a":{"x":1},"b":[1],"c":3})");
    EXPECT_EQ(child.to_json(), R"({"x":1,"y":2})");
    EXPECT_EQ(list.to_json(), "[1,2]");
    // Setting a node into itself copies it first.
    JsonNode self = JsonNode::object().set("k", 1);
    // Without the copy the node would contain itself and rendering would never end. The inner
    // object is the state before the call, holding only k.
    self.set("me", self);
    EXPECT_EQ(self.to_json(), R"({"k":1,"me":{"k":1}})");
    // Writing into a node of another kind turns it into the container.
    JsonNode number = 5;
    // The old value 5 is dropped and not kept as the first element.
    number.push(1);
    EXPECT_EQ(number.to_json(), "[1]");
}

TEST(JsonNode, ChildrenOutliveTheirParent) {
    JsonNode child;
    {
        JsonNode doc = JsonNode::parse(R"({"offers":{"config":{"interval":30}}})");
        // Both doc and the temporary node for "offers" are gone before the read below, so child
        // must keep its own hold on the data.
        child = doc["offers"]["config"];
    }
    EXPECT_EQ(child["interval"].as_int(), 30);
}

TEST(JsonNode, InvalidUtf8IsReplacedWhenRendered) {
    // The literal is split because a \x escape takes every hex digit after it, and "\xffb" would
    // be read as one escape. Rendering puts U+FFFD (EF BF BD) in place of the lone 0xFF and keeps
    // the letters on both sides, so the output is valid UTF-8.
    JsonNode n = JsonNode::object().set("bad", std::string("a\xff"
                                                           "b"));
    EXPECT_EQ(n.to_json(),
              "{\"bad\":\"a\xEF\xBF\xBD"
              "b\"}");
}

}  // namespace
}  // namespace platform
