/*
 * Tests UTF-8 decoding, the font atlas that grows on demand, and the layout of text lines. A
 * FontSet starts with a small set of glyphs; request notes the code points that are lacking,
 * rebuild_if_needed builds the atlas again when something is waiting, and covers reports what the
 * current atlas holds. The tests follow that order and count the builds, because needless rebuilds
 * are what the class has to avoid. Layout and alignment are then checked with measured widths and
 * plain numbers.
 */
#include "platform/imgui/font_set.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/base/settings.h"
#include "platform/imgui/text_layout.h"

namespace {

using platform::FontSet;

TEST(DecodeUtf8, CodePointsAndMalformedBytes) {
    struct Case {
        const char* text;
        std::vector<char32_t> want;
    };
    // Each byte of a malformed sequence becomes its own U+FFFD, and decoding goes on with the next
    // byte. ED A0 80 followed by x thus gives three replacements and then the x.
    const Case cases[] = {
        {"Ab", {U'A', U'b'}},
        {"Победа", {0x41F, 0x43E, 0x431, 0x435, 0x434, 0x430}},
        {"勝利", {0x52DD, 0x5229}},
        {"\xF0\x9F\x8E\xB5", {0x1F3B5}},                    // four bytes
        {"a\x80z", {U'a', 0xFFFD, U'z'}},                   // stray continuation byte
        {"a\xE5\x8B", {U'a', 0xFFFD, 0xFFFD}},              // cut off at the end
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                     // overlong
        {"\xED\xA0\x80x", {0xFFFD, 0xFFFD, 0xFFFD, U'x'}},  // a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(platform::decode_utf8(c.text), c.want) << c.text;
}

class FontSetTest : public ::testing::Test {
protected:
    // Owned by the fixture, so it outlives the FontSet that each test builds on it, and each test
    // starts with a fresh one.
    ImFontAtlas atlas;
};

TEST_F(FontSetTest, LatinIsThereFromTheFirstBuildAndOtherScriptsComeOnDemand) {
    FontSet fonts(atlas);
    // The test draws on a real CJK font file, so it stops here where none is found.
    ASSERT_TRUE(fonts.has_cjk_file());
    EXPECT_TRUE(fonts.needs_rebuild());
    ASSERT_TRUE(fonts.rebuild_if_needed());
    EXPECT_TRUE(fonts.covers("Victory! — Café Straße"));
    EXPECT_FALSE(fonts.covers("Победа"));  // a language not shown yet
    EXPECT_FALSE(fonts.covers("胜利"));
    EXPECT_FALSE(fonts.has_cjk_merged());  // nothing asked for it yet
    // False means that nothing was built. It also shows that the covers calls above only look and
    // do not request anything.
    EXPECT_FALSE(fonts.rebuild_if_needed());

    fonts.request("Café");  // already in the atlas: nothing to do
    EXPECT_FALSE(fonts.needs_rebuild());
    fonts.request("Победа");
    EXPECT_TRUE(fonts.rebuild_if_needed());
    EXPECT_TRUE(fonts.covers("Победа"));
    EXPECT_FALSE(fonts.has_cjk_merged());  // DejaVu has Cyrillic
    fonts.request("胜利 勝利 승리");
    EXPECT_TRUE(fonts.needs_rebuild());
    EXPECT_TRUE(fonts.rebuild_if_needed());
    // The first build, one for Cyrillic and one for CJK.
    EXPECT_EQ(fonts.builds(), 3u);
    // Six Cyrillic letters and five distinct CJK characters. The blanks were there from the start
    // and do not count.
    EXPECT_EQ(fonts.extra_code_points(), 11u);  // Победа's six letters, and 利 twice
    EXPECT_TRUE(fonts.covers("胜利 勝利 승리"));
    EXPECT_TRUE(fonts.has_cjk_merged());
    EXPECT_TRUE(fonts.covers("Победа Café"));  // what was there survives a rebuild
    // the bold face has them too, merged the same way
    EXPECT_NE(fonts.large(platform::FontStyle::bold), fonts.large());
    // The plain lookup would hand back a substitute glyph for a missing one, so only this variant
    // can show that the glyph exists.
    EXPECT_NE(fonts.large(platform::FontStyle::bold)->FindGlyphNoFallback(0x52DD), nullptr);
    // Bold italic has no face of its own and shares the bold one.
    EXPECT_EQ(fonts.large(platform::FontStyle::bold_italic), fonts.large(platform::FontStyle::bold));
    EXPECT_FLOAT_EQ(fonts.small()->FontSize, FontSet::small_size);
    EXPECT_FLOAT_EQ(fonts.large()->FontSize, FontSet::large_size);
}

TEST_F(FontSetTest, TheEagerStartHasCyrillicAndLatinExtendedFromTheFirstBuild) {
    platform::settings::set("startup", "eager");
    FontSet fonts(atlas);
    // Removed straight after construction, which shows that the setting is read there, and before
    // the ASSERT below, which could leave the test early and let the setting leak into others.
    platform::settings::unset("startup");
    ASSERT_TRUE(fonts.rebuild_if_needed());
    EXPECT_TRUE(fonts.covers("Победа Łódź"));
    fonts.request("Победа Łódź");
    EXPECT_FALSE(fonts.needs_rebuild());
    EXPECT_EQ(fonts.extra_code_points(), 0u);
}

TEST_F(FontSetTest, CodePointsNoFontHasDoNotRebuildForever) {
    platform::FontFiles files;
    files.cjk = "/nonexistent/cjk.ttc";
    FontSet fonts(atlas, files);
    EXPECT_FALSE(fonts.has_cjk_file());
    fonts.rebuild_if_needed();
    fonts.request("胜利");
    // The first request still costs one build, since the lack of glyphs does not stop it.
    EXPECT_TRUE(fonts.rebuild_if_needed());
    EXPECT_FALSE(fonts.covers("胜利"));
    fonts.request("胜利");
    // The code points are remembered as tried. Otherwise text that is requested again in each
    // frame would rebuild the atlas each time.
    EXPECT_FALSE(fonts.needs_rebuild());
    EXPECT_TRUE(fonts.covers("Café"));
}

TEST_F(FontSetTest, MissingRegularFileFallsBackToImGuisOwnFont) {
    platform::FontFiles files;
    files.regular = "/nonexistent/regular.ttf";
    FontSet fonts(atlas, files);
    fonts.rebuild_if_needed();
    ASSERT_NE(fonts.small(), nullptr);
    EXPECT_TRUE(fonts.covers("Victory"));
}

TEST_F(FontSetTest, LinesBreakAtNewlinesAndWrapWithinTheWidth) {
    FontSet fonts(atlas);
    fonts.rebuild_if_needed();
    // Taken after the build, which creates the fonts.
    const ImFont& font = *fonts.large();
    const float size = 20;
    using platform::layout_text;

    EXPECT_TRUE(layout_text(font, size, "", 100).empty());
    // A width of 0 turns wrapping off, leaving only the newlines to break lines.
    auto two = layout_text(font, size, "one\ntwo", 0);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "one");
    EXPECT_EQ(two[1].text, "two");

    const float one_word = layout_text(font, size, "word", 0)[0].width;
    // Room for two words and the blank between them, but not for a third word. Measuring the word
    // first keeps this true whatever font is loaded.
    auto wrapped = layout_text(font, size, "word word word word", one_word * 2.5f);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[0].text, "word word");  // no blank kept at the break
    EXPECT_EQ(wrapped[1].text, "word word");
    for (const auto& line : wrapped) EXPECT_LE(line.width, one_word * 2.5f);

