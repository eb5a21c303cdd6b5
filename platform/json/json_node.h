#pragma once
// A JSON node reader and writer on nlohmann::ordered_json: members keep the order of the text,
// since callers pair members by position.
//
// A JsonNode is a value. Parsing gives a node that owns its document; indexing gives nodes that
// share that document without copying it, and a node is copied only when it is changed while
// shared (so changing a child never changes its parent: build children first, then set them).
// Reading never throws: a missing key, an out-of-range position or indexing into a non-container
// gives a missing node, which reads as null, counts 0, has the empty text and renders as "null";
// indexing it further gives missing nodes again. Distinct nodes may be used from different threads.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class JsonNode {
public:
    using Document = nlohmann::ordered_json;

    // Documents nested deeper than this (arrays and objects) do not parse: rendering and copying
    // walk the tree recursively.
    static constexpr int max_depth = 512;

    // A missing node (see above).
    JsonNode() = default;
    JsonNode(std::nullptr_t);  // a JSON null
    JsonNode(bool value);
    JsonNode(double value);
    // Any integer type but bool (its own kind) and char (not a number).
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) JsonNode(T value)
        : JsonNode(Document(value)) {}
    JsonNode(std::string_view text);
    JsonNode(const char* text) : JsonNode(std::string_view(text)) {}
    JsonNode(const std::string& text) : JsonNode(std::string_view(text)) {}
    explicit JsonNode(Document document);

    static JsonNode object();  // {}
    static JsonNode array();   // []

    // The document of the text, or a missing node when the text is not one JSON value (then
    // `error` gets the reason, for the log). Never throws.
    static JsonNode parse(std::string_view text);
    static JsonNode parse(std::string_view text, std::string& error);

    // Reading.
    JsonNode operator[](std::string_view key) const;  // a member of an object
    JsonNode operator[](std::size_t index) const;  // an element of an array, or an object's index-th member
    std::string key_at(std::size_t index) const;   // an object's index-th member key; empty otherwise
    bool has(std::string_view key) const;          // an object with that member (even a null one)
    std::size_t count() const;                     // members or elements; 0 for anything else

    bool exists() const { return at_ != nullptr; }  // false for a missing node; true for a JSON null
    bool is_null() const { return !at_ || at_->is_null(); }
    bool is_object() const { return at_ && at_->is_object(); }
    bool is_array() const { return at_ && at_->is_array(); }
    bool is_string() const { return at_ && at_->is_string(); }
    bool is_number() const { return at_ && at_->is_number(); }
    bool is_integer() const { return at_ && at_->is_number_integer(); }
    bool is_bool() const { return at_ && at_->is_boolean(); }

    // Lenient reads:
    // - as_text: a string's text; a number's decimal form (5, -3, 2.5, 1e+20: the shortest that
    //   reads back the same); "true"/"false"; empty for null, missing, objects and arrays.
    // - as_int / as_int64 / as_double / as_float: a number (a fraction is cut toward zero for the
    //   integers, which saturate at their range); a boolean as 1 or 0; a string that holds a number
    //   after trimming blanks ("42", " 2.5", "1e3"); else the fallback.
    // - as_bool: a boolean; a number that is not 0; a string "true"/"false" in any case, or one that
    //   holds a number (not 0 is true); else the fallback.
    std::string as_text() const;
    int as_int(int fallback = 0) const;
    std::int64_t as_int64(std::int64_t fallback = 0) const;
    double as_double(double fallback = 0) const;
    float as_float(float fallback = 0) const;
    bool as_bool(bool fallback = false) const;

    // Compact JSON: no blanks, non-ASCII text as UTF-8, invalid UTF-8 replaced by U+FFFD; "null"
    // for a missing node.
    std::string to_json() const;

    // Writing. A node that is not an object (or array) becomes an empty one first. set() replaces
    // an existing member in place and appends a new one at the end.
    JsonNode& set(std::string_view key, const JsonNode& value);
    JsonNode& push(const JsonNode& value);

    // The node's JSON value (null for a missing node).
    const Document& document() const;

private:
    JsonNode(std::shared_ptr<Document> root, const Document* at) : root_(std::move(root)), at_(at) {}
    Document& writable();

    std::shared_ptr<Document> root_;  // the document this node belongs to, shared with its copies
    const Document* at_ = nullptr;    // this node within root_; null: missing
};

}  // namespace platform
