#include "sdk/foundation/vox_json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

const VoxJSONValue::Value* VoxJSONValue::Value::find(const std::string& key) const {
    const Object* object = as_object();
    if (!object) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

namespace {

using VoxJSONValue::Array;
using VoxJSONValue::Object;
using VoxJSONValue::Value;

// Characters that may belong to a number's run.
constexpr std::array<bool, 256> NUMBER_CHARS = [] {
    std::array<bool, 256> t{};
    for (char c : std::string_view("0123456789+-.eE")) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Parses a number's run the way a lenient invariant-culture parser with every number style does,
// restricted to the characters a run can hold: one optional sign, either leading or trailing (so
// "5-" is -5); digits with at most one decimal point and at least one digit ("5." and "-.5" are
// fine); an optional exponent "e"/"E" with an optional sign and at least one digit. Anything left
// over ("1e", "1.2.3", "--1", "-") fails. A magnitude too large for a double fails; one too small
// gives a signed zero.
bool parse_number_run(std::string_view run, double& out) {
    std::size_t begin = 0, end = run.size();
    bool negate_after = false;
    bool leading_sign = false;
    if (begin < end && (run[begin] == '+' || run[begin] == '-')) {
        leading_sign = true;
        if (run[begin] == '+') ++begin;  // the standard parser takes "-" but not "+"
    }
    // Validate the shape; the standard parser then reads [begin, body_end).
    std::size_t i = leading_sign ? 1 : 0;
    std::size_t digits = 0;
    while (i < end && is_digit(run[i])) ++i, ++digits;
    if (i < end && run[i] == '.') {
        ++i;
        while (i < end && is_digit(run[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < end && (run[i] == 'e' || run[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < end && (run[j] == '+' || run[j] == '-')) ++j;
        if (j < end && is_digit(run[j])) {
            while (j < end && is_digit(run[j])) ++j;
            i = j;
        }
        // else the "e" is not part of the number and is left over below
    }
    std::size_t body_end = i;
    if (i < end && !leading_sign && (run[i] == '+' || run[i] == '-')) {
        negate_after = run[i] == '-';
        ++i;
    }
    if (i != end) return false;

    const char* first = run.data() + begin;
    const char* last = run.data() + body_end;
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal exponent of the first significant digit.
        const char* p = first;
        bool negative = *p == '-';
        if (negative) ++p;
        bool seen_point = false, seen_nonzero = false;
        long long int_digits = 0, leading_frac_zeros = 0;
        for (; p < last && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                seen_point = true;
                continue;
            }
            if (!seen_nonzero && *p != '0') seen_nonzero = true;
            if (!seen_point) {
                if (seen_nonzero) ++int_digits;
            } else if (!seen_nonzero) {
                ++leading_frac_zeros;
            }
        }
        // The decimal exponent of the first nonzero digit, before the written exponent.
        long long position = int_digits > 0 ? int_digits - 1 : -(leading_frac_zeros + 1);
        long long exponent = 0;
        if (p < last) {
            ++p;
            bool exp_negative = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            for (; p < last; ++p) exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
            if (exp_negative) exponent = -exponent;
        }
        if (position + exponent > 0) return false;  // too large
        value = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != last) {
        return false;
    }
    out = negate_after ? -value : value;
    return true;
}

// Nesting beyond this answers nothing, so hostile input cannot exhaust the stack.
constexpr int MAX_DEPTH = VoxJSON::MAX_DEPTH;

class Decoder {
public:
    explicit Decoder(std::string_view json) : s_(json) {}

    bool value(Value& out, int depth) {
        switch (peek()) {
            case VoxJSON::TOKEN_STRING: {
                std::string text;
                if (!string(text)) return false;
                out.v = std::move(text);
                return true;
            }
            case VoxJSON::TOKEN_NUMBER: {
                double d = 0;
                if (!number(d)) return false;
                out.v = d;
                return true;
            }
            case VoxJSON::TOKEN_CURLY_OPEN: {
                if (depth >= MAX_DEPTH) return false;
                out.v = Object();
                return object(*out.as_object(), depth + 1);
            }
            case VoxJSON::TOKEN_SQUARED_OPEN: {
                if (depth >= MAX_DEPTH) return false;
                out.v = Array();
                return array(*out.as_array(), depth + 1);
            }
            case VoxJSON::TOKEN_TRUE:
                i_ += 4;
                out.v = true;
                return true;
            case VoxJSON::TOKEN_FALSE:
                i_ += 5;
                out.v = false;
                return true;
            case VoxJSON::TOKEN_NULL:
                i_ += 4;
                out.v = std::monostate{};
                return true;
            default:
                return false;
        }
    }

private:
    void eat_whitespace() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++i_;
        }
    }

    // The kind of the token after whitespace, without consuming it (the whitespace is consumed).
    int peek() {
        eat_whitespace();
        if (i_ >= s_.size()) return VoxJSON::TOKEN_NONE;
        switch (s_[i_]) {
            case '{':
                return VoxJSON::TOKEN_CURLY_OPEN;
            case '}':
                return VoxJSON::TOKEN_CURLY_CLOSE;
            case '[':
                return VoxJSON::TOKEN_SQUARED_OPEN;
            case ']':
                return VoxJSON::TOKEN_SQUARED_CLOSE;
            case ',':
                return VoxJSON::TOKEN_COMMA;
            case '"':
                return VoxJSON::TOKEN_STRING;
            case ':':
                return VoxJSON::TOKEN_COLON;
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return VoxJSON::TOKEN_NUMBER;
            default:
                break;
        }
        // A word needs all its letters ("tru" is nothing) and may run into anything ("truex").
        std::string_view rest = s_.substr(i_);
        if (rest.starts_with("false")) return VoxJSON::TOKEN_FALSE;
        if (rest.starts_with("true")) return VoxJSON::TOKEN_TRUE;
        if (rest.starts_with("null")) return VoxJSON::TOKEN_NULL;
        return VoxJSON::TOKEN_NONE;
    }

    bool object(Object& out, int depth) {
        ++i_;  // {
        for (;;) {
            int token = peek();
            if (token == VoxJSON::TOKEN_NONE) return false;
            if (token == VoxJSON::TOKEN_COMMA) {
                ++i_;
                continue;
            }
            if (token == VoxJSON::TOKEN_CURLY_CLOSE) {
                ++i_;
                return true;
            }
            std::string key;
            if (!string(key)) return false;
            if (peek() != VoxJSON::TOKEN_COLON) return false;
            ++i_;
            // A later duplicate replaces the earlier value.
            Value& slot = out[std::move(key)];
            slot = Value();
            if (!value(slot, depth)) return false;
        }
    }

    bool array(Array& out, int depth) {
        ++i_;  // [
        for (;;) {
            int token = peek();
            if (token == VoxJSON::TOKEN_NONE) return false;
            if (token == VoxJSON::TOKEN_COMMA) {
                ++i_;
                continue;
            }
            if (token == VoxJSON::TOKEN_SQUARED_CLOSE) {
                ++i_;
                return true;
            }
            out.emplace_back();
            if (!value(out.back(), depth)) return false;
        }
    }

    // The character at the current position is taken as the opening quote, whatever it is (callers
    // have seen a token there, so it is one ASCII character).
    bool string(std::string& out) {
        eat_whitespace();
        ++i_;
        const std::size_t n = s_.size();
        std::size_t start = i_;
        // Fast path: no escapes before the closing quote.
        while (i_ < n && s_[i_] != '"' && s_[i_] != '\\') ++i_;
        if (i_ >= n) return false;
        if (s_[i_] == '"') {
            out.assign(s_.data() + start, i_ - start);
            ++i_;
            return true;
        }
        std::string& b = builder();
        b.assign(s_.data() + start, i_ - start);
        while (i_ < n) {
            char c = s_[i_++];
            if (c == '"') {
                out = b;
                return true;
            }
            if (c != '\\') {
                b += c;
                continue;
            }
            if (i_ >= n) return false;
            c = s_[i_++];
            switch (c) {
                case '"':
                    b += '"';
                    break;
                case '\\':
                    b += '\\';
                    break;
                case '/':
                    b += '/';
                    break;
                case 'b':
                    b += '\b';
                    break;
                case 'f':
                    b += '\f';
                    break;
                case 'n':
                    b += '\n';
                    break;
                case 'r':
                    b += '\r';
                    break;
                case 't':
                    b += '\t';
                    break;
                case 'u': {
                    std::uint32_t cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        // A high surrogate only makes a character together with an escaped low one.
                        std::uint32_t low = 0;
                        if (n - i_ < 2 || s_[i_] != '\\' || s_[i_ + 1] != 'u') return false;
                        i_ += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;  // a lone low surrogate is no character
                    }
                    append_utf8(b, cp);
                    break;
                }
                default:
                    break;  // an unknown escape drops the backslash and the character
            }
        }
        return false;  // no closing quote
    }

    // Four hexadecimal digits at the current position.
    bool hex4(std::uint32_t& cp) {
        if (s_.size() - i_ < 4) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hex_value(s_[i_ + k]);
            if (h < 0) return false;
            cp = cp * 16 + static_cast<std::uint32_t>(h);
        }
        i_ += 4;
        return true;
    }

    bool number(double& out) {
        eat_whitespace();
        std::size_t start = i_;
        while (i_ < s_.size() && NUMBER_CHARS[static_cast<unsigned char>(s_[i_])]) ++i_;
        return parse_number_run(s_.substr(start, i_ - start), out);
    }

    // One builder per decode, for strings with escapes; it keeps its room between strings.
    std::string& builder() {
        if (builder_.capacity() < VoxJSON::BUILDER_CAPACITY) builder_.reserve(VoxJSON::BUILDER_CAPACITY);
        return builder_;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string builder_;
};

// The writer's text. A small text is written straight into the string that is returned; a large
// one goes into pieces of at most PIECE_MAX characters, which the allocator serves from its
// ordinary heap and keeps for the next write, and is joined once at the end into a string of its
// exact length. One string grown by doubling would be copied at every step and, once past the
// allocator's threshold for mapping fresh memory, touch new pages at every write (a megabyte of
// text cost about a thousand page faults).
class TextOut {
public:
    static constexpr std::size_t PIECE_MAX = 64 * 1024;

    TextOut() {
        first_.resize(VoxJSON::BUILDER_CAPACITY);
        begin_ = at_ = first_.data();
        end_ = begin_ + first_.size();
    }
    // Room for `n` more characters at the cursor; written, they are kept by `advance_to`.
    char* room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) next_piece(n);
        return at_;
    }
    void advance_to(char* end) { at_ = end; }
    void put(std::string_view piece) {
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        at_ += piece.size();
    }
    void put(char c) {
        *room(1) = c;
        ++at_;
    }
    std::string take() && {
        const auto used = static_cast<std::size_t>(at_ - begin_);
        if (pieces_.empty()) {
            first_.resize(used);
            return std::move(first_);
        }
        pieces_.back().used = used;
        std::string text;
        text.reserve(first_used_ + done_ + used);
        text.append(first_.data(), first_used_);
        for (const Piece& piece : pieces_) text.append(piece.data.get(), piece.used);
        return text;
    }

private:
    struct Piece {
        std::unique_ptr<char[]> data;
        std::size_t used = 0;
    };

    void next_piece(std::size_t n) {
        const auto used = static_cast<std::size_t>(at_ - begin_);
        if (pieces_.empty()) {
            first_used_ = used;
        } else {
            pieces_.back().used = used;
            done_ += used;
        }
        const std::size_t size =
            std::max(n, std::min(2 * static_cast<std::size_t>(end_ - begin_), PIECE_MAX));
        pieces_.push_back({std::make_unique_for_overwrite<char[]>(size)});
        begin_ = at_ = pieces_.back().data.get();
        end_ = begin_ + size;
    }

    std::string first_;
    std::size_t first_used_ = 0;
    std::vector<Piece> pieces_;  // after the first; the last is the one being written
    std::size_t done_ = 0;       // characters in the pieces before the last
    char* begin_;
    char* at_;
    char* end_;
};

