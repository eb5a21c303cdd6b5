#pragma once
// Value types of the device services, with the names the program writes in logs and reads from
// configuration ("Russian", "LandscapeLeft", "NotReachable", "Android").
#include <optional>
#include <string_view>

namespace platform {

// Device languages. Their names are also the element names of localization tables.
enum class Language {
    afrikaans,
    arabic,
    basque,
    belarusian,
    bulgarian,
    catalan,
    chinese,
    czech,
    danish,
    dutch,
    english,
    estonian,
    faroese,
    finnish,
    french,
    german,
    greek,
    hebrew,
    hungarian,
    icelandic,
    indonesian,
    italian,
    japanese,
    korean,
    latvian,
    lithuanian,
    norwegian,
    polish,
    portuguese,
    romanian,
    russian,
    serbo_croatian,
    slovak,
    slovenian,
    spanish,
    swedish,
    thai,
    turkish,
    ukrainian,
    vietnamese,
    chinese_simplified,
    chinese_traditional,
    hindi,
    unknown,  // unknown also stands for "no language"
};

std::string_view language_name(Language language);  // "English", "ChineseSimplified", "Unknown"
std::optional<Language> language_from_name(std::string_view name);  // exact, case-sensitive

enum class Platform { linux_player, android, iphone_player, osx_player, windows_player, wsa_player, tvos };

std::string_view platform_name(Platform platform);  // "LinuxPlayer", "Android", "IPhonePlayer", ...
std::optional<Platform> platform_from_name(std::string_view name);

enum class NetworkReachability {
    not_reachable,
    reachable_via_carrier_data_network,
    reachable_via_local_area_network
};

std::string_view reachability_name(NetworkReachability reachability);  // "NotReachable", ...

// unknown is the value before any screen exists; auto_rotation is only ever set, not derived.
enum class ScreenOrientation {
    unknown,
    portrait,
    portrait_upside_down,
    landscape_left,
    landscape_right,
    auto_rotation
};

std::string_view orientation_name(ScreenOrientation orientation);  // "Portrait", "LandscapeLeft", ...

// How long the screen stays on without input.
enum class SleepTimeout { system_setting, never_sleep };

}  // namespace platform
