/*
 * Splits text at each '\n' and then, when a wrap width is given, where ImGui's word wrap says a
 * line must end, measuring each finished line in the same font and size. The lines are views into
 * the caller's text, so that text must outlive them. The align functions are separate arithmetic:
 * they turn an anchor and measured sizes into an offset from the box's left or top edge.
 */
#include "platform/imgui/text_layout.h"

#include <imgui.h>

#include <cfloat>

namespace platform {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t utf8_length(unsigned char lead) {
    // 0xE2 >> 4 is 0xE, so that character takes 3 bytes. A stray continuation byte such as 0x80
    // counts as 1, so the result is at least 1.
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

}  // namespace

std::vector<TextLine> layout_text(const ImFont& font, float size, std::string_view text, float wrap_width) {
    std::vector<TextLine> lines;
    if (text.empty() || size <= 0) return lines;
    const float scale = size / font.FontSize;
    auto width_of = [&](std::string_view s) {
        return s.empty() ? 0.f : font.CalcTextSizeA(size, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
    };
    std::size_t start = 0;
    // `<=` lets a text ending in a break give a last empty line: "a\n" comes round with start == 2
    // == size.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (wrap_width <= 0) {
            para = trim_end(para);
            lines.push_back({para, width_of(para)});
        } else {
            const char* s = para.data();
            const char* end = para.data() + para.size();
            bool first = true;
            // The body runs once even for an empty paragraph, which keeps blank lines.
            do {
                if (!first)
                    while (s < end && blank(*s)) ++s;  // a wrapped line starts at its word
                // Only blanks were left after the wrap, so they make no line of their own.
                if (!first && s == end) break;
                const char* eol = font.CalcWordWrapPositionA(scale, s, end, wrap_width);
                // Without this step s would stay put and the loop would not end.
                if (eol <= s && s < end)  // not even one character fits: take one anyway
                    eol = std::min(end, s + utf8_length(static_cast<unsigned char>(*s)));
                std::string_view line = trim_end(std::string_view(s, static_cast<std::size_t>(eol - s)));
                lines.push_back({line, width_of(line)});
                s = eol;
                first = false;
            } while (s < end);
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

float align_x(TextAnchor anchor, float box_width, float line_width) {
    switch (anchor) {
        case TextAnchor::upper_center:
        case TextAnchor::middle_center:
        case TextAnchor::lower_center:
            // A line of 40 in a box of 100 starts at 30; one of 120 starts at -10.
            return (box_width - line_width) * 0.5f;
        case TextAnchor::upper_right:
        case TextAnchor::middle_right:
        case TextAnchor::lower_right:
            return box_width - line_width;
        default:
            return 0;
    }
}

float align_y(TextAnchor anchor, float box_height, float block_height) {
    switch (anchor) {
        case TextAnchor::middle_left:
        case TextAnchor::middle_center:
        case TextAnchor::middle_right:
            return (box_height - block_height) * 0.5f;
        case TextAnchor::lower_left:
        case TextAnchor::lower_center:
        case TextAnchor::lower_right:
            return box_height - block_height;
        default:
            return 0;
    }
}

}  // namespace platform
