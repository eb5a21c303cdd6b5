#pragma once
// Regular expressions on PCRE2, in UTF-8, compiled once and matched many times.
//
// Patterns are Perl/PCRE2 syntax. Look-behind works with any body, also one of unbounded length
// such as "(?<=.*)On": PCRE2 itself only runs bounded look-behinds, so an unbounded one is compiled
// as a separate pattern and checked from a callout at its position (see regex_lookbehind.cpp). Such
// a body may not hold capturing groups or callouts, and options must then be given through
// RegexOptions rather than inline "(?i)" before it; the constructor says so when it meets one.
//
// All offsets are byte offsets into the UTF-8 subject. A Regex is immutable and cheap to copy (the
// compiled code is shared); one Regex may be matched from several threads at once.
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A pattern that does not compile, a bad subject (invalid UTF-8, an offset inside a character) or
// a match that exceeds the library's limits.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RegexOptions {
    bool caseless = false;        // letters match either case; off
    bool multiline = false;       // ^ and $ match at every line start and end; off
    bool dotall = false;          // . also matches a line feed; off
    bool extended = false;        // white space and # comments in the pattern are ignored; off
    bool unicode_classes = true;  // \d \w \s \b and case folding follow Unicode (Cyrillic is \w); on
    bool jit = true;              // compile to machine code where the library supports it; on
};

namespace detail {
struct CompiledPattern;
struct MatchScratch;
}  // namespace detail

inline constexpr std::size_t no_position = std::string_view::npos;

// One capture group of an owned match. A group that took no part in the match has
// begin == end == no_position and an empty text.
struct Group {
    std::size_t begin = no_position;
    std::size_t end = no_position;
    std::string text;
    bool matched() const { return begin != no_position; }
};

class Regex;
class Match;

// A match seen while iterating: views into the subject and the reused match data, valid until
// the iterator advances. Group 0 is the whole match.
class MatchView {
public:
    std::size_t size() const { return count_; }  // capture groups + 1
    bool matched(std::size_t group = 0) const;
    std::size_t begin(std::size_t group = 0) const;  // no_position when the group is unset
    std::size_t end(std::size_t group = 0) const;
    std::string_view text(std::size_t group = 0) const;  // empty when the group is unset
    std::string_view text(std::string_view name) const;  // RegexError for an unknown name
    std::string_view subject() const { return subject_; }
    Match to_match() const;  // an owned copy

private:
    friend class Regex;
    friend class MatchIterator;
    const Regex* regex_ = nullptr;
    std::string_view subject_;
    const std::size_t* ovector_ = nullptr;
    std::size_t count_ = 0;
    std::size_t at(std::size_t group, int side) const;
};

// An owned match, independent of the subject's lifetime.
class Match {
public:
    std::size_t begin() const { return groups_[0].begin; }
    std::size_t end() const { return groups_[0].end; }
    const std::string& text() const { return groups_[0].text; }
    std::size_t size() const { return groups_.size(); }  // capture groups + 1
    const Group& group(std::size_t index) const;         // std::out_of_range past size()
    const Group& group(std::string_view name) const;     // RegexError for an unknown name
    const std::string& operator[](std::size_t index) const { return group(index).text; }
    const std::string& operator[](std::string_view name) const { return group(name).text; }

private:
    friend class MatchView;
    std::vector<Group> groups_;
    std::shared_ptr<const detail::CompiledPattern> pattern_;  // for names
};

// Walks all non-overlapping matches left to right, reusing one match data block and never
// copying the subject. An empty match is followed by a retry at the same place that must not be
// empty, then by a step of one character, so empty matches cannot loop.
class MatchIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = MatchView;
    using difference_type = std::ptrdiff_t;

    MatchIterator(const Regex& regex, std::string_view subject, std::size_t start);
    MatchIterator(MatchIterator&&) noexcept;
    MatchIterator& operator=(MatchIterator&&) noexcept;
    ~MatchIterator();

    const MatchView& operator*() const { return view_; }
    const MatchView* operator->() const { return &view_; }
    MatchIterator& operator++() {
        advance();
        return *this;
    }
    bool operator==(std::default_sentinel_t) const { return done_; }

private:
    void advance();
    const Regex* regex_;
    std::string_view subject_;
    std::size_t position_;
    bool last_was_empty_ = false;
    bool checked_ = false;  // the subject's UTF-8 was validated by an earlier call
    bool done_ = false;
    std::unique_ptr<detail::MatchScratch> scratch_;
    MatchView view_;
};

struct MatchRange {
    const Regex* regex;
    std::string_view subject;
    std::size_t start;
    MatchIterator begin() const { return MatchIterator(*regex, subject, start); }
    std::default_sentinel_t end() const { return {}; }
};

class Regex {
public:
    // Compiles the pattern; RegexError with the reason and the byte offset in the pattern.
    explicit Regex(std::string_view pattern, RegexOptions options = {});

    const std::string& pattern() const;
    std::size_t group_count() const;  // capture groups, without group 0
    std::optional<std::size_t> group_index(std::string_view name) const;
    bool jit_compiled() const;
    // True when some look-behind has no length bound and is checked through a callout.
    bool emulates_lookbehind() const;

    // First match at or after byte `start`; nothing when there is none (or start is past the end).
    std::optional<Match> search(std::string_view subject, std::size_t start = 0) const;
    // The whole subject matches.
    bool matches(std::string_view subject) const;
    // Every match from `start`, owned.
    std::vector<Match> find_all(std::string_view subject, std::size_t start = 0) const;
    // Lazily, without owning copies: for (const MatchView& m : re.each(text)) ...
    // The subject and the Regex must outlive the loop.
    MatchRange each(std::string_view subject, std::size_t start = 0) const { return {this, subject, start}; }

    // Every match replaced by the template: $0..$99 or ${n} a group by number, ${name} by name,
    // $& the whole match, $$ a dollar; any other $ is literal. An unset group inserts nothing.
    // A reference to a group the pattern does not have is a RegexError.
    std::string replace_all(std::string_view subject, std::string_view replacement) const;
    std::string replace_all(std::string_view subject,
                            const std::function<std::string(const MatchView&)>& replacement) const;

private:
    friend class MatchIterator;
    friend class MatchView;
    std::shared_ptr<const detail::CompiledPattern> compiled_;
};

}  // namespace platform
