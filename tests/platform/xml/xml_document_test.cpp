/*
 * Checks how XML text is turned into elements whose text, attributes and byte offsets can be read
 * back. A typical test parses a short literal, takes the first top-level element and compares its
 * content, with entities and line ends expected exactly as written. Malformed input runs through
 * one table-driven test, which expects an exception carrying both a message and an offset. The
 * tests share no state, so their order does not matter.
 */
#include "platform/xml/xml_document.h"

#include <gtest/gtest.h>

#include <string>

using platform::XmlDocument;
using platform::XmlElement;
using platform::XmlError;

namespace {

// Throws std::out_of_range when the document has no top-level element, so a test using it fails at
// once.
XmlElement first(const XmlDocument& doc) { return doc.elements().at(0); }

TEST(XmlDocument, TextIsVerbatim) {
    // Entities and character references stay as written, white space and line ends are kept.
    const auto doc = XmlDocument::parse("<a>  &amp; &lt;b&gt; &#65; &unknown;\r\n\t </a>");
    // An undefined entity such as &unknown; is no parse error, and \r\n is not folded into \n.
    EXPECT_EQ(first(doc).text(), "  &amp; &lt;b&gt; &#65; &unknown;\r\n\t ");
}

TEST(XmlDocument, WhiteSpaceOnlyTextIsKept) {
    const auto doc = XmlDocument::parse("<r><a> </a><b>\r\n</b><c></c><d/></r>");
    const auto kids = first(doc).children();
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[0].text(), " ");
    EXPECT_EQ(kids[1].text(), "\r\n");
    EXPECT_EQ(kids[2].text(), "");
    EXPECT_EQ(kids[3].text(), "");
}

TEST(XmlDocument, AttributesVerbatimInEitherQuotesAndInOrder) {
    const auto doc = XmlDocument::parse("<a z='one \"1\"' y=\"two '2'\" x='&amp;\r\n\tthree' x='again'/>");
    const auto attrs = first(doc).attributes();
    ASSERT_EQ(attrs.size(), 4u);
    EXPECT_EQ(attrs[0].name, "z");
    EXPECT_EQ(attrs[0].value, "one \"1\"");
    EXPECT_EQ(attrs[1].name, "y");
    EXPECT_EQ(attrs[1].value, "two '2'");
    EXPECT_EQ(attrs[2].value, "&amp;\r\n\tthree");
    EXPECT_EQ(attrs[3].value, "again");
    // The repeated x stays in the list twice, yet lookup by name stops at the first, unlike
    // last_child, which takes the last match.
    EXPECT_EQ(first(doc).attribute("x"), "&amp;\r\n\tthree");  // the first of a repeated name
    EXPECT_FALSE(first(doc).attribute("w").has_value());
}

TEST(XmlDocument, CommentsAndInstructionsAreSkippedAndCdataIsText) {
    const auto doc = XmlDocument::parse(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE a>\n<!-- head -->\n"
        "<a>one<!-- c --><?pi data?><![CDATA[ <two> &amp; ]]>three<b>not mine</b>four</a>");
    ASSERT_EQ(doc.elements().size(), 1u);
    // Text pieces are joined in document order across the comment, the instruction and the child:
    // "one" + " <two> &amp; " + "three" + "four". The child's own "not mine" stays out.
    EXPECT_EQ(first(doc).text(), "one <two> &amp; threefour");
    ASSERT_EQ(first(doc).children().size(), 1u);
    EXPECT_EQ(first(doc).children()[0].name(), "b");
}

TEST(XmlDocument, ByteOrderMarkIsSkipped) {
    const auto doc = XmlDocument::parse("\xEF\xBB\xBF<a>x</a>");
    EXPECT_EQ(first(doc).name(), "a");
    EXPECT_EQ(first(doc).text(), "x");
}

TEST(XmlDocument, ChildrenByNameAndLast) {
    const auto doc = XmlDocument::parse("<r><x n='1'/><y/><x n='2'/>text<x n='3'/><y/></r>");
    const auto r = first(doc);
    // The loose "text" between elements does not count as a child.
    EXPECT_EQ(r.children().size(), 5u);
    const auto xs = r.children("x");
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(xs[1].attribute("n"), "2");
    ASSERT_TRUE(r.last_child("x").has_value());
    EXPECT_EQ(r.last_child("x")->attribute("n"), "3");
    EXPECT_FALSE(r.last_child("z").has_value());
}

