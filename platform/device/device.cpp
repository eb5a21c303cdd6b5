/*
 * Works out what device the program should claim to run on. DeviceProbe::from_system() gathers raw
 * text and numbers from Linux, and separate parsing functions turn them into a model, a memory
 * size and a language, which the Device constructor stores. The parsers take their input as
 * arguments, so they can be run on made-up data. Reachability takes another path: each call looks
 * at the set value, then the setting, then the live network interfaces. Input that can't be read
 * or parsed leads to a fallback value, not an error.
 */
#include "platform/device/device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/base/log.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

// Reads to the end of the stream rather than asking for the size first, since files under /proc
// report a size of 0. A file that won't open gives nullopt, which stays distinct from an empty
// file.
std::optional<std::string> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The result points into the caller's text, so that text must outlive it. The cast to unsigned
// char is needed because isspace() is undefined for negative char values, which bytes above 127
// can be.
std::string_view trim(std::string_view s) {
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

DeviceProbe DeviceProbe::from_system() {
    DeviceProbe probe;
    probe.product_name = read_file("/sys/devices/virtual/dmi/id/product_name");
    probe.meminfo = read_file("/proc/meminfo");
    struct sysinfo info {};
    // totalram counts blocks of mem_unit bytes. It is widened before the multiplication so the
    // product doesn't overflow a 32-bit long, and the shift by 20 turns bytes into megabytes:
    // 2097152 blocks of 4096 bytes give 8192. When the call fails the field stays empty.
    if (::sysinfo(&info) == 0)
        probe.sysinfo_memory_mb = static_cast<int>(std::min<unsigned long long>(
            static_cast<unsigned long long>(info.totalram) * info.mem_unit >> 20, INT32_MAX));
    probe.memory_setting = settings::get("device_memory_mb");
    probe.getenv = [](const char* name) -> const char* { return std::getenv(name); };
    return probe;
}

std::string model_from_product_name(const std::optional<std::string>& product_name) {
    std::string_view name = product_name ? trim(*product_name) : std::string_view();
    return name.empty() ? "Desktop" : std::string(name);
}

// Scans line by line and lets the first "MemTotal:" line decide: if its number or unit is bad the
// answer is nullopt, with no search further down. "MemTotal: 16384000 kB" gives 16384000 / 1024 =
// 16000.
std::optional<int> memory_mb_from_meminfo(std::string_view meminfo) {
    constexpr std::string_view key = "MemTotal:";
    std::size_t at = 0;
    while (at < meminfo.size()) {
        // The last line may lack a newline; find() then returns npos and min() cuts it back to the
        // end of the text.
        std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(key)) continue;
        std::string_view rest = trim(line.substr(key.size()));
        long long kb = 0;
        auto [next, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
        if (ec != std::errc() || kb < 0) return std::nullopt;
        std::string_view unit =
            trim(std::string_view(next, static_cast<std::size_t>(rest.data() + rest.size() - next)));
        // A number without a unit is taken as kB; another unit is refused rather than converted.
        if (unit != "kB" && !unit.empty()) return std::nullopt;
        return static_cast<int>(std::min<long long>(kb / 1024, INT32_MAX));
    }
    return std::nullopt;
}

// Tries the sources in order of priority and stops at the first usable one. A bad setting is
// logged and then passed over, so a typing mistake doesn't leave the memory size at 0.
int memory_mb_from_probe(const DeviceProbe& probe) {
    if (probe.memory_setting) {
        const std::string_view text = trim(*probe.memory_setting);
        int mb = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mb);
        // The number must fill the whole trimmed text: "4096" is accepted, while "4096MB", "0",
        // "-1" and a value too large for int are refused.
        if (ec == std::errc() && end == text.data() + text.size() && mb > 0) return mb;
        Log::instance().warning("device_memory_mb: \"" + *probe.memory_setting +
                                "\" is not a positive number of megabytes; the system's memory counts");
    }
    if (probe.meminfo)
        if (auto mb = memory_mb_from_meminfo(*probe.meminfo)) return *mb;
    return probe.sysinfo_memory_mb.value_or(0);
}

