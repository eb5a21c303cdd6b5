#pragma once
// The SDK's own JSON value reader and writer. A decoded tree holds plain values: an object is a
// hash table of text keys (a later duplicate key replaces an earlier one), an array a list, a
// number a 64-bit double, true/false a boolean, null the absent value, a string a text.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace VoxJSONValue {
struct Value;
using Object = std::unordered_map<std::string, Value>;
using Array = std::vector<Value>;
// A value that the writer cannot write (an arbitrary object of the program).
struct Opaque {
    std::shared_ptr<const void> object;
};
struct Value {
    std::variant<std::monostate, bool, double, std::string, Array, Object, Opaque> v;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v(b) {}
    Value(double d) : v(d) {}
    Value(int i) : v(static_cast<double>(i)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(Array a) : v(std::move(a)) {}
    Value(Object o) : v(std::move(o)) {}
    Value(Opaque o) : v(std::move(o)) {}

    bool is_null() const { return std::holds_alternative<std::monostate>(v); }
    bool is_bool() const { return std::holds_alternative<bool>(v); }
    bool is_number() const { return std::holds_alternative<double>(v); }
    bool is_string() const { return std::holds_alternative<std::string>(v); }
    bool is_array() const { return std::holds_alternative<Array>(v); }
    bool is_object() const { return std::holds_alternative<Object>(v); }
    const bool* as_bool() const { return std::get_if<bool>(&v); }
    const double* as_number() const { return std::get_if<double>(&v); }
    const std::string* as_string() const { return std::get_if<std::string>(&v); }
    const Array* as_array() const { return std::get_if<Array>(&v); }
    const Object* as_object() const { return std::get_if<Object>(&v); }
    Array* as_array() { return std::get_if<Array>(&v); }
    Object* as_object() { return std::get_if<Object>(&v); }
    // The member of an object, or null when this is no object or has no such key.
    const Value* find(const std::string& key) const;
};
}  // namespace VoxJSONValue

class VoxJSON {
public:
    using Value = VoxJSONValue::Value;
    using Object = VoxJSONValue::Object;
    using Array = VoxJSONValue::Array;

    static constexpr int TOKEN_NONE = 0;
    static constexpr int TOKEN_CURLY_OPEN = 1;
    static constexpr int TOKEN_CURLY_CLOSE = 2;
    static constexpr int TOKEN_SQUARED_OPEN = 3;
    static constexpr int TOKEN_SQUARED_CLOSE = 4;
    static constexpr int TOKEN_COLON = 5;
    static constexpr int TOKEN_COMMA = 6;
    static constexpr int TOKEN_STRING = 7;
    static constexpr int TOKEN_NUMBER = 8;
    static constexpr int TOKEN_TRUE = 9;
    static constexpr int TOKEN_FALSE = 10;
    static constexpr int TOKEN_NULL = 11;
    static constexpr int BUILDER_CAPACITY = 2000;  // characters a text builder starts with room for
    static constexpr int MAX_DEPTH = 512;  // arrays and objects nested deeper answer nothing (both ways)

    // The tree, or nothing when the text is missing (a null view) or malformed. Never throws.
    // Lenient as the SDK always was: only the first value is read and the rest ignored; commas
    // are optional and may repeat; a key's first character is taken as its opening quote whatever
    // it is; true/false/null may run into other letters ("truex" is true). Strings take the
    // escapes \" \\ \/ \b \f \n \r \t and \uXXXX (four hex digits, written out as UTF-8; a
    // surrogate pair gives its one character, a lone surrogate half fails); a backslash before any
    // other character drops both. A number is the longest run of "0123456789+-.eE", read with one
    // optional sign in front or behind ("5-" is -5), an optional decimal point and an optional
    // exponent; anything left over fails, too large a magnitude fails, too small a one gives 0.
    // The text "null" decodes to the null value (success), not to nothing.
    static std::optional<Value> JsonDecode(std::string_view json);
    static std::optional<Value> JsonDecode(std::string_view json, bool& success);
    // The text, or nothing when the tree holds a value that cannot be written (an Opaque value, a
    // number that is infinite or not a number). Separators are ", " and ":"; strings escape
    // \b \t \n \f \r \" \\ only and keep every other character as it is; numbers are the shortest
    // text that reads back the same, fixed for decimal exponents -4 to 14 ("5", "0.5", "0.0001")
    // and scientific beyond ("1E+15", "1E-05"); objects list members in the table's own order.
    static std::optional<std::string> JsonEncode(const Value& value);
};
