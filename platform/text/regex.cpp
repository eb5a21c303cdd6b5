/*
 * Runs compiled PCRE2 patterns over a subject and turns the results into matches, iterations and
 * replacements. Searching, iterating and replacing go through MatchIterator, whose advance() calls
 * run_match; matches() calls it directly. run_match installs on_callout, which checks an unbounded
 * look-behind by matching its body through run_match again, so the two recurse for nested bodies.
 * A MatchScratch owns the match data, and a MatchView reads the offsets in place, so the next
 * match overwrites what a view shows; to_match() copies it out.
 */
#include "platform/text/regex.h"

#include <algorithm>

#include "platform/text/regex_internal.h"

namespace platform {
namespace detail {
namespace {

// Lives on run_match's stack, so PCRE2 may use the pointer to it only while that call runs.
struct CalloutFrame {
    const CompiledPattern* pattern;
    MatchScratch* scratch;
    std::size_t target;
};

// The result steers PCRE2: 0 goes on, a positive value fails at this point and backtracks, a
// negative one ends the whole match with that code.
int on_callout(pcre2_callout_block* block, void* data) {
    auto& frame = *static_cast<CalloutFrame*>(data);
    const std::uint32_t n = block->callout_number;
    if (frame.pattern->is_body) {
        // Starts are tried left to right, so once one lies past the target no later one can help,
        // and the search ends instead of running to the end of the subject. With target 5, starts
        // 0 to 5 pass and 6 gives up.
        if (n == start_check_callout) return block->start_match > frame.target ? PCRE2_ERROR_NOMATCH : 0;
        // Returning 1 makes the body try another length. For the body ".*" on "abcOn" with target
        // 3, an attempt that runs to 5 is sent back until it stops at 3.
        if (n == end_check_callout) return block->current_position == frame.target ? 0 : 1;
    }
    // Numbers without a look-behind, such as a plain callout in the caller's pattern, have no
    // effect; 0 must not reach the n - 1 below, which would wrap.
    if (n == 0 || n > frame.pattern->lookbehinds.size()) return 0;
    const auto& lookbehind = frame.pattern->lookbehinds[n - 1];
    auto& child = frame.scratch->children[n - 1];
    if (!child) child = std::make_unique<MatchScratch>(*lookbehind.body);
    std::string_view subject(reinterpret_cast<const char*>(block->subject), block->subject_length);
    // The first body match checks the whole subject's UTF-8; later ones may skip it.
    std::uint32_t options = child->subject_checked ? PCRE2_NO_UTF_CHECK : 0;
    // The body has no length bound, so it is searched from byte 0. It gets the whole subject, not
    // just the part before the position, so offsets agree with the outer match and the body can
    // still look at the text that follows.
    int rc = run_match(*lookbehind.body, *child, subject, 0, options, block->current_position);
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) return rc;  // abandons the whole match with this error
    // No match also counts as checked, since validation comes before matching. The flag ties this
    // scratch to one subject: reused for another, it would skip that subject's check.
    child->subject_checked = true;
    bool found = rc != PCRE2_ERROR_NOMATCH;
    // A positive look-behind passes when the body was found, a negative one when it was not.
    return found != lookbehind.negative ? 0 : 1;  // 1: fail here and backtrack
}

}  // namespace

// The match data is sized from the pattern, so there is an offset pair for every group, which
// MatchView's range check relies on.
MatchScratch::MatchScratch(const CompiledPattern& pattern)
    : data(pcre2_match_data_create_from_pattern(pattern.code, nullptr)),
      children(pattern.lookbehinds.size()) {
    if (pattern.is_body || !pattern.lookbehinds.empty()) context = pcre2_match_context_create(nullptr);
    if (!data || (!context && (pattern.is_body || !pattern.lookbehinds.empty()))) throw std::bad_alloc();
}

// The context is null for patterns without callouts; PCRE2's free functions ignore null.
MatchScratch::~MatchScratch() {
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
}

int run_match(const CompiledPattern& pattern, MatchScratch& scratch, std::string_view subject,
              std::size_t start, std::uint32_t match_options, std::size_t target) {
    CalloutFrame frame{&pattern, &scratch, target};
    // Set again on every call, because the context still holds the address of the previous call's
    // frame, which is gone.
    if (scratch.context) pcre2_set_callout(scratch.context, on_callout, &frame);
    auto run = [&](std::uint32_t extra) {
        return pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                           match_options | extra, scratch.data, scratch.context);
    };
    int rc = run(0);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = run(PCRE2_NO_JIT);  // the interpreter keeps its frames on the heap
    return rc;
}

}  // namespace detail

