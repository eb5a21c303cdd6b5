#include "platform/imgui/font_set.h"

#include <imgui.h>

#include <fstream>
#include <span>

#include "platform/base/settings.h"
#include "platform/base/startup_mode.h"

namespace platform {

static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "the atlas keeps 16-bit code points");

namespace {

// Always in the atlas, the earlier way: what the Latin and Cyrillic languages need without asking.
constexpr std::pair<char32_t, char32_t> eager_ranges[] = {
    {0x0020, 0x00FF},  // Basic Latin, Latin-1
    {0x0100, 0x017F},  // Latin Extended-A
    {0x0400, 0x052F},  // Cyrillic and its supplement
    {0x2000, 0x206F},  // general punctuation
    {0x20A0, 0x20CF},  // currency signs
    {0xFFFD, 0xFFFD},  // the replacement character, shown for malformed text
};
// Always in the atlas: what any text in a Latin script mostly needs; a language's other letters
// come with the texts it shows (requested before the first frame).
constexpr std::pair<char32_t, char32_t> lean_ranges[] = {
    {0x0020, 0x00FF},  // Basic Latin, Latin-1
    {0x2000, 0x206F},  // general punctuation
    {0x20A0, 0x20CF},  // currency signs
    {0xFFFD, 0xFFFD},  // the replacement character, shown for malformed text
};

std::span<const std::pair<char32_t, char32_t>> base_ranges(bool eager) {
    if (eager) return eager_ranges;
    return lean_ranges;
}

bool in_base(char32_t c, bool eager) {
    for (auto [lo, hi] : base_ranges(eager))
        if (c >= lo && c <= hi) return true;
    return false;
}

// The bytes of `file` in a buffer of ImGui's allocator, which the atlas owns and frees; null (and
// `size` 0) when it cannot be read or is empty.
void* read_file(const std::filesystem::path& file, int& size) {
    size = 0;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const auto end = in.tellg();
    if (end <= 0 || end > std::streamoff(1) << 30) return nullptr;
    void* data = IM_ALLOC(static_cast<std::size_t>(end));
    in.seekg(0);
    if (!in.read(static_cast<char*>(data), end)) {
        IM_FREE(data);
        return nullptr;
    }
    size = static_cast<int>(end);
    return data;
}

bool readable(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return !error && size > 0 && std::ifstream(file, std::ios::binary).good();
}

}  // namespace

std::vector<char32_t> decode_utf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);  // a stray continuation byte, or a sequence cut off at the end
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        // overlong forms and surrogates are malformed too
        static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

bool heavy_font_atlas() { return settings::get_or("font_atlas", "") == "rgba32"; }

FontSet::FontSet(ImFontAtlas& atlas, FontFiles files)
    : atlas_(atlas), files_(std::move(files)), heavy_(heavy_font_atlas()), eager_(eager_startup()) {
    regular_ok_ = readable(files_.regular);
    bold_ok_ = readable(files_.bold);
    cjk_ok_ = readable(files_.cjk);
    cjk_merged_ = heavy_ && cjk_ok_;
}

FontSet::~FontSet() = default;

void FontSet::request(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        // the atlas keeps 16-bit code points: the rest shows as the fallback glyph
        if (c < 0x20 || c > 0xFFFF) continue;
        if (in_base(c, eager_) || extra_.count(c)) {
            // in the ranges, but not in DejaVu: WenQuanYi may have it
            if (built_ && cjk_ok_ && !cjk_merged_ && !has_glyph(c)) cjk_wanted_ = true;
            continue;
        }
        pending_.insert(c);
    }
}

bool FontSet::rebuild_if_needed() {
    if (!needs_rebuild()) return false;
    build();
    return true;
}

void FontSet::build() {
    extra_.insert(pending_.begin(), pending_.end());
    pending_.clear();
    // WenQuanYi (5 MB of font, copied into the atlas once for each face it is merged into) only
    // joins once a text asks for a code point DejaVu lacks; from then on it stays.
    if (cjk_wanted_) cjk_merged_ = true;
    cjk_wanted_ = false;
    build_atlas();
    if (!cjk_merged_ && cjk_ok_) {
        for (char32_t c : extra_)
            if (!has_glyph(c)) {
                cjk_merged_ = true;
                build_atlas();
                break;
            }
    }
    // the atlas now holds what it draws with: the fonts' bytes go (each build reads them again)
    if (!heavy_) atlas_.ClearInputData();
    ++builds_;
}

void FontSet::build_atlas() {

    ranges_.clear();
    for (auto [lo, hi] : base_ranges(eager_)) {
        ranges_.push_back(static_cast<std::uint16_t>(lo));
        ranges_.push_back(static_cast<std::uint16_t>(hi));
    }
    // neighbouring code points share a range: CJK texts ask for runs of them
    for (auto it = extra_.begin(); it != extra_.end();) {
        char32_t lo = *it, hi = *it;
        for (++it; it != extra_.end() && *it == hi + 1; ++it) hi = *it;
        ranges_.push_back(static_cast<std::uint16_t>(lo));
        ranges_.push_back(static_cast<std::uint16_t>(hi));
    }
    ranges_.push_back(0);
    const auto* ranges = reinterpret_cast<const ImWchar*>(ranges_.data());

    atlas_.Clear();
    // null when the file cannot be read (any longer)
    auto add = [&](const std::filesystem::path& file, float size, bool merge, int oversample) -> ImFont* {
        int bytes = 0;
        void* data = read_file(file, bytes);
        if (!data) return nullptr;
        ImFontConfig config;
        config.FontDataOwnedByAtlas = true;  // the atlas frees it
        config.MergeMode = merge;
        config.OversampleH = oversample;
        config.OversampleV = 1;
        config.PixelSnapH = oversample == 1;
        return atlas_.AddFontFromMemoryTTF(data, bytes, size, &config, ranges);
    };
    // Each face gets WenQuanYi merged in; the atlas skips glyphs an earlier face already has, so
    // DejaVu draws what it covers and WenQuanYi the rest.
    auto face = [&](const std::filesystem::path& main, bool main_ok, float size, int oversample) -> ImFont* {
        ImFont* font = main_ok ? add(main, size, false, oversample) : nullptr;
        if (!font) {
            ImFontConfig config;
            config.SizePixels = size;
            font = atlas_.AddFontDefault(&config);
        }
        if (cjk_merged_) add(files_.cjk, size, true, oversample);
        return font;
    };
    small_ = face(files_.regular, regular_ok_, small_size, 2);
    large_ = face(files_.regular, regular_ok_, large_size, 1);
    large_bold_ = bold_ok_ ? face(files_.bold, true, large_size, 1) : large_;
    atlas_.Build();
    built_ = true;
}

ImFont* FontSet::large(FontStyle style) const {
    return style == FontStyle::bold || style == FontStyle::bold_italic ? large_bold_ : large_;
}

bool FontSet::has_glyph(char32_t c) const {
    return built_ && c <= 0xFFFF && large_->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

bool FontSet::covers(std::string_view text) const {
    for (char32_t c : decode_utf8(text))
        if (c >= 0x20 && !has_glyph(c)) return false;
    return true;
}

}  // namespace platform
