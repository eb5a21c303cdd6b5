// Compiling patterns, and running look-behinds that PCRE2 cannot: PCRE2 needs every look-behind
// to have a bounded length, while patterns such as "(?<=.*)On" are common in text written for
// other engines. Such a look-behind is replaced by a callout "(?Ck)" at the same place, and its
// body is compiled on its own as "(?C254)(?:body)(?C255)". At the callout the body is searched in
// the full subject for a match that ends exactly at the current position (callout 255 rejects any
// other end, so backtracking tries every way the body can match), which is what a look-behind
// asserts. The body sees the whole subject, so its own anchors and look-arounds behave as they
// would in place.
#include <algorithm>
#include <string>

#include "platform/text/regex_internal.h"

namespace platform::detail {
namespace {

struct Span {
    std::size_t open;        // the '(' of "(?<=" or "(?<!"
    std::size_t body_begin;  // just after it
    std::size_t close;       // its ')'
    bool negative;
};

struct Scan {
    std::size_t verbs_end = 0;      // leading "(*UTF)"-style option verbs: [0, verbs_end)
    std::vector<Span> lookbehinds;  // outermost ones; nested ones belong to their body
    std::size_t first_callout = std::string::npos;
    std::size_t first_inline_options = std::string::npos;
};

bool starts_with(std::string_view s, std::size_t at, std::string_view prefix) {
    return s.substr(at, prefix.size()) == prefix;
}

// Start-of-pattern option verbs that change how a body must be read, copied in front of every body.
// "(*NOTEMPTY)" and the like are left out: they concern the whole match, not a look-behind.
std::size_t leading_option_verbs(std::string_view p) {
    static constexpr std::string_view copied[] = {"UTF",
                                                  "UCP",
                                                  "NO_AUTO_POSSESS",
                                                  "NO_DOTSTAR_ANCHOR",
                                                  "NO_JIT",
                                                  "NO_START_OPT",
                                                  "CR",
                                                  "LF",
                                                  "CRLF",
                                                  "ANYCRLF",
                                                  "ANY",
                                                  "NUL",
                                                  "BSR_ANYCRLF",
                                                  "BSR_UNICODE"};
    std::size_t at = 0;
    while (starts_with(p, at, "(*")) {
        std::size_t close = p.find(')', at);
        if (close == std::string_view::npos) break;
        std::string_view name = p.substr(at + 2, close - at - 2);
        bool limit = name.starts_with("LIMIT_");
        if (!limit && std::find(std::begin(copied), std::end(copied), name) == std::end(copied)) break;
        at = close + 1;
    }
    return at;
}

// Index just past the character class opened at `at`.
std::size_t skip_class(std::string_view p, std::size_t at) {
    std::size_t i = at + 1;
    if (i < p.size() && p[i] == '^') ++i;
    if (i < p.size() && p[i] == ']') ++i;  // a leading ']' is literal
    while (i < p.size()) {
        if (p[i] == '\\') {
            if (starts_with(p, i, "\\Q")) {
                std::size_t end = p.find("\\E", i + 2);
                i = end == std::string_view::npos ? p.size() : end + 2;
            } else {
                i += 2;
            }
        } else if (starts_with(p, i, "[:")) {
            std::size_t end = p.find(":]", i + 2);
            i = end == std::string_view::npos ? i + 1 : end + 2;
        } else if (p[i] == ']') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return p.size();
}

// "(?i)", "(?-s:" and the like: option letters then ')' or ':'.
bool is_inline_options(std::string_view p, std::size_t at) {
    std::size_t i = at + 2;
    while (i < p.size() && std::string_view("imnsxJUar^-").find(p[i]) != std::string_view::npos) ++i;
    return i > at + 2 && i < p.size() && (p[i] == ')' || p[i] == ':');
}

Scan scan(std::string_view p, bool extended) {
    Scan result;
    result.verbs_end = leading_option_verbs(p);
    struct Frame {
        std::size_t open;
        bool lookbehind;
        bool negative;
    };
    std::vector<Frame> stack;
    std::size_t open_lookbehinds = 0;
    std::size_t i = result.verbs_end;
    while (i < p.size()) {
        char c = p[i];
        if (c == '\\') {
            if (starts_with(p, i, "\\Q")) {
                std::size_t end = p.find("\\E", i + 2);
                i = end == std::string_view::npos ? p.size() : end + 2;
            } else {
                i += 2;
            }
        } else if (c == '[') {
            i = skip_class(p, i);
        } else if (c == '#' && extended) {
            std::size_t end = p.find('\n', i);
            i = end == std::string_view::npos ? p.size() : end + 1;
        } else if (c == '(') {
            if (starts_with(p, i, "(?#")) {
                std::size_t end = p.find(')', i);
                i = end == std::string_view::npos ? p.size() : end + 1;
                continue;
            }
            bool positive = starts_with(p, i, "(?<="), negative = starts_with(p, i, "(?<!");
            if (starts_with(p, i, "(?C")) result.first_callout = std::min(result.first_callout, i);
            if (is_inline_options(p, i))
                result.first_inline_options = std::min(result.first_inline_options, i);
            stack.push_back({i, positive || negative, negative});
            if (positive || negative) ++open_lookbehinds;
            i += positive || negative ? 4 : 1;
        } else if (c == ')') {
            if (!stack.empty()) {
                Frame f = stack.back();
                stack.pop_back();
                if (f.lookbehind && --open_lookbehinds == 0)
                    result.lookbehinds.push_back({f.open, f.open + 4, i, f.negative});
            }
            ++i;
        } else {
            ++i;
        }
    }
    return result;
}

std::uint32_t compile_flags(const RegexOptions& o) {
    std::uint32_t f = PCRE2_UTF;
    if (o.unicode_classes) f |= PCRE2_UCP;
    if (o.caseless) f |= PCRE2_CASELESS;
    if (o.multiline) f |= PCRE2_MULTILINE;
    if (o.dotall) f |= PCRE2_DOTALL;
    if (o.extended) f |= PCRE2_EXTENDED;
    return f;
}

// `with_callouts`: auto-possessification looks through callouts as if they were not there, and
// would turn a repeat before a callout at the end, as in "(?:.*)(?C255)", into one that never gives
// characters back, so the callout could not ask for a shorter match.
pcre2_code* try_compile(std::string_view text, const RegexOptions& options, int* error, std::size_t* offset,
                        bool with_callouts = false) {
    std::uint32_t flags = compile_flags(options) | (with_callouts ? PCRE2_NO_AUTO_POSSESS : 0);
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), flags, error, offset,
                         nullptr);
}

bool is_unbounded_lookbehind(int error) {
#ifdef PCRE2_ERROR_LOOKBEHIND_TOO_LONG
    if (error == PCRE2_ERROR_LOOKBEHIND_TOO_LONG) return true;
#endif
    return error == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH;
}

[[noreturn]] void fail(std::string_view display, std::size_t offset, const std::string& reason) {
    throw RegexError("invalid regular expression \"" + std::string(display) + "\" at offset " +
                     std::to_string(offset) + ": " + reason);
}

struct Rewrite {
    std::string text;
    // Pieces of `text` in order: where each starts in `text` and in the source, and whether it was
    // copied as is (a callout piece maps every offset to its look-behind's start).
    struct Piece {
        std::size_t at;
        std::size_t source;
        bool copied;
    };
    std::vector<Piece> pieces;
    std::vector<CompiledPattern::Lookbehind> lookbehinds;