TEST(XmlDocument, ElementPositions) {
    const auto doc = XmlDocument::parse("<r>\n  <x/>\n\t<y></y></r>");
    const auto kids = first(doc).children();
    EXPECT_EQ(first(doc).offset(), 0u);
    EXPECT_EQ(kids[0].offset(), 6u);
    EXPECT_EQ(doc.position(kids[0].offset()).line, 2u);
    EXPECT_EQ(doc.position(kids[0].offset()).column, 3u);
    EXPECT_EQ(doc.position(kids[1].offset()).line, 3u);
    // A tab counts as one column.
    EXPECT_EQ(doc.position(kids[1].offset()).column, 2u);
}

TEST(XmlDocument, SeveralTopLevelElements) {
    const auto doc = XmlDocument::parse("<body n='1'/>stray<other/><body n='2'/>");
    // More than one root is accepted, and the stray text between them is neither an error nor an
    // element.
    ASSERT_EQ(doc.elements().size(), 3u);
    ASSERT_TRUE(doc.last_element("body").has_value());
    EXPECT_EQ(doc.last_element("body")->attribute("n"), "2");
    EXPECT_FALSE(doc.last_element("Text").has_value());
}

TEST(XmlDocument, Utf8NamesAndText) {
    const auto doc = XmlDocument::parse("<Строка текст='ключ'>Привет, 世界</Строка>");
    EXPECT_EQ(first(doc).name(), "Строка");
    EXPECT_EQ(first(doc).attribute("текст"), "ключ");
    EXPECT_EQ(first(doc).text(), "Привет, 世界");
}

TEST(XmlDocument, ElementsOutliveAMovedDocument) {
    auto doc = XmlDocument::parse("<a>kept</a>");
    const auto a = first(doc);
    XmlDocument moved = std::move(doc);
    // The element was taken before the move, so it must not depend on the address of the
    // XmlDocument it came from.
    EXPECT_EQ(a.text(), "kept");
    EXPECT_EQ(moved.elements().size(), 1u);
}

struct BrokenCase {
    const char* text;
    const char* message;
    std::size_t offset;
};

class XmlDocumentErrors : public testing::TestWithParam<BrokenCase> {};

TEST_P(XmlDocumentErrors, GiveTheReasonAndWhere) {
    const auto& c = GetParam();
    try {
        XmlDocument::parse(c.text);
        FAIL() << "parsed: " << c.text;
    } catch (const XmlError& e) {
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // characters.
        EXPECT_EQ(std::string(e.what()), c.message);
        EXPECT_EQ(e.offset(), c.offset);
    }
}

// Offsets point at the character where parsing stopped: in the second mismatch, 11 is the c of
// </c>. Unclosed constructs report the last character, as with 5 in the six-character "<body>",
// while a document without elements reports the position just past its end, 23 for the
// 23-character comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDocumentErrors,
    testing::Values(
        BrokenCase{"", "No document element found at offset 0 (line 1, column 1)", 0},
        BrokenCase{"<!-- only a comment -->", "No document element found at offset 23 (line 1, column 24)",
                   23},
        BrokenCase{"<body>", "Start-end tags mismatch at offset 5 (line 1, column 6)", 5},
        BrokenCase{"<a>\n  <b></c>\n</a>", "Start-end tags mismatch at offset 11 (line 2, column 8)", 11},
        BrokenCase{"<a b=x/>", "Error parsing element attribute at offset 5 (line 1, column 6)", 5},
        BrokenCase{"<a><</a>", "Could not determine tag type at offset 4 (line 1, column 5)", 4},
        BrokenCase{"<a><![CDATA[open</a>", "Error parsing CDATA section at offset 19 (line 1, column 20)",
                   19},
        BrokenCase{"<a><!-- open</a>", "Error parsing comment at offset 15 (line 1, column 16)", 15}));

}  // namespace