// Powers of ten that doubles hold exactly.
constexpr std::array<double, 23> POW10 = [] {
    std::array<double, 23> p{};
    double v = 1;
    for (double& x : p) x = v, v *= 10;
    return p;
}();

// DECADES[i] is the double nearest 10^(i-5).
constexpr std::array<double, 21> DECADES = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,  1e4, 1e5,
                                            1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The digits of a magnitude from 1e-4 up to 1e15 in fixed form when some decimal of at most 15
// significant digits reads back as it; false otherwise. Such a decimal is the only one of at most
// 15 digits that reads back as this double, so it is also the shortest text, the one the general
// search finds: its digits are the magnitude scaled to 15 digits and rounded, with the trailing
// zeros dropped.
bool short_fixed(char*& at, double magnitude) {
    // The decimal exponent: the binary one's estimate is low by at most one. Where a decade's
    // bound is no exact double a wrong exponent only sends the number the general way.
    int e = (std::ilogb(magnitude) * 1233) >> 12;
    if (magnitude >= DECADES[static_cast<std::size_t>(e + 6)]) ++e;
    const int fraction = 14 - e;  // digits after the point that 15 significant digits reach
    if (fraction < 1 || fraction >= static_cast<int>(POW10.size())) return false;
    const double scaled = std::nearbyint(magnitude * POW10[static_cast<std::size_t>(fraction)]);
    // Both are exact, so the quotient is the double that the decimal reads back as.
    if (!(scaled < 1e15) || scaled / POW10[static_cast<std::size_t>(fraction)] != magnitude) return false;
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(scaled));
    int count = static_cast<int>(written.ptr - digits);
    int kept = fraction;
    while (kept > 0 && digits[count - 1] == '0') --count, --kept;
    const int whole = count - kept;  // digits before the point
    if (whole > 0) {
        std::memcpy(at, digits, static_cast<std::size_t>(whole));
        at += whole;
    } else {
        *at++ = '0';
    }
    *at++ = '.';
    for (int z = whole; z < 0; ++z) *at++ = '0';
    const int from = std::max(whole, 0);
    std::memcpy(at, digits + from, static_cast<std::size_t>(count - from));
    at += count - from;
    return true;
}

