// Texts across the bridge: our UTF-8 against Java's UTF-16. JNI's own "UTF" functions speak
// modified UTF-8 (no 4-byte forms, no raw NUL), so texts go through NewString/GetStringRegion.
#include <algorithm>

#include "platform/java/java_bridge.h"
#include "platform/java/java_env.h"

namespace platform::java_detail {
namespace {
constexpr char16_t replacement = 0xFFFD;
}

// The lead byte gives the sequence length and the range allowed for the second byte; each later
// byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then 0x20AC. The result never has more
// units than the input has bytes, so one reserve is enough.
std::u16string utf16_from_utf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t len;
        char32_t cp;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the next byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence; each gives
            // its own replacement.
            out.push_back(replacement);
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j < len && i + j < n; ++j) {
            const auto d = static_cast<unsigned char>(s[i + j]);
            if (d < lo || d > hi) break;
            // The narrowed range holds for the second byte only.
            lo = 0x80, hi = 0xBF;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Skips the lead and the accepted bytes, but not the one that broke the sequence, which is
        // decoded afresh: E2 82 41 gives U+FFFD and then "A".
        i += j;
        if (j < len) {
            out.push_back(replacement);  // one for the whole broken sequence
        } else if (cp >= 0x10000) {
            // Splits the 20 bits left into a surrogate pair: U+1F600 leaves 0xF600, giving D83D
            // and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8_from_utf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    auto put = [&out](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        // A high surrogate counts only with a low one right behind it; as the last unit it falls
        // through to the replacement. D83D DE00 joins to U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            put(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(replacement);  // a lone surrogate
        } else {
            // A zero unit becomes a single zero byte, so the result may hold NULs inside.
            put(u);
        }
    }
    return out;
}

std::string to_utf8(JNIEnv& env, jstring text) {
    if (!text) return {};
    // Counts UTF-16 units, not characters, which is the size the buffer needs.
    const jsize length = env.GetStringLength(text);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    env.GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    throw_if_exception(env, "reading a Java text");
    return utf8_from_utf16(units);
}

// Returns a local reference, which the caller or its LocalFrame has to release. On null, a pending
// Java exception is reported first; the second throw covers a null without one, so the result is
// never null.
jstring new_string(JNIEnv& env, std::string_view utf8, const std::string& context) {
    const std::u16string units = utf16_from_utf8(utf8);
    jstring s = env.NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!s) {
        throw_if_exception(env, context);
        throw JavaError(context + ": cannot make a Java text");
    }
    return s;
}

// JNI looks classes up by the slashed form; other characters, such as the "$" of a nested class,
// pass unchanged.
std::string slashed(std::string_view dotted) {
    std::string out(dotted);
    std::replace(out.begin(), out.end(), '.', '/');
    return out;
}

}  // namespace platform::java_detail