namespace {

// Needs the scratch of the failed call, as PCRE2 stores the offset of the bad byte in its match
// data.
[[noreturn]] void throw_match_error(int rc, const detail::MatchScratch& scratch, std::size_t start) {
    if (rc == PCRE2_ERROR_BADUTFOFFSET)
        throw RegexError("start offset " + std::to_string(start) + " is inside a UTF-8 character");
    std::string message = detail::pcre2_message(rc);
    // The UTF-8 error codes are negative and count downwards from ERR1 to ERR21, hence the
    // reversed-looking range.
    if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21)
        message = "subject is not valid UTF-8 at byte " + std::to_string(pcre2_get_startchar(scratch.data)) +
                  ": " + message;
    throw RegexError("regular expression match failed: " + message);
}

}  // namespace

// ---- MatchView

std::size_t MatchView::at(std::size_t group, int side) const {
    if (group >= count_) throw std::out_of_range("regex group " + std::to_string(group) + " out of range");
    // Offsets lie in pairs, start then end: the end of group 3 is entry 7.
    std::size_t v = ovector_[2 * group + side];
    return v == PCRE2_UNSET ? no_position : v;
}

bool MatchView::matched(std::size_t group) const { return at(group, 0) != no_position; }
std::size_t MatchView::begin(std::size_t group) const { return at(group, 0); }
std::size_t MatchView::end(std::size_t group) const { return at(group, 1); }

std::string_view MatchView::text(std::size_t group) const {
    std::size_t b = at(group, 0), e = at(group, 1);
    if (b == no_position) return {};
    // \K inside a look-ahead can put the start after the end; the subtraction would then wrap, so
    // the text is empty.
    return subject_.substr(b, e > b ? e - b : 0);
}

std::string_view MatchView::text(std::string_view name) const {
    auto index = regex_->group_index(name);
    if (!index)
        throw RegexError("regular expression \"" + regex_->pattern() + "\" has no group named " +
                         std::string(name));
    return text(*index);
}

Match MatchView::to_match() const {
    Match m;
    // Sharing the compiled pattern keeps lookup by name working after the Regex is gone.
    m.pattern_ = regex_->compiled_;
    m.groups_.reserve(count_);
    for (std::size_t g = 0; g < count_; ++g) {
        Group group;
        group.begin = begin(g);
        group.end = end(g);
        group.text = std::string(text(g));
        m.groups_.push_back(std::move(group));
    }
    return m;
}

// ---- Match

const Group& Match::group(std::size_t index) const {
    if (index >= groups_.size())
        throw std::out_of_range("regex group " + std::to_string(index) + " out of range");
    return groups_[index];
}

const Group& Match::group(std::string_view name) const {
    const auto& names = pattern_->names;
    // The binary search depends on names being sorted; the number found indexes groups_ directly,
    // since group 0 is stored there too.
    auto it = std::lower_bound(names.begin(), names.end(), name,
                               [](const auto& entry, std::string_view n) { return entry.first < n; });
    if (it == names.end() || it->first != name)
        throw RegexError("regular expression \"" + pattern_->pattern + "\" has no group named " +
                         std::string(name));
    return groups_[it->second];
}

// ---- MatchIterator