// Shortest text that reads back as the same double, fixed-point for decimal exponents from -5
// (exclusive) up to 15 (exclusive) and scientific otherwise ("1E+15", "1E-05"), as the invariant
// culture's general form writes it. The shortest digits of a double at or above 1e-4 never read
// as less (they read back as that double), so the magnitude alone chooses the form.
void append_number(TextOut& out, double d) {
    constexpr std::size_t LONGEST = 32;  // "-1.2345678901234567E+308" and the like, with room
    char* at = out.room(LONGEST);
    // Whole numbers below 1e15 (ids, counts, times) are their digits; skip the general search.
    if (d > -1e15 && d < 1e15 && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
        out.advance_to(std::to_chars(at, at + LONGEST, static_cast<std::int64_t>(d)).ptr);
        return;
    }
    const double magnitude = std::fabs(d);
    if (magnitude >= 1e-4 && magnitude < 1e15) {
        char* start = at;
        if (d < 0) *at++ = '-';
        if (short_fixed(at, magnitude)) {
            out.advance_to(at);
            return;
        }
        at = start;
    }
    if (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e15)) {
        out.advance_to(std::to_chars(at, at + LONGEST, d, std::chars_format::fixed).ptr);
        return;
    }
    char* end = std::to_chars(at, at + LONGEST, d, std::chars_format::scientific).ptr;
    *std::find(at, end, 'e') = 'E';
    out.advance_to(end);
}

