/*
 * Translates the device enums to their text names and, for languages and platforms, back again.
 * Those two use one table each for both directions, searched by the shared templates name_of() and
 * value_of(), so a name that is written can also be read back. Reachability and orientation are
 * only turned into text, so a switch is enough for them. The returned views point at string
 * literals and stay valid for the whole run.
 */
#include "platform/device/device_types.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// The size is written out by hand and must grow with each new row. Too many rows don't compile,
// but a size larger than the rows compiles and leaves an entry with the first enumerator and an
// empty name.
constexpr std::array<std::pair<Language, std::string_view>, 44> language_names{{
    {Language::afrikaans, "Afrikaans"},
    {Language::arabic, "Arabic"},
    {Language::basque, "Basque"},
    {Language::belarusian, "Belarusian"},
    {Language::bulgarian, "Bulgarian"},
    {Language::catalan, "Catalan"},
    {Language::chinese, "Chinese"},
    {Language::czech, "Czech"},
    {Language::danish, "Danish"},
    {Language::dutch, "Dutch"},
    {Language::english, "English"},
    {Language::estonian, "Estonian"},
    {Language::faroese, "Faroese"},
    {Language::finnish, "Finnish"},
    {Language::french, "French"},
    {Language::german, "German"},
    {Language::greek, "Greek"},
    {Language::hebrew, "Hebrew"},
    {Language::hungarian, "Hungarian"},
    {Language::icelandic, "Icelandic"},
    {Language::indonesian, "Indonesian"},
    {Language::italian, "Italian"},
    {Language::japanese, "Japanese"},
    {Language::korean, "Korean"},
    {Language::latvian, "Latvian"},
    {Language::lithuanian, "Lithuanian"},
    {Language::norwegian, "Norwegian"},
    {Language::polish, "Polish"},
    {Language::portuguese, "Portuguese"},
    {Language::romanian, "Romanian"},
    {Language::russian, "Russian"},
    {Language::serbo_croatian, "SerboCroatian"},
    {Language::slovak, "Slovak"},
    {Language::slovenian, "Slovenian"},
    {Language::spanish, "Spanish"},
    {Language::swedish, "Swedish"},
    {Language::thai, "Thai"},
    {Language::turkish, "Turkish"},
    {Language::ukrainian, "Ukrainian"},
    {Language::vietnamese, "Vietnamese"},
    {Language::chinese_simplified, "ChineseSimplified"},
    {Language::chinese_traditional, "ChineseTraditional"},
    {Language::hindi, "Hindi"},
    {Language::unknown, "Unknown"},
}};

// Has no "Unknown" row, unlike the languages. So platform_from_name("Unknown") gives nullopt,
// while language_from_name("Unknown") gives Language::unknown.
constexpr std::array<std::pair<Platform, std::string_view>, 7> platform_names{{
    {Platform::linux_player, "LinuxPlayer"},
    {Platform::android, "Android"},
    {Platform::iphone_player, "IPhonePlayer"},
    {Platform::osx_player, "OSXPlayer"},
    {Platform::windows_player, "WindowsPlayer"},
    {Platform::wsa_player, "WSAPlayer"},
    {Platform::tvos, "tvOS"},
}};

// Scans from the top and returns the first match. A value without a row gives "Unknown", so a
// caller can print the result without a check.
template <class E, std::size_t N>
std::string_view name_of(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [v, name] : table)
        if (v == value) return name;
    return "Unknown";
}

// The reverse search compares whole names exactly: "Russian" is found, "russian" is not. No match
// gives nullopt, leaving the choice of a default to the caller.
template <class E, std::size_t N>
std::optional<E> value_of(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view name) {
    for (const auto& [v, n] : table)
        if (n == name) return v;
    return std::nullopt;
}

}  // namespace

std::string_view language_name(Language language) { return name_of(language_names, language); }
std::optional<Language> language_from_name(std::string_view name) { return value_of(language_names, name); }
std::string_view platform_name(Platform platform) { return name_of(platform_names, platform); }
std::optional<Platform> platform_from_name(std::string_view name) { return value_of(platform_names, name); }

std::string_view reachability_name(NetworkReachability reachability) {
    // There is no default case, so compilers that check switches over enums can point out an
    // enumerator added later. The return after the switch covers a number cast to the enum that
    // matches no case.
    switch (reachability) {
        case NetworkReachability::not_reachable:
            return "NotReachable";
        case NetworkReachability::reachable_via_carrier_data_network:
            return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::reachable_via_local_area_network:
            return "ReachableViaLocalAreaNetwork";
    }
    return "NotReachable";
}

std::string_view orientation_name(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::unknown:
            return "Unknown";
        case ScreenOrientation::portrait:
            return "Portrait";
        case ScreenOrientation::portrait_upside_down:
            return "PortraitUpsideDown";
        case ScreenOrientation::landscape_left:
            return "LandscapeLeft";
        case ScreenOrientation::landscape_right:
            return "LandscapeRight";
        case ScreenOrientation::auto_rotation:
            return "AutoRotation";
    }
    return "Unknown";
}

}  // namespace platform
