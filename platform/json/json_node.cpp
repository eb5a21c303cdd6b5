/*
 * Reads and builds JSON through nodes, each a shared document plus a pointer to one value inside
 * it. Parsing makes a root node; indexing returns nodes that share the root and point deeper, so a
 * child keeps the whole document alive. Reads start from that pointer, which is null for a missing
 * node, and number reads of strings share one converter. Writes first go through writable(), which
 * copies unless the node is the sole owner and sits at the root. That rule keeps the pointers held
 * by other nodes valid.
 */
#include "platform/json/json_node.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {

namespace {

// Lives until the program ends, so document() can return a reference even for a node that has no
// document.
const JsonNode::Document& null_document() {
    static const JsonNode::Document null_value;
    return null_value;
}

// An object's index-th member: the members sit in a vector, in text order.
const JsonNode::Document::object_t::value_type& member(const JsonNode::Document& object, std::size_t index) {
    // The index is not checked here: both callers compare it with count() first.
    const auto& members = object.get_ref<const JsonNode::Document::object_t&>();
    return *(members.begin() + static_cast<std::ptrdiff_t>(index));
}

// True when arrays and objects nest deeper than `limit` (strings are skipped). Malformed text is
// left to the parser to report.
bool nests_deeper_than(std::string_view text, int limit) {
    // With a limit of 2, "[[[" returns true at the third bracket, while "[[]]" passes. Kinds of
    // bracket are not matched up, since the parser rejects a mismatch anyway.
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Steps over the escaped character, so an escaped quote does not end the string. A
                // backslash at the very end of the text just ends the loop.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Shortest text that reads back as the same double; fixed for decimal exponents -4 to 14, so
// whole numbers such as 1700000000 keep their digits.
std::string number_text(double d) {
    char buf[64];
    // The scientific form comes first because its exponent picks the format: 2.5 gives 2.5e+00,
    // exponent 0, so the result is 2.5, while 1e15 has exponent 15 and stays 1e+15.
    auto sci = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const char* e = std::find(buf, sci.ptr, 'e');
    int exponent = 0;
    // from_chars rejects a leading plus, so it is stepped over; a minus is left in place to be
    // read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), sci.ptr, exponent);
    if (exponent > -5 && exponent < 15) {
        auto fixed = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        return std::string(buf, fixed.ptr);
    }
    return std::string(buf, sci.ptr);
}

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A number written in a text: an integer when it is one and fits, else a double.
struct TextNumber {
    bool ok = false;
    bool integer = false;
    std::int64_t i = 0;
    double d = 0;
};

TextNumber number_in_text(std::string_view s) {
    s = trim(s);
    // from_chars takes no plus sign, so one is dropped. "+-5" keeps its plus and therefore fails
    // instead of reading as -5.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    TextNumber n;
    if (s.empty()) return n;
    const char* end = s.data() + s.size();
    auto ir = std::from_chars(s.data(), end, n.i);
    // The whole text must be used up: "1e3" stops at the e and goes on to the double below, as
    // does an integer too big for 64 bits.
    if (ir.ec == std::errc() && ir.ptr == end) {
        n.ok = n.integer = true;
        n.d = static_cast<double>(n.i);
        return n;
    }
    auto dr = std::from_chars(s.data(), end, n.d, std::chars_format::general);
    // from_chars also accepts words such as "inf" and "nan"; the finite test turns them away.
    n.ok = dr.ec == std::errc() && dr.ptr == end && std::isfinite(n.d);
    return n;
}

template <class Int>
Int saturate(double d) {
    // Cut toward zero, then clamp: casting an out-of-range double is undefined.
    d = std::trunc(d);
    if (d <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    // The 64-bit maximum rounds up to 2^63 as a double, so >= is needed: with > a value of exactly
    // 2^63 would reach the cast.
    if (d >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(d);
}

template <class Int>
Int to_int(const JsonNode::Document* j, Int fallback) {
    if (!j) return fallback;
    // Tested before is_number_integer(), which is true for unsigned numbers too: read as signed, a
    // value above the signed 64-bit maximum would turn negative.
    if (j->is_number_unsigned()) {
        auto u = j->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())
                   ? std::numeric_limits<Int>::max()
                   : static_cast<Int>(u);
    }
    if (j->is_number_integer()) {
        auto i = j->get<std::int64_t>();
        return static_cast<Int>(
            std::clamp<std::int64_t>(i, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
    }
    if (j->is_number_float()) return saturate<Int>(j->get<double>());
    if (j->is_boolean()) return j->get<bool>() ? 1 : 0;
    if (j->is_string()) {
        TextNumber n = number_in_text(j->get_ref<const std::string&>());
        if (!n.ok) return fallback;
        if (n.integer) {
            return static_cast<Int>(std::clamp<std::int64_t>(n.i, std::numeric_limits<Int>::min(),
                                                             std::numeric_limits<Int>::max()));
        }
        return saturate<Int>(n.d);
    }
    return fallback;
}

}  // namespace

// root_ is declared before at_ and so is set first, which at_ relies on.
JsonNode::JsonNode(Document document)
    : root_(std::make_shared<Document>(std::move(document))), at_(root_.get()) {}
// Makes a JSON null that exists, unlike the missing node of the default constructor.
JsonNode::JsonNode(std::nullptr_t) : JsonNode(Document(nullptr)) {}
JsonNode::JsonNode(bool value) : JsonNode(Document(value)) {}
JsonNode::JsonNode(double value) : JsonNode(Document(value)) {}
JsonNode::JsonNode(std::string_view text) : JsonNode(Document(std::string(text))) {}

JsonNode JsonNode::object() { return JsonNode(Document::object()); }
JsonNode JsonNode::array() { return JsonNode(Document::array()); }

JsonNode JsonNode::parse(std::string_view text) {
    std::string error;
    return parse(text, error);
}

JsonNode JsonNode::parse(std::string_view text, std::string& error) {
    error.clear();
    if (nests_deeper_than(text, max_depth)) {
        error = "JSON nested deeper than " + std::to_string(max_depth) + " levels";
        return {};
    }
    try {
        return JsonNode(Document::parse(text));
    } catch (const Document::exception& e) {
        error = e.what();
        // The text "null" gives a node that exists, so exists() tells it from a failed parse.
        return {};
    }
}

JsonNode JsonNode::operator[](std::string_view key) const {
    if (!is_object()) return {};
    auto it = at_->find(key);
    if (it == at_->end()) return {};
    return JsonNode(root_, &*it);
}

JsonNode JsonNode::operator[](std::size_t index) const {
    // count() is 0 for anything but a container, so past this line the node is an array or an
    // object.
    if (!at_ || index >= count()) return {};
    if (at_->is_array()) return JsonNode(root_, &(*at_)[index]);
    return JsonNode(root_, &member(*at_, index).second);
}

std::string JsonNode::key_at(std::size_t index) const {
    if (!is_object() || index >= count()) return {};
    return member(*at_, index).first;
}

bool JsonNode::has(std::string_view key) const { return is_object() && at_->contains(key); }

// nlohmann gives a scalar the size 1, so the kind is checked first.
std::size_t JsonNode::count() const { return is_object() || is_array() ? at_->size() : 0; }

std::string JsonNode::as_text() const {
    if (!at_) return {};
    switch (at_->type()) {
        case Document::value_t::string:
            return at_->get<std::string>();
        case Document::value_t::boolean:
            return at_->get<bool>() ? "true" : "false";
        case Document::value_t::number_integer:
            return std::to_string(at_->get<std::int64_t>());
        case Document::value_t::number_unsigned:
            return std::to_string(at_->get<std::uint64_t>());
        case Document::value_t::number_float:
            return number_text(at_->get<double>());
        default:
            return {};
    }
}

// 3000000000 reads as 2147483647 here, but in full through as_int64().
int JsonNode::as_int(int fallback) const { return to_int<int>(at_, fallback); }

std::int64_t JsonNode::as_int64(std::int64_t fallback) const { return to_int<std::int64_t>(at_, fallback); }

double JsonNode::as_double(double fallback) const {
    if (!at_) return fallback;
    if (at_->is_number()) return at_->get<double>();
    if (at_->is_boolean()) return at_->get<bool>() ? 1 : 0;
    if (at_->is_string()) {
        TextNumber n = number_in_text(at_->get_ref<const std::string&>());
        return n.ok ? n.d : fallback;
    }
    return fallback;
}

float JsonNode::as_float(float fallback) const {
    return static_cast<float>(as_double(static_cast<double>(fallback)));
}

bool JsonNode::as_bool(bool fallback) const {
    if (!at_) return fallback;
    if (at_->is_boolean()) return at_->get<bool>();
    if (at_->is_number()) return at_->get<double>() != 0;
    if (at_->is_string()) {
        std::string_view s = trim(at_->get_ref<const std::string&>());
        // Only the text's letters are lowered, so the word must be given in lower case. Lengths
        // are compared too, so "trueish" does not match.
        auto equals_ignoring_case = [&](std::string_view word) {
            return std::equal(s.begin(), s.end(), word.begin(), word.end(),
                              [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
        };
        if (equals_ignoring_case("true")) return true;
        if (equals_ignoring_case("false")) return false;
        TextNumber n = number_in_text(s);
        return n.ok ? n.d != 0 : fallback;
    }
    return fallback;
}

std::string JsonNode::to_json() const {
    if (!at_) return "null";
    // The -1 leaves out indentation and line breaks. The default error handler would throw on
    // invalid UTF-8, which a string set from code may hold.
    return at_->dump(-1, ' ', false, Document::error_handler_t::replace);
}

JsonNode& JsonNode::set(std::string_view key, const JsonNode& value) {
    // A value that is a child of this node holds a share of the root, so writable() moves this
    // node to a copy and leaves the value's document as it was.
    Document& self = writable();
    if (!self.is_object()) self = Document::object();
    // Copy first: the value may be this very node's document.
    Document copy = value.document();
    self[std::string(key)] = std::move(copy);
    return *this;
}

JsonNode& JsonNode::push(const JsonNode& value) {
    Document& self = writable();
    if (!self.is_array()) self = Document::array();
    Document copy = value.document();
    self.push_back(std::move(copy));
    return *this;
}

const JsonNode::Document& JsonNode::document() const { return at_ ? *at_ : null_document(); }

JsonNode::Document& JsonNode::writable() {
    // Copy on write: detach from a shared document, and a child from its parent's.
    if (!root_ || root_.use_count() > 1 || at_ != root_.get()) {
        // document() refers into the old document, which root_ releases only once the copy is
        // complete. For a child just its own subtree is copied: after x = n["a"], a set() on x
        // gives x its own root and leaves n alone. A missing node starts as a JSON null.
        root_ = std::make_shared<Document>(document());
        at_ = root_.get();
    }
    return *root_;
}

}  // namespace platform
