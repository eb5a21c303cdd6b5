#include "game/note_track.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

#include "game/exg.h"
#include "platform/base/log.h"
#include "platform/resources/resources.h"
#include "platform/text/regex.h"

namespace {

using platform::Regex;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// The expressions of the track format, exactly as the content tools and old tracks expect them.
struct expressions {
    Regex start{"(?<=.*)On"};
    Regex end{"(?<=.*)Off"};
    Regex tick{"^\\d+\\s"};
    Regex note{"(?<=n=)(\\d+)\\s"};
    Regex velocity{"(?<=v=)(\\d+)"};
};

const expressions& exprs() {
    static const expressions e;
    return e;
}

bool has(const Regex& re, std::string_view line) { return re.search(line).has_value(); }

// The start and end markers "(?<=.*)On" and "(?<=.*)Off" match exactly where the letters occur:
// ".*" also matches the empty text, so their look-behind never refuses a position. The pairing
// looks for the letters; the forward scan runs the expressions, and the two are checked equal.
bool contains(std::string_view line, std::string_view letters) {
    return line.find(letters) != std::string_view::npos;
}

// The matched text, or the empty text when the piece is absent.
std::string_view piece(const Regex& re, std::string_view line) {
    const auto m = re.search(line);
    if (!m) return {};
    return line.substr(m->begin(), m->end() - m->begin());
}

// A piece whose expression needs `literal` ("n=", "v="), without running it on lines that lack it.
std::string_view piece(const Regex& re, std::string_view literal, std::string_view line) {
    return contains(line, literal) ? piece(re, line) : std::string_view{};
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find('\n', from);
        if (at == std::string_view::npos) break;
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    lines.push_back(text.substr(from));
    return lines;
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal 32-bit integer with an optional sign; white space around it is allowed, anything else
// (other characters, digits of other scripts, overflow) is not.
std::optional<int> parse_int32(std::string_view s) {
    while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

// Header and ratio; the reason when the header cannot be used.
std::string read_header(std::string_view line, note_track_result& result) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (parts.size() < 4) {
        const auto at = line.find(' ', from);
        parts.push_back(line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    std::optional<int> values[4];
    for (std::size_t k = 0; k < parts.size(); ++k) values[k] = parse_int32(parts[k]);
    if (parts.size() < 4 || !values[0] || !values[1] || !values[2] || !values[3])
        return "line 1: the header does not give four integers";
    result.header = {*values[0], *values[1], *values[2], *values[3]};
    const auto& h = result.header;
    if (h.cif <= 0 || h.bpm <= 0 || std::int64_t{h.cif} * h.bpm > std::numeric_limits<int>::max())
        return "line 1: the header's clock (" + std::to_string(h.cif) + ") and tempo (" +
               std::to_string(h.bpm) + ") must be positive, with a product that fits 32 bits";
    result.BPMtrack = h.bpm;
    result.clock_in_frame = h.cif;
    result.ratio = note_track::clock_to_ms_ratio(result.clock_in_frame, h.bpm);
    return {};
}

// Appends the note started on line i and ended on line j; the reason when a tick cannot be read.
std::string add_note(note_track_result& result, const std::vector<std::string_view>& lines, std::size_t i,
                     std::size_t j) {
    const auto start = parse_int32(piece(exprs().tick, lines[i]));
    if (!start) return "line " + std::to_string(i + 1) + ": a note start without a readable leading tick";
    const auto end = parse_int32(piece(exprs().tick, lines[j]));
    if (!end) return "line " + std::to_string(j + 1) + ": a note end without a readable leading tick";
    // Wraps like the track's 32-bit ticks do.
    const auto length =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(*end) - static_cast<std::uint32_t>(*start));
    staff s;
    s._startSamples = *start;
    s.start_time = result.ratio * static_cast<float>(*start);
    s.duration = result.ratio * static_cast<float>(length);
    result._wayNotes.push_back(std::move(s));
    return {};
}

template <class Pair>
note_track_result read(std::string_view text, Pair&& pair) {
    note_track_result result;
    try {
        // Matching any expression checks the whole text's UTF-8 first, so bad text fails here, the
        // same way for both pairings, whatever lines they come to look at.
        (void)exprs().tick.search(text);
        const auto lines = split_lines(text);
        result.error = read_header(lines[0], result);
        if (!result.error.empty()) return result;
        result.error = pair(lines, result);
        if (result.error.empty() && result._wayNotes.empty()) result.error = "the track has no notes";
    } catch (const platform::RegexError& e) {
        result.error = std::string("the text cannot be matched: ") + e.what();
    }
    if (!result.error.empty()) result._wayNotes.clear();
    return result;
}

}  // namespace

float note_track::clock_to_ms_ratio(int clock_in_frame, int bpm) {
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_in_frame) *
                                                   static_cast<std::uint32_t>(bpm));
    return 1.0f / (static_cast<float>(product) / 60000.0f) / 1000.0f;
}