    std::size_t source_offset(std::size_t offset) const {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), offset,
                                   [](std::size_t o, const Piece& p) { return o < p.at; });
        if (it == pieces.begin()) return offset;
        --it;
        return it->copied ? it->source + (offset - it->at) : it->source;
    }
};

Rewrite rewrite(std::string_view text, const RegexOptions& options, bool is_body, std::string_view display,
                const OffsetMap& to_display) {
    Scan s = scan(text, options.extended);
    std::string_view verbs = text.substr(0, s.verbs_end);
    Rewrite out;
    std::size_t copied_from = 0;
    for (const Span& span : s.lookbehinds) {
        std::string_view whole = text.substr(span.open, span.close + 1 - span.open);
        int error = 0;
        std::size_t offset = 0;
        pcre2_code* alone = try_compile(std::string(verbs) + std::string(whole), options, &error, &offset);
        pcre2_code_free(alone);
        if (alone || !is_unbounded_lookbehind(error)) continue;  // PCRE2 runs it itself

        std::size_t at = to_display(span.open);
        if (!is_body && s.first_callout != std::string::npos)
            fail(display, at, "a look-behind without a length bound cannot be combined with callouts");
        if (s.first_inline_options < span.open)
            fail(display, at,
                 "inline options before a look-behind without a length bound are not supported; "
                 "give them as RegexOptions");
        if (out.lookbehinds.size() == max_emulated_lookbehinds)
            fail(display, at, "too many look-behinds without a length bound");

        std::string_view body = text.substr(span.body_begin, span.close - span.body_begin);
        std::string head = std::string(verbs) + "(?C254)(?:";
        std::size_t verbs_size = verbs.size(), head_size = head.size(), body_begin = span.body_begin;
        OffsetMap body_to_display = [&, verbs_size, head_size, body_begin](std::size_t o) {
            if (o < verbs_size) return to_display(o);
            std::size_t in_body = o < head_size ? 0 : o - head_size;
            return to_display(body_begin + std::min(in_body, body.size()));
        };
        auto compiled =
            compile(head + std::string(body) + ")(?C255)", options, true, display, body_to_display);
        if (compiled->capture_count > 0)
            fail(display, at,
                 "a look-behind without a length bound cannot hold capturing groups; use (?:...) instead");

        out.pieces.push_back({out.text.size(), copied_from, true});
        out.text.append(text.substr(copied_from, span.open - copied_from));
        out.pieces.push_back({out.text.size(), span.open, false});
        out.text += "(?C" + std::to_string(out.lookbehinds.size() + 1) + ")";
        out.lookbehinds.push_back({span.negative, std::move(compiled)});
        copied_from = span.close + 1;
    }
    out.pieces.push_back({out.text.size(), copied_from, true});
    out.text.append(text.substr(copied_from));
    return out;
}

}  // namespace

