#pragma once
// The fonts of the interface in one ImGui atlas: DejaVu Sans (and DejaVu Sans Bold) with WenQuanYi
// Micro Hei merged in for Chinese, Japanese and Korean. Latin, Latin-1 and general punctuation are
// always in the atlas (with MR_STARTUP=eager, the earlier way, Latin Extended-A and Cyrillic too);
// other code points are added on demand: every
// text drawn is scanned (`request`), the missing code points are collected, and the atlas is built
// again before the next frame (`rebuild_if_needed`), since a built ImGui atlas cannot take glyphs.
// WenQuanYi is large (5 MB of font, and the atlas copies it for each face it joins), so it is only
// merged in once a text needs a code point DejaVu lacks. The atlas keeps no font files once built:
// each build reads them again.
//
// The setting "font_atlas" = "rgba32" (MR_FONT_ATLAS) keeps the earlier, heavier way for comparing
// memory: WenQuanYi always merged, the fonts' bytes kept in the atlas, and the window's atlas on
// the card and in memory as RGBA.
//
// Two sizes: a small one for the debug menus and the console, a large one for the game's widgets
// (36 to 120 canvas units), drawn scaled with ImDrawList::AddText so large texts stay sharp.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text.h"

struct ImFont;
struct ImFontAtlas;

namespace platform {

struct FontFiles {
    std::filesystem::path regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::filesystem::path bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::filesystem::path cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};

// Decodes UTF-8 into code points; a malformed byte becomes U+FFFD and decoding goes on.
std::vector<char32_t> decode_utf8(std::string_view text);

// Whether the setting "font_atlas" asks for the earlier way ("rgba32").
bool heavy_font_atlas();

class FontSet {
public:
    static constexpr float small_size = 16;  // pixels: debug menus, the console
    static constexpr float large_size = 64;  // pixels: the widgets' texts, scaled when drawn

    // Builds nothing yet: the atlas is built by the first rebuild_if_needed(). Files that cannot be
    // read are left out (ImGui's own font stands in when the regular one is missing).
    explicit FontSet(ImFontAtlas& atlas, FontFiles files = {});
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Notes the code points of `text` that the atlas lacks; they are added by the next rebuild.
    void request(std::string_view text);
    // True when code points wait to be added (or nothing was built yet).
    bool needs_rebuild() const { return !built_ || !pending_.empty() || cjk_wanted_; }
    // Builds the atlas again with the pending code points; true when it did. The caller uploads the
    // atlas's texture again.
    bool rebuild_if_needed();

    // Whether the built atlas has a glyph for `c` in the regular large font.
    bool has_glyph(char32_t c) const;
    bool covers(std::string_view text) const;                        // every code point of `text`
    std::size_t extra_code_points() const { return extra_.size(); }  // added on demand so far
    std::uint64_t builds() const { return builds_; }                 // atlas builds so far

    // The font for widget texts of `style` (bold for bold and bold_italic); small: the Gui's items.
    ImFont* large(FontStyle style = FontStyle::normal) const;
    ImFont* small() const { return small_; }
    bool has_cjk_file() const { return cjk_ok_; }
    // Whether WenQuanYi is in the atlas: only once a text needed a code point DejaVu lacks.
    bool has_cjk_merged() const { return cjk_merged_; }

private:
    void build();
    void build_atlas();

    ImFontAtlas& atlas_;
    FontFiles files_;
    bool regular_ok_ = false;
    bool bold_ok_ = false;
    bool cjk_ok_ = false;
    bool heavy_ = false;       // the earlier way (heavy_font_atlas())
    bool eager_ = false;       // the earlier base ranges (eager_startup())
    bool cjk_merged_ = false;  // WenQuanYi joins the faces from the next build on
    bool cjk_wanted_ = false;  // a text asked for a code point in the ranges that DejaVu lacks
    bool built_ = false;
    std::set<char32_t> extra_;           // code points added on demand, in the atlas
    std::set<char32_t> pending_;         // asked for since the last build
    std::vector<std::uint16_t> ranges_;  // ImWchar pairs, zero-ended; must live as long as the atlas
    ImFont* small_ = nullptr;
    ImFont* large_ = nullptr;
    ImFont* large_bold_ = nullptr;
    std::uint64_t builds_ = 0;
};

}  // namespace platform