    // a word wider than the line is cut, never looping on a line that takes nothing
    auto cut = layout_text(font, size, "Победа", 1);
    // No letter fits into a width of 1, so each line takes one whole letter of the six, not one
    // byte.
    EXPECT_EQ(cut.size(), 6u);
    EXPECT_EQ(cut[0].text, "П");
}

TEST(TextAlign, NineAnchors) {
    using A = platform::TextAnchor;
    struct Case {
        A anchor;
        float x, y;
    };
    // a 40 x 10 block in a 100 x 50 box
    const Case cases[] = {{A::upper_left, 0, 0},   {A::upper_center, 30, 0},   {A::upper_right, 60, 0},
                          {A::middle_left, 0, 20}, {A::middle_center, 30, 20}, {A::middle_right, 60, 20},
                          {A::lower_left, 0, 40},  {A::lower_center, 30, 40},  {A::lower_right, 60, 40}};
    // The free space is 60 across and 40 down; an anchor takes none, half or all of it. Vertical
    // offsets count from the top, so lower anchors give 40.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(platform::align_x(c.anchor, 100, 40), c.x);
        EXPECT_FLOAT_EQ(platform::align_y(c.anchor, 50, 10), c.y);
    }
    // taller than the box: a centred block overflows both ways
    EXPECT_FLOAT_EQ(platform::align_y(A::middle_center, 50, 70), -10);
}

}  // namespace
