#include "platform/text/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

struct Case {
    const char* pattern;
    const char* subject;
    const char* expected;  // text of the first match, nullptr for none
    std::size_t begin;     // its byte offset
};

// Every case runs with and without JIT: the callouts and the fallbacks must agree.
class RegexCases : public ::testing::TestWithParam<bool> {
protected:
    RegexOptions options() const {
        RegexOptions o;
        o.jit = GetParam();
        return o;
    }
    void check(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.subject + "\"");
            auto m = Regex(c.pattern, options()).search(c.subject);
            if (!c.expected) {
                EXPECT_FALSE(m.has_value());
                continue;
            }
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(m->text(), c.expected);
            EXPECT_EQ(m->begin(), c.begin);
        }
    }
};

TEST_P(RegexCases, NoteTrackPieces) {
    check({
        {"(?<=.*)On", "960 On ch=1 n=60 v=100", "On", 4},
        {"(?<=.*)On", "1920 Off ch=1 n=60 v=0", nullptr, 0},
        {"(?<=.*)Off", "1920 Off ch=1 n=60 v=0", "Off", 5},
        {"(?<=.*)Off", "960 On ch=1 n=60 v=100", nullptr, 0},
        {"(?<=.*)On", "", nullptr, 0},
        {"^\\d+\\s", "960 On ch=1 n=60 v=100", "960 ", 0},
        {"^\\d+\\s", "960\tOn", "960\t", 0},
        {"^\\d+\\s", " 960 On", nullptr, 0},
        {"^\\d+\\s", "960On", nullptr, 0},
        {"(?<=n=)(\\d+)\\s", "960 On ch=1 n=60 v=100", "60 ", 14},
        {"(?<=n=)(\\d+)\\s", "960 On ch=1 n=60\tv=100", "60\t", 14},
        {"(?<=n=)(\\d+)\\s", "960 On ch=1 n=60\r", "60\r", 14},  // a kept carriage return is white space
        {"(?<=n=)(\\d+)\\s", "960 On ch=1 n=60", nullptr, 0},
        {"(?<=n=)(\\d+)\\s", "960 On ch=1 nn=7 n=60 ", "7 ", 15},  // the first n= wins
        {"(?<=v=)(\\d+)", "960 On ch=1 n=60 v=100", "100", 19},
        {"(?<=v=)(\\d+)", "960 On ch=1 n=60 v=", nullptr, 0},
        // Cyrillic before the piece: offsets count bytes
        {"(?<=.*)On", "Трек On n=60", "On", 9},
        {"(?<=n=)(\\d+)\\s", "нота n=61 ", "61 ", 11},
    });
}

TEST_P(RegexCases, UnboundedLookBehinds) {
    check({
        // a tick at line start, then anything, before the marker
        {"(?<=^\\d+\\s.*)On", "960 ch=1 On", "On", 9},
        {"(?<=^\\d+\\s.*)On", "x 960 On", nullptr, 0},
        // negative: digits with no "#" anywhere before them
        {"(?<!#.*)\\d+", "12 # 34", "12", 0},
        {"(?<!#.*)\\d+", "# 34", nullptr, 0},
        // alternation of a bounded and an unbounded branch
        {"(?<=n=|note\\s*=\\s*)\\d+", "note  =  64", "64", 9},
        {"(?<=n=|note\\s*=\\s*)\\d+", "n=65", "65", 2},
        // lazy body: backtracking tries every length until the body ends at the position
        {"(?<=a.*?)b", "xxaxxb", "b", 5},
        // a look-ahead inside the body sees past the checked position
        {"(?<=x.*(?=y))y", "x--y", "y", 3},
        // a bounded look-behind nested in an unbounded one
        {"(?<=(?<=a)b.*)c", "ab--c", "c", 4},
        {"(?<=(?<=a)b.*)c", "xb--c", nullptr, 0},
        // a repeat before the check must still give characters back
        {"\\w+(?<!x.*)", "abxcd", "ab", 0},
        // . does not cross a line feed unless dotall
        {"(?<=.*)On", "a\nOn", "On", 2},
        {"(?<=^a.*)On", "a\nOn", nullptr, 0},
    });
}

TEST_P(RegexCases, BoundedLookBehindsStayWithPcre2) {
    EXPECT_FALSE(Regex("(?<=n=)(\\d+)\\s", options()).emulates_lookbehind());
    EXPECT_FALSE(Regex("(?<=\\[)(\\w*\\s*\\d*)*(?=\\])", options()).emulates_lookbehind());
    EXPECT_TRUE(Regex("(?<=.*)On", options()).emulates_lookbehind());
}

TEST_P(RegexCases, OptionsReachTheBodies) {
    RegexOptions o = options();
    o.caseless = true;
    EXPECT_EQ(Regex("(?<=X.*)on", o).search("x -- ON")->begin(), 5u);
    o = options();
    o.multiline = true;
    EXPECT_EQ(Regex("(?<=^\\d+ )On", o).search("a\n960 On")->begin(), 6u);
    o.dotall = true;
    EXPECT_EQ(Regex("(?<=^a.*)On", o).search("a\nOn")->begin(), 2u);
}

TEST_P(RegexCases, BracketedKeysWithCyrillicWordCharacters) {
    Regex keys("(?<=\\[)(\\w*\\s*\\d*)*(?=\\])", options());
    std::vector<std::string> found;
    for (const MatchView& m : keys.each("[victory] и [progress hunting], [победа 2]!"))
        found.emplace_back(m.text());
    EXPECT_EQ(found, (std::vector<std::string>{"victory", "progress hunting", "победа 2"}));
}

INSTANTIATE_TEST_SUITE_P(Jit, RegexCases, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "jit" : "interpreter"; });

