#pragma once
// Upper- and lower-casing of UTF-8 text for the interface: every script with case (Latin with its
// accents, Cyrillic, Greek, full-width Latin, ...), the full mappings included ("ß" upper-cases to
// "SS"), the same on every device whatever its locale. On ICU's root locale. Bytes that are not
// UTF-8 come out as U+FFFD.
#include <string>
#include <string_view>

namespace frontend {

std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
// The whole text lower-cased, then its first character upper-cased ("ПОБЕДА" -> "Победа").
std::string first_to_upper(std::string_view text);

}  // namespace frontend