MatchIterator::MatchIterator(const Regex& regex, std::string_view subject, std::size_t start)
    : regex_(&regex),
      subject_(subject),
      position_(start),
      done_(start > subject.size()),
      scratch_(std::make_unique<detail::MatchScratch>(*regex.compiled_)) {
    // Filled in once: the offsets stay at the same address for the life of the match data, and
    // each advance() rewrites them. scratch_ is held by pointer, so moving the iterator keeps that
    // address valid.
    view_.regex_ = regex_;
    view_.subject_ = subject_;
    view_.ovector_ = pcre2_get_ovector_pointer(scratch_->data);
    view_.count_ = regex.group_count() + 1;
    // Finds the first match at once, so a new iterator is either on a match or done. A start equal
    // to the subject's size is still tried, as an empty match may be there.
    if (!done_) advance();
}

// Defined here because MatchScratch is incomplete in regex.h and unique_ptr needs the full type to
// destroy it.
MatchIterator::MatchIterator(MatchIterator&&) noexcept = default;
MatchIterator& MatchIterator::operator=(MatchIterator&&) noexcept = default;
MatchIterator::~MatchIterator() = default;

// For "a*" on "baa": an empty match at 0, a failed retry there, a step to 1, the match 1 to 3,
// then an empty match at 3, after which the retry fails at the end and the walk is done.
void MatchIterator::advance() {
    while (!done_) {
        std::uint32_t options = checked_ ? PCRE2_NO_UTF_CHECK : 0;
        // after an empty match, first look for a non-empty one at the same place
        if (last_was_empty_) options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        int rc = detail::run_match(*regex_->compiled_, *scratch_, subject_, position_, options);
        if (rc == PCRE2_ERROR_NOMATCH) {
            checked_ = true;
            // A failed ordinary search means nothing is left to the right; a failed retry only
            // rules out this one place, so the walk goes on unless the subject is used up.
            if (!last_was_empty_ || position_ >= subject_.size()) {
                done_ = true;
                return;
            }
            // step over one whole UTF-8 character
            ++position_;
            // Continuation bytes have the form 10xxxxxx. The position must land on a character
            // start, because later calls skip the UTF-8 check that would catch a wrong offset.
            while (position_ < subject_.size() &&
                   (static_cast<unsigned char>(subject_[position_]) & 0xC0) == 0x80)
                ++position_;
            last_was_empty_ = false;
            continue;
        }
        if (rc < 0) throw_match_error(rc, *scratch_, position_);
        checked_ = true;
        const std::size_t* ov = view_.ovector_;
        last_was_empty_ = ov[0] == ov[1];
        // Keeps the walk from going backwards should a match report an end before the position
        // searched from.
        position_ = std::max(ov[1], position_);
        return;
    }
}

// ---- Regex

Regex::Regex(std::string_view pattern, RegexOptions options)
    : compiled_(detail::compile(pattern, options, false, pattern, [](std::size_t o) { return o; })) {}

const std::string& Regex::pattern() const { return compiled_->pattern; }
std::size_t Regex::group_count() const { return compiled_->capture_count; }
bool Regex::jit_compiled() const { return compiled_->jit; }
bool Regex::emulates_lookbehind() const { return !compiled_->lookbehinds.empty(); }

std::optional<std::size_t> Regex::group_index(std::string_view name) const {
    const auto& names = compiled_->names;
    auto it = std::lower_bound(names.begin(), names.end(), name,
                               [](const auto& entry, std::string_view n) { return entry.first < n; });
    if (it == names.end() || it->first != name) return std::nullopt;
    return it->second;
}

std::optional<Match> Regex::search(std::string_view subject, std::size_t start) const {
    if (start > subject.size()) return std::nullopt;
    MatchIterator it(*this, subject, start);
    if (it == std::default_sentinel) return std::nullopt;
    // Copied because the view points into the iterator, which ends with this function.
    return it->to_match();
}