// The escape letter of each character the writer escapes; 0 for the rest.
constexpr std::array<char, 256> ESCAPES = [] {
    std::array<char, 256> t{};
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

char* put_escaped(char* at, char c) {
    const char letter = ESCAPES[static_cast<unsigned char>(c)];
    if (letter) {
        *at++ = '\\';
        *at++ = letter;
    } else {
        *at++ = c;
    }
    return at;
}

// Whether any of eight characters may need an escape: a quote, a backslash or a character below
// 14 (the five escaped control characters lie there; the others below 14 are written as they are
// by the character-by-character way that a flagged block takes).
bool may_need_escape(std::uint64_t block) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    const auto has_zero = [](std::uint64_t x) { return (x - ONES) & ~x & HIGHS; };
    return (((block - ONES * 14) & ~block & HIGHS) | has_zero(block ^ (ONES * '"')) |
            has_zero(block ^ (ONES * '\\'))) != 0;
}

void append_string(TextOut& out, const std::string& text) {
    // at most two characters each, and the quotes
    char* at = out.room(text.size() * 2 + 2);
    *at++ = '"';
    const char* from = text.data();
    const char* const end = from + text.size();
    for (; end - from >= 8; from += 8) {
        std::uint64_t block;
        std::memcpy(&block, from, sizeof block);
        if (may_need_escape(block)) {
            for (int k = 0; k < 8; ++k) at = put_escaped(at, from[k]);
        } else {
            std::memcpy(at, from, sizeof block);
            at += sizeof block;
        }
    }
    for (; from < end; ++from) at = put_escaped(at, *from);
    *at++ = '"';
    out.advance_to(at);
}

