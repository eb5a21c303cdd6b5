#pragma once
// Device services: vibration, model, memory, language, platform, reachability, screen, sleep and
// quitting. One Device is owned by the engine and handed to whoever needs it; there is no global.
// Every value can be set, so tests and headless runs can pose as any phone. The defaults come from
// the desktop the program runs on, read once when the Device is made (reachability: on each ask).
// Main thread only.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/device_types.h"

namespace platform {

// What the desktop defaults are made from; tests build their own.
struct DeviceProbe {
    std::optional<std::string> product_name;  // contents of the DMI product-name file, if readable
    std::optional<std::string> meminfo;       // contents of /proc/meminfo, if readable
    std::optional<int> sysinfo_memory_mb;     // the kernel's sysinfo() total, when it answers
    // The setting "device_memory_mb" (MR_DEVICE_MEMORY_MB): megabytes to pose as another device's
    std::optional<std::string> memory_setting;
    std::function<const char*(const char*)> getenv;  // reads the locale variables

    static DeviceProbe from_system();
};

struct NetworkInterface {
    std::string name;
    bool up = false;  // administratively up and running
    bool loopback = false;
    bool has_address = false;  // an IPv4 or IPv6 address
};

class Device {
public:
    Device();  // defaults from DeviceProbe::from_system()
    explicit Device(const DeviceProbe& probe);

    // A short vibration. On desktop: writes "Vibrate" to the engine log and counts it.
    void vibrate();
    std::size_t vibration_count() const { return vibrations_; }

    const std::string& model() const { return model_; }  // default: DMI product name, else "Desktop"
    void set_model(std::string model) { model_ = std::move(model); }

    // Megabytes. Default: the setting "device_memory_mb" when it holds a positive whole number,
    // else MemTotal of /proc/meminfo, else sysinfo()'s total, else 0.
    int system_memory_mb() const { return memory_mb_; }
    void set_system_memory_mb(int mb) { memory_mb_ = mb; }

    Language language() const { return language_; }  // default: from LC_ALL, LC_MESSAGES, LANG
    void set_language(Language language) { language_ = language; }

    Platform platform() const { return platform_; }  // default: linux_player
    void set_platform(Platform platform) { platform_ = platform; }

    // Set: that value. Else the setting "reachability" (MR_REACHABILITY, the game's --offline) when
    // it names one: "none" (flight mode), "carrier" or "lan". Else (the default): local area
    // network while a non-loopback interface with an address is up, else not reachable. Checked on
    // each call.
    NetworkReachability reachability() const;
    void set_reachability(std::optional<NetworkReachability> reachability) { reachability_ = reachability; }

    // Pixels; 0 x 0 until the window (or the headless runner) sets them.
    int screen_width() const { return width_; }
    int screen_height() const { return height_; }
    void set_screen_size(int width, int height);
    // Set: that value. Unset (the default): landscape_left when wider than high, portrait when
    // not, unknown without a screen.
    ScreenOrientation orientation() const;
    void set_orientation(std::optional<ScreenOrientation> orientation) { orientation_ = orientation; }

    SleepTimeout sleep_timeout() const { return sleep_; }  // default: system_setting
    void set_sleep_timeout(SleepTimeout timeout) { sleep_ = timeout; }

    // Asks the main loop to end after the current frame; reset is for tests.
    void quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }
    void reset_quit() { quit_ = false; }

private:
    std::size_t vibrations_ = 0;
    std::string model_;
    int memory_mb_ = 0;
    Language language_ = Language::unknown;
    Platform platform_ = Platform::linux_player;
    std::optional<NetworkReachability> reachability_;
    int width_ = 0;
    int height_ = 0;
    std::optional<ScreenOrientation> orientation_;
    SleepTimeout sleep_ = SleepTimeout::system_setting;
    bool quit_ = false;
};

// The pieces of the defaults, on their own for tests.
std::string model_from_product_name(
    const std::optional<std::string>& product_name);                  // trimmed, else "Desktop"
std::optional<int> memory_mb_from_meminfo(std::string_view meminfo);  // MemTotal in whole megabytes
int memory_mb_from_probe(const DeviceProbe& probe);                   // as system_memory_mb() says
// "ru_RU.UTF-8" -> russian, "zh_TW" -> chinese_traditional, "pt_BR" -> portuguese, "C" -> english.
Language language_from_locale(std::string_view locale);
// The first non-empty of LC_ALL, LC_MESSAGES and LANG, as a language; unknown when none is set.
Language language_from_environment(const std::function<const char*(const char*)>& getenv);
NetworkReachability reachability_from_interfaces(std::span<const NetworkInterface> interfaces);
// "none", "carrier", "lan" (any case) as a reachability; nothing for any other text.
std::optional<NetworkReachability> reachability_from_setting(std::string_view text);
std::vector<NetworkInterface> list_network_interfaces();  // empty if the system will not tell

}  // namespace platform
