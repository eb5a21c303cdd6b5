#include "platform/imgui/font_set.h"

#include <imgui.h>

#include <fstream>
#include <iterator>

namespace platform {

static_assert(sizeof(ImWchar) == sizeof(std::uint16_t), "the atlas keeps 16-bit code points");

namespace {

// Always in the atlas: what the Latin and Cyrillic languages need without asking.
constexpr std::pair<char32_t, char32_t> base_ranges[] = {
    {0x0020, 0x00FF},  // Basic Latin, Latin-1
    {0x0100, 0x017F},  // Latin Extended-A
    {0x0400, 0x052F},  // Cyrillic and its supplement
    {0x2000, 0x206F},  // general punctuation
    {0x20A0, 0x20CF},  // currency signs
    {0xFFFD, 0xFFFD},  // the replacement character, shown for malformed text
};

bool in_base(char32_t c) {
    for (auto [lo, hi] : base_ranges)
        if (c >= lo && c <= hi) return true;
    return false;
}

std::vector<unsigned char> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

struct FontSet::Data {
    std::vector<unsigned char> regular, bold, cjk;
};

FontSet::FontSet(ImFontAtlas& atlas, FontFiles files)
    : atlas_(atlas), files_(std::move(files)), data_(std::make_unique<Data>()) {
    data_->regular = read_file(files_.regular);
    data_->bold = read_file(files_.bold);
    data_->cjk = read_file(files_.cjk);
    regular_ok_ = !data_->regular.empty();
    bold_ok_ = !data_->bold.empty();
    cjk_ok_ = !data_->cjk.empty();
}

FontSet::~FontSet() = default;

void FontSet::request(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        // the atlas keeps 16-bit code points: the rest shows as the fallback glyph
        if (c < 0x20 || c > 0xFFFF || in_base(c) || extra_.count(c)) continue;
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

    ranges_.clear();
    for (auto [lo, hi] : base_ranges) {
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
    auto add = [&](std::vector<unsigned char>& data, float size, bool merge, int oversample) -> ImFont* {
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // kept here, read once
        config.MergeMode = merge;
        config.OversampleH = oversample;
        config.OversampleV = 1;
        config.PixelSnapH = oversample == 1;
        return atlas_.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()), size, &config, ranges);
    };
    // Each face gets WenQuanYi merged in; the atlas skips glyphs an earlier face already has, so
    // DejaVu draws what it covers and WenQuanYi the rest.
    auto face = [&](std::vector<unsigned char>& main, bool main_ok, float size, int oversample) -> ImFont* {
        ImFont* font = nullptr;
        if (main_ok) {
            font = add(main, size, false, oversample);
        } else {
            ImFontConfig config;
            config.SizePixels = size;
            font = atlas_.AddFontDefault(&config);
        }
        if (cjk_ok_) add(data_->cjk, size, true, oversample);
        return font;
    };
    small_ = face(data_->regular, regular_ok_, small_size, 2);
    large_ = face(data_->regular, regular_ok_, large_size, 1);
    large_bold_ = bold_ok_ ? face(data_->bold, true, large_size, 1) : large_;
    atlas_.Build();
    built_ = true;
    ++builds_;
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
