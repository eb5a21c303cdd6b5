/*
 * Converts UTF-8 to ICU's UTF-16 strings, maps the case there and converts back. The root locale
 * keeps language-specific rules out, such as the Turkish dotted and dotless i.
 */
#include "frontend/text_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace frontend {
namespace {

icu::UnicodeString from_utf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string to_upper(std::string_view text) {
    return to_utf8(from_utf8(text).toUpper(icu::Locale::getRoot()));
}

std::string to_lower(std::string_view text) {
    return to_utf8(from_utf8(text).toLower(icu::Locale::getRoot()));
}

std::string first_to_upper(std::string_view text) {
    icu::UnicodeString s = from_utf8(text);
    s.toLower(icu::Locale::getRoot());
    if (s.isEmpty()) return {};
    // A character outside the basic plane takes two UTF-16 units; cutting between them would break
    // it.
    const int32_t first = U16_IS_LEAD(s.charAt(0)) && s.length() > 1 ? 2 : 1;  // one code point
    icu::UnicodeString head(s, 0, first);
    // The head may grow, as "ß" becomes "SS", so it is joined to the tail and not written over it.
    head.toUpper(icu::Locale::getRoot());
    return to_utf8(head + icu::UnicodeString(s, first));
}

}  // namespace frontend