// `depth` counts the arrays and objects around the value, as the decoder does.
bool encode(TextOut& out, const Value& value, int depth) {
    if ((value.is_array() || value.is_object()) && depth >= MAX_DEPTH) return false;
    return std::visit(
        [&](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.put("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                out.put(v ? std::string_view("true") : std::string_view("false"));
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) return false;  // JSON has no text for these
                append_number(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                append_string(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out.put('[');
                bool first = true;
                for (const Value& element : v) {
                    if (!first) out.put(", ");
                    first = false;
                    if (!encode(out, element, depth + 1)) return false;
                }
                out.put(']');
            } else if constexpr (std::is_same_v<T, Object>) {
                out.put('{');
                bool first = true;
                for (auto it = v.begin(); it != v.end(); ++it) {
                    // the table's members lie scattered in memory: ask for the next one's while
                    // this one is written, as its address is already at hand
                    if (auto next = std::next(it); next != v.end()) __builtin_prefetch(&*next);
                    const auto& [key, element] = *it;
                    if (!first) out.put(", ");
                    first = false;
                    append_string(out, key);
                    out.put(':');
                    if (!encode(out, element, depth + 1)) return false;
                }
                out.put('}');
            } else {
                return false;  // Opaque: an object of the program has no JSON text
            }
            return true;
        },
        value.v);
}

}  // namespace

std::optional<VoxJSON::Value> VoxJSON::JsonDecode(std::string_view json) {
    bool success = false;
    return JsonDecode(json, success);
}

std::optional<VoxJSON::Value> VoxJSON::JsonDecode(std::string_view json, bool& success) {
    success = false;
    if (json.data() == nullptr) return std::nullopt;
    Decoder decoder(json);
    Value value;
    if (!decoder.value(value, 0)) return std::nullopt;
    success = true;
    return value;
}

std::optional<std::string> VoxJSON::JsonEncode(const Value& value) {
    TextOut out;
    if (!encode(out, value, 0)) return std::nullopt;
    return std::move(out).take();
}