TEST(Regex, GroupsByNumberAndName) {
    Regex re("(?<tick>\\d+) (?<kind>On|Off)(?: ch=(\\d+))?");
    EXPECT_EQ(re.group_count(), 3u);
    EXPECT_EQ(re.group_index("kind"), 2u);
    EXPECT_FALSE(re.group_index("none"));

    auto m = re.search("x 480 Off", 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->begin(), 2u);
    EXPECT_EQ(m->end(), 9u);
    EXPECT_EQ(m->size(), 4u);
    EXPECT_EQ((*m)["tick"], "480");
    EXPECT_EQ(m->group("kind").begin, 6u);
    EXPECT_FALSE(m->group(3).matched());  // the optional channel took no part
    EXPECT_EQ(m->group(3).begin, no_position);
    EXPECT_THROW(m->group("none"), RegexError);
    EXPECT_THROW(m->group(4), std::out_of_range);

    EXPECT_EQ(re.search("480 On", 1)->text(), "80 On");  // from byte 1 only "80 On" is left
    EXPECT_FALSE(re.search("480 On", 7));                // past the end
}

TEST(Regex, FindAllStepsOverEmptyMatchesByWholeCharacters) {
    auto offsets = [](const Regex& re, std::string_view subject) {
        std::vector<std::pair<std::size_t, std::string>> out;
        for (const Match& m : re.find_all(subject)) out.emplace_back(m.begin(), m.text());
        return out;
    };
    using V = std::vector<std::pair<std::size_t, std::string>>;
    EXPECT_EQ(offsets(Regex("x*"), "axxb"), (V{{0, ""}, {1, "xx"}, {3, ""}, {4, ""}}));
    EXPECT_EQ(offsets(Regex(""), "ая"), (V{{0, ""}, {2, ""}, {4, ""}}));
    EXPECT_EQ(offsets(Regex("(?<=.*)"), "ab"), (V{{0, ""}, {1, ""}, {2, ""}}));
    EXPECT_EQ(offsets(Regex("^\\d+", {.multiline = true}), "1 On\n22 Off\nx\n333"),
              (V{{0, "1"}, {5, "22"}, {14, "333"}}));
    EXPECT_TRUE(Regex("q").find_all("no such letter").empty());
}

TEST(Regex, MatchesTheWholeSubject) {
    EXPECT_TRUE(Regex("\\d+").matches("123"));
    EXPECT_FALSE(Regex("\\d+").matches("123a"));
    EXPECT_FALSE(Regex("\\d+").matches("a123"));
    EXPECT_TRUE(Regex("a|ab").matches("ab"));  // the end anchor makes it backtrack to the longer branch
    EXPECT_TRUE(Regex("(?<=.*)Привет").matches("Привет"));
}

TEST(Regex, ReplaceAllWithGroupReferences) {
    Regex re("(?<tick>\\d+) (On|Off)");
    EXPECT_EQ(re.replace_all("0 On, 96 Off", "$2@${tick}"), "On@0, Off@96");
    EXPECT_EQ(re.replace_all("0 On", "[$&] $$1 $x ${2}"), "[0 On] $1 $x On");
    EXPECT_EQ(Regex("(a)(b)?").replace_all("a", "<$2>"), "<>");  // an unset group inserts nothing
    EXPECT_EQ(re.replace_all("nothing here", "$1"), "nothing here");
    EXPECT_THROW(re.replace_all("0 On", "$3"), RegexError);
    EXPECT_THROW(re.replace_all("0 On", "${name}"), RegexError);
    EXPECT_EQ(Regex("x*").replace_all("abc", "-"), "-a-b-c-");
    // the callback form, replacing each look-behind-found marker in place
    EXPECT_EQ(Regex("(?<=.*)On")
                  .replace_all("Трек On и On",
                               [](const MatchView& m) {
                                   return "«" + std::string(m.text()) + ":" + std::to_string(m.begin()) + "»";
                               }),
              "Трек «On:9» и «On:15»");
}

TEST(Regex, CompileErrorsNameTheReasonAndOffset) {
    auto message = [](const char* pattern) {
        try {
            Regex re(pattern);
        } catch (const RegexError& e) {
            return std::string(e.what());
        }
        return std::string("compiled");
    };
    EXPECT_EQ(message("(ab"), "invalid regular expression \"(ab\" at offset 3: missing closing parenthesis");
    EXPECT_NE(message("a[b").find("at offset 3: missing terminating ] for character class"),
              std::string::npos);
    // offsets point into the pattern as written, also after a rewritten look-behind
    EXPECT_NE(message("(?<=.*)On(").find("at offset 10: missing closing parenthesis"), std::string::npos);
    EXPECT_NE(message("(?<=.*\\q)On").find("\"(?<=.*\\q)On\" at offset 7: unrecognized character follows \\"),
              std::string::npos);
    EXPECT_NE(message("(?<=(a).*)b").find("cannot hold capturing groups"), std::string::npos);
    EXPECT_NE(message("(?i)(?<=.*)on").find("give them as RegexOptions"), std::string::npos);
    EXPECT_NE(message("(?C1)(?<=.*)on").find("callouts"), std::string::npos);
}

TEST(Regex, BadSubjectsAreErrors) {
    Regex re("(?<=.*)b");
    EXPECT_THROW(re.search("a\xff b"), RegexError);
    EXPECT_THROW(Regex("b").search("a\xc3"), RegexError);
    EXPECT_THROW(Regex("b").search("яb", 1), RegexError);  // inside "я"
}

TEST(Regex, CopiesShareTheCompiledPattern) {
    Regex a("(?<=n=)(\\d+)");
    Regex b = a;
    EXPECT_EQ(b.pattern(), a.pattern());
    EXPECT_EQ(b.search("n=42")->group(1).text, "42");
}

}  // namespace
}  // namespace platform