bool Regex::matches(std::string_view subject) const {
    detail::MatchScratch scratch(*compiled_);
    // Anchoring both ends inside PCRE2 lets it backtrack until an alternative reaches the end:
    // "a|ab" matches all of "ab", though a search would stop at "a".
    int rc = detail::run_match(*compiled_, scratch, subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw_match_error(rc, scratch, 0);
    return true;
}

std::vector<Match> Regex::find_all(std::string_view subject, std::size_t start) const {
    std::vector<Match> out;
    for (const MatchView& m : each(subject, start)) out.push_back(m.to_match());
    return out;
}

namespace {

// A replacement template split once into literal pieces and group references.
struct TemplatePiece {
    std::string literal;
    std::size_t group = no_position;  // no_position: a literal piece
};

// Resolves every reference before any matching, so a template naming an unknown group throws even
// when the subject has no match.
std::vector<TemplatePiece> parse_template(const Regex& regex, std::string_view t) {
    // Starts with one empty literal so that pieces.back() is valid; neighbouring literals are
    // merged into one piece.
    std::vector<TemplatePiece> pieces(1);
    auto literal = [&](std::string_view s) {
        if (pieces.back().group != no_position) pieces.emplace_back();
        pieces.back().literal.append(s);
    };
    auto reference = [&](std::size_t group) { pieces.push_back({{}, group}); };
    auto missing = [&](std::string_view what) {
        throw RegexError("replacement \"" + std::string(t) + "\" refers to group " + std::string(what) +
                         ", which \"" + regex.pattern() + "\" does not have");
    };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] != '$' || i + 1 == t.size()) {
            literal(t.substr(i, 1));
            ++i;
            continue;
        }
        char next = t[i + 1];
        if (next == '$') {
            literal("$");
            i += 2;
        } else if (next == '&') {
            reference(0);
            i += 2;
        } else if (is_digit(next)) {
            // the longest run of up to two digits naming an existing group
            std::size_t group = static_cast<std::size_t>(next - '0'), used = 2;
            if (i + 2 < t.size() && is_digit(t[i + 2])) {
                std::size_t two = group * 10 + static_cast<std::size_t>(t[i + 2] - '0');
                // With 12 groups "$12" is group 12; with 3 groups it is group 1 followed by a
                // literal "2".
                if (two <= regex.group_count()) group = two, used = 3;
            }
            if (group > regex.group_count()) missing(std::to_string(group));
            reference(group);
            i += used;
        } else if (next == '{') {
            std::size_t close = t.find('}', i + 2);
            if (close == std::string_view::npos) {
                // Without a closing brace only the "$" is taken as literal here; the "{" and what
                // follows are read by the next rounds.
                literal(t.substr(i, 1));
                ++i;
                continue;
            }
            std::string_view name = t.substr(i + 2, close - i - 2);
            std::size_t group = no_position;
            if (!name.empty() && std::all_of(name.begin(), name.end(), is_digit)) {
                // The length limit keeps stoul far from overflow: "${007}" is group 7, while four
                // or more digits count as a missing group.
                group = name.size() <= 3 ? std::stoul(std::string(name)) : no_position;
                if (group > regex.group_count()) group = no_position;
            } else if (auto index = regex.group_index(name)) {
                group = *index;
            }
            if (group == no_position) missing(name);
            reference(group);
            i = close + 1;
        } else {
            literal("$");
            ++i;
        }
    }
    return pieces;
}

}  // namespace

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
    const auto pieces = parse_template(*this, replacement);
    return replace_all(subject, [&](const MatchView& m) {
        std::string out;
        for (const auto& piece : pieces) {
            if (piece.group == no_position) {
                out += piece.literal;
            } else {
                out += m.text(piece.group);
            }
        }
        return out;
    });
}

std::string Regex::replace_all(std::string_view subject,
                               const std::function<std::string(const MatchView&)>& replacement) const {
    std::string out;
    out.reserve(subject.size());
    // End of the last replaced match. For "a1b2" with each digit replaced by "#", the output grows
    // as "a", "#", "b", "#".
    std::size_t copied = 0;
    for (const MatchView& m : each(subject)) {
        if (m.begin() < copied) continue;  // cannot happen without \K tricks; keep the output sane
        out.append(subject.substr(copied, m.begin() - copied));
        out += replacement(m);
        copied = m.end();
    }
    // Adds what follows the last match, or the whole subject when nothing matched.
    out.append(subject.substr(copied));
    return out;
}

}  // namespace platform