// Splits the locale into a language code and a region, and only Chinese looks at the region.
// "zh_TW.UTF-8" loses ".UTF-8", splits into "zh" and "tw" and gives chinese_traditional; a plain
// "zh" gives the general chinese. The encoding goes first so that "C.UTF-8" also matches "C".
Language language_from_locale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));             // drop the encoding and modifier
    if (locale == "C" || locale == "POSIX") return Language::english;  // untranslated messages
    std::size_t split = locale.find_first_of("_-");
    const std::string code = lower(locale.substr(0, split));
    const std::string region = split == std::string_view::npos ? "" : lower(locale.substr(split + 1));

    if (code == "zh") {
        if (region == "tw" || region == "hk" || region == "mo" || region == "hant")
            return Language::chinese_traditional;
        if (region == "cn" || region == "sg" || region == "hans") return Language::chinese_simplified;
        return Language::chinese;
    }
    struct Code {
        std::string_view code;
        Language language;
    };
    // Several codes may share one language: "iw" and "in" are the older codes for Hebrew and
    // Indonesian, and "sr", "hr", "bs" and "sh" all map to serbo_croatian. Codes must be lowercase
    // here, as the search text has been lowered.
    static constexpr Code codes[] = {
        {"af", Language::afrikaans},      {"ar", Language::arabic},         {"eu", Language::basque},
        {"be", Language::belarusian},     {"bg", Language::bulgarian},      {"ca", Language::catalan},
        {"cs", Language::czech},          {"da", Language::danish},         {"nl", Language::dutch},
        {"en", Language::english},        {"et", Language::estonian},       {"fo", Language::faroese},
        {"fi", Language::finnish},        {"fr", Language::french},         {"de", Language::german},
        {"el", Language::greek},          {"he", Language::hebrew},         {"iw", Language::hebrew},
        {"hu", Language::hungarian},      {"is", Language::icelandic},      {"id", Language::indonesian},
        {"in", Language::indonesian},     {"it", Language::italian},        {"ja", Language::japanese},
        {"ko", Language::korean},         {"lv", Language::latvian},        {"lt", Language::lithuanian},
        {"nb", Language::norwegian},      {"nn", Language::norwegian},      {"no", Language::norwegian},
        {"pl", Language::polish},         {"pt", Language::portuguese},     {"ro", Language::romanian},
        {"ru", Language::russian},        {"sr", Language::serbo_croatian}, {"hr", Language::serbo_croatian},
        {"bs", Language::serbo_croatian}, {"sh", Language::serbo_croatian}, {"sk", Language::slovak},
        {"sl", Language::slovenian},      {"es", Language::spanish},        {"sv", Language::swedish},
        {"th", Language::thai},           {"tr", Language::turkish},        {"uk", Language::ukrainian},
        {"vi", Language::vietnamese},     {"hi", Language::hindi},
    };
    for (const Code& c : codes)
        if (c.code == code) return c.language;
    return Language::unknown;
}

Language language_from_environment(const std::function<const char*(const char*)>& getenv) {
    if (!getenv) return Language::unknown;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // The first non-empty variable settles it, even when its language isn't in the table:
        // LC_ALL "xx_YY" gives unknown although LANG may say "ru_RU".
        if (value && *value) return language_from_locale(value);
    }
    return Language::unknown;
}

// Can't tell a carrier link from a local one, so carrier is reported only when it is set by hand
// or named in the setting.
NetworkReachability reachability_from_interfaces(std::span<const NetworkInterface> interfaces) {
    bool any = std::any_of(interfaces.begin(), interfaces.end(),
                           [](const NetworkInterface& i) { return i.up && !i.loopback && i.has_address; });
    return any ? NetworkReachability::reachable_via_local_area_network : NetworkReachability::not_reachable;
}

std::vector<NetworkInterface> list_network_interfaces() {
    std::vector<NetworkInterface> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    // one entry per address (and one per link): merge them by interface name
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const NetworkInterface& i) { return i.name == a->ifa_name; });
        if (it == out.end()) it = out.insert(out.end(), NetworkInterface{a->ifa_name});
        // The flags belong to the interface, so writing them again for each of its entries is
        // harmless. has_address differs from entry to entry, so it is only ever switched on: a
        // later link entry must not clear it.
        it->up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        it->loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_addr can be null for an interface without an address, so it is tested before its
        // family is read.
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
            it->has_address = true;
    }
    ::freeifaddrs(list);
    return out;
}

Device::Device() : Device(DeviceProbe::from_system()) {}

Device::Device(const DeviceProbe& probe)
    : model_(model_from_product_name(probe.product_name)),
      memory_mb_(memory_mb_from_probe(probe)),
      language_(language_from_environment(probe.getenv)) {}

void Device::vibrate() {
    ++vibrations_;
    Log::instance().info("Vibrate");
}

std::optional<NetworkReachability> reachability_from_setting(std::string_view text) {
    const std::string name = lower(trim(text));
    if (name == "none") return NetworkReachability::not_reachable;
    if (name == "carrier") return NetworkReachability::reachable_via_carrier_data_network;
    if (name == "lan") return NetworkReachability::reachable_via_local_area_network;
    return std::nullopt;
}

// Goes from the most deliberate source to the least: a value set in code, then the setting, then
// the interfaces. The setting and the interfaces are read again on each call, so a change shows up
// without a new Device.
NetworkReachability Device::reachability() const {
    if (reachability_) return *reachability_;
    if (const auto setting = settings::get("reachability")) {
        if (const auto named = reachability_from_setting(*setting)) return *named;
        // Shared by all Device objects, and it remembers just the last refused text.
        static std::string warned;  // once per wrong text: this is asked every frame by some
        if (warned != *setting)
            Log::instance().warning("reachability: \"" + *setting +
                                    "\" is not none, carrier or lan; the network "
                                    "interfaces count");
        warned = *setting;
    }
    return reachability_from_interfaces(list_network_interfaces());
}

// Negative sizes become 0, which orientation() treats as having no screen.
void Device::set_screen_size(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

ScreenOrientation Device::orientation() const {
    if (orientation_) return *orientation_;
    if (width_ == 0 || height_ == 0) return ScreenOrientation::unknown;
    // A square screen counts as portrait, since width must be strictly greater: 1920 x 1080 gives
    // landscape_left, 1000 x 1000 gives portrait.
    return width_ > height_ ? ScreenOrientation::landscape_left : ScreenOrientation::portrait;
}

}  // namespace platform
