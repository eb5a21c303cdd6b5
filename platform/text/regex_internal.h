#pragma once
// Shared by regex.cpp and regex_lookbehind.cpp; not part of the module's interface.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/regex.h"

namespace platform::detail {

// Callout numbers of a look-behind body pattern "(?C254)(?:body)(?C255)": 254 gives up once the
// body would start after the checked position, 255 accepts only a body that ends exactly there.
// Callouts 1..253 check the pattern's own unbounded look-behinds, in pattern order.
inline constexpr std::uint32_t start_check_callout = 254;
inline constexpr std::uint32_t end_check_callout = 255;
inline constexpr std::size_t max_emulated_lookbehinds = 253;

struct CompiledPattern {
    struct Lookbehind {
        bool negative = false;
        std::unique_ptr<CompiledPattern> body;
    };

    std::string pattern;  // as the caller wrote it
    pcre2_code* code = nullptr;
    bool jit = false;
    bool is_body = false;  // a look-behind body with the start and end checks
    std::size_t capture_count = 0;
    std::vector<std::pair<std::string, std::size_t>> names;  // sorted by name
    std::vector<Lookbehind> lookbehinds;                     // callout k + 1 checks lookbehinds[k]

    CompiledPattern() = default;
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;
    ~CompiledPattern() { pcre2_code_free(code); }
};

// Match data and context of one pattern, with those of its look-behind bodies made on first use.
// Lives for one search or one iteration over one subject.
struct MatchScratch {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;  // only where callouts run
    std::vector<std::unique_ptr<MatchScratch>> children;
    bool subject_checked = false;  // the body's first match validated the subject's UTF-8

    explicit MatchScratch(const CompiledPattern& pattern);
    MatchScratch(const MatchScratch&) = delete;
    MatchScratch& operator=(const MatchScratch&) = delete;
    ~MatchScratch();
};

// Maps an offset in the text being compiled to one in the pattern the caller wrote, for errors.
using OffsetMap = std::function<std::size_t(std::size_t)>;

// Compiles `text`, rewriting unbounded look-behinds into callouts with their own compiled bodies.
// Errors name `display` (the caller's pattern) and an offset in it.
std::unique_ptr<CompiledPattern> compile(std::string_view text, const RegexOptions& options, bool is_body,
                                         std::string_view display, const OffsetMap& to_display);

// One pcre2_match with the callouts wired up; `target` is the position a body must end at.
// Returns PCRE2's result code; a JIT stack overflow is retried in the interpreter.
int run_match(const CompiledPattern& pattern, MatchScratch& scratch, std::string_view subject,
              std::size_t start, std::uint32_t match_options, std::size_t target = 0);

std::string pcre2_message(int code);

}  // namespace platform::detail