note_track_result note_track::parse_reference(std::string_view text) {
    return read(text,
                [](const std::vector<std::string_view>& lines, note_track_result& result) -> std::string {
                    const auto& e = exprs();
                    for (std::size_t i = 0; i < lines.size(); ++i) {
                        if (!has(e.start, lines[i])) continue;
                        const auto number = piece(e.note, lines[i]);
                        std::size_t end = none;
                        for (std::size_t j = i + 1; j < lines.size() && end == none; ++j) {
                            if (has(e.end, lines[j]) && piece(e.note, lines[j]) == number)
                                end = j;
                            else if (has(e.start, lines[j]) && piece(e.note, lines[j]) == number &&
                                     piece(e.velocity, lines[j]) == "0")
                                end = j;
                        }
                        if (end == none || i == 0) continue;
                        if (auto error = add_note(result, lines, i, end); !error.empty()) return error;
                    }
                    return {};
                });
}

note_track_result note_track::parse(std::string_view text) {
    return read(text,
                [](const std::vector<std::string_view>& lines, note_track_result& result) -> std::string {
                    const auto& e = exprs();
                    // From the last line back, the nearest later line that ends each note number; a start
                    // asks before its own line is entered, so it only sees lines after it.
                    std::vector<std::size_t> end_of(lines.size(), none);
                    std::unordered_map<std::string_view, std::size_t> next_end;
                    for (std::size_t i = lines.size(); i-- > 0;) {
                        const auto line = lines[i];
                        const bool starts = contains(line, "On");
                        const bool ends = contains(line, "Off");
                        if (!starts && !ends) continue;
                        const auto number = piece(e.note, "n=", line);
                        if (starts) {
                            if (const auto it = next_end.find(number); it != next_end.end())
                                end_of[i] = it->second;
                        }
                        if (ends || piece(e.velocity, "v=", line) == "0") next_end[number] = i;
                    }
                    for (std::size_t i = 1; i < lines.size(); ++i) {
                        if (end_of[i] == none) continue;
                        if (auto error = add_note(result, lines, i, end_of[i]); !error.empty()) return error;
                    }
                    return {};
                });
}

note_track_result note_track::load(const platform::Resources& resources, std::string_view level) {
    const std::string path = "midi/" + std::string(level);
    note_track_result result;
    std::string reason;
    try {
        if (auto text = resources.try_load_text(path)) {
            result = parse(*text);
            reason = result.error;
        } else {
            reason = "no such file";
        }
    } catch (const platform::ResourceError& e) {
        reason = e.what();
    }
    if (reason.empty()) {
        exg::cif = result.header.cif;
        exg::delta = result.header.delta;
        exg::bpm = result.header.bpm;
        exg::acc = result.header.acc;
        return result;
    }
    result = {};
    result.error =
        "core_level: level \"" + std::string(level) + "\" cannot start: " + path + ".txt: " + reason;
    platform::Log::instance().error(result.error);
    return result;
}