std::string pcre2_message(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

std::unique_ptr<CompiledPattern> compile(std::string_view text, const RegexOptions& options, bool is_body,
                                         std::string_view display, const OffsetMap& to_display) {
    auto cp = std::make_unique<CompiledPattern>();
    cp->pattern = std::string(display);
    cp->is_body = is_body;
    int error = 0;
    std::size_t offset = 0;
    cp->code = try_compile(text, options, &error, &offset, is_body);
    if (!cp->code) {
        if (!is_unbounded_lookbehind(error)) fail(display, to_display(offset), pcre2_message(error));
        Rewrite rw = rewrite(text, options, is_body, display, to_display);
        cp->code = try_compile(rw.text, options, &error, &offset, true);
        if (!cp->code) fail(display, to_display(rw.source_offset(offset)), pcre2_message(error));
        cp->lookbehinds = std::move(rw.lookbehinds);
    }

    std::uint32_t jit_available = 0;
    pcre2_config(PCRE2_CONFIG_JIT, &jit_available);
    if (options.jit && jit_available) cp->jit = pcre2_jit_compile(cp->code, PCRE2_JIT_COMPLETE) == 0;

    std::uint32_t captures = 0, name_count = 0, entry_size = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(cp->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    pcre2_pattern_info(cp->code, PCRE2_INFO_NAMECOUNT, &name_count);
    pcre2_pattern_info(cp->code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);
    pcre2_pattern_info(cp->code, PCRE2_INFO_NAMETABLE, &table);
    cp->capture_count = captures;
    for (std::uint32_t n = 0; n < name_count; ++n) {
        PCRE2_SPTR entry = table + n * entry_size;  // two bytes of group number, then the name
        std::size_t group = (static_cast<std::size_t>(entry[0]) << 8) | entry[1];
        cp->names.emplace_back(reinterpret_cast<const char*>(entry + 2), group);
    }
    return cp;
}

}  // namespace platform::detail
