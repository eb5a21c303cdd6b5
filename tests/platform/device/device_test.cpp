/*
 * Checks Device and the free functions it builds on, which turn memory text, locale strings,
 * interface lists and names into values. Most tests go through probe_with, which fills a
 * DeviceProbe with canned inputs, and then ask a Device or one of those functions for the result,
 * so the machine's own environment does not decide it. Two reachability tests also read the live
 * interface list. The log and the settings are shared by the whole process rather than owned by a
 * Device, so a listener or setting added by a test is removed again before it ends.
 */
#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/base/log.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

// Leaves memory_setting and sysinfo_memory_mb at their DeviceProbe defaults; a test that needs
// them assigns them on the returned probe.
DeviceProbe probe_with(std::map<std::string, std::string> env,
                       std::optional<std::string> product = std::nullopt,
                       std::optional<std::string> meminfo = std::nullopt) {
    DeviceProbe p;
    p.product_name = std::move(product);
    p.meminfo = std::move(meminfo);
    // The closure owns the map, so the returned pointers stay valid as long as the closure does.
    // Calls such as probe_with(...).getenv rely on this: the temporary probe lives until the end
    // of the full expression.
    p.getenv = [env = std::move(env)](const char* name) -> const char* {
        auto it = env.find(name);
        // Null means the variable is absent, while a variable set to "" gives an empty string, as
        // with the real getenv. The empty LC_ALL case below depends on that difference.
        return it == env.end() ? nullptr : it->second.c_str();
    };
    return p;
}

TEST(Device, MemoryFromMeminfo) {
    // 3891204 / 1024 is a little over 3800, and the remainder is dropped.
    EXPECT_EQ(memory_mb_from_meminfo("MemTotal:        3891204 kB\nMemFree:  1000 kB\n"), 3800);
    EXPECT_EQ(memory_mb_from_meminfo("MemFree:  1000 kB\nMemTotal: 2048 kB"),
              2);  // not the first line, no newline
    // Under one megabyte still parses, giving a present 0. The failures below give an empty
    // optional instead, and EXPECT_FALSE would reject an optional holding 0.
    EXPECT_EQ(memory_mb_from_meminfo("MemTotal: 1023 kB\n"), 0);
    EXPECT_FALSE(memory_mb_from_meminfo("MemFree: 1000 kB\n"));
    EXPECT_FALSE(memory_mb_from_meminfo("MemTotal: lots\n"));
    EXPECT_FALSE(memory_mb_from_meminfo("MemTotal: 1000 MB\n"));
    EXPECT_FALSE(memory_mb_from_meminfo(""));
}

// The setting poses as another device; the system's own figures count otherwise, /proc/meminfo first.
TEST(Device, MemoryFromTheSettingThenMeminfoThenSysinfo) {
    struct Case {
        std::optional<std::string> setting, meminfo;
        std::optional<int> sysinfo;
        int want;
    };
    // Each source has its own figure, so the result tells which one was used: 8388608 kB / 1024 is
    // 8192 from meminfo, 16000 comes from sysinfo, and 3000 or 1000 from the setting. With no
    // usable source the answer is 0.
    const Case cases[] = {
        {"3000", "MemTotal: 8388608 kB\n", 16000, 3000},
        {" 1000\n", std::nullopt, std::nullopt, 1000},
        {"lots", "MemTotal: 8388608 kB\n", 16000, 8192},  // not a number: the system's
        {"0", "MemTotal: 8388608 kB\n", 16000, 8192},
        {"-5", std::nullopt, 16000, 16000},
        {std::nullopt, "MemTotal: 8388608 kB\n", 16000, 8192},
        {std::nullopt, "MemFree: 10 kB\n", 16000, 16000},
        {std::nullopt, std::nullopt, std::nullopt, 0},
    };
    Log::instance().set_echo_to_stderr(false);
    for (const Case& c : cases) {
        DeviceProbe p = probe_with({}, std::nullopt, c.meminfo);
        p.memory_setting = c.setting;
        p.sysinfo_memory_mb = c.sysinfo;
        EXPECT_EQ(Device(p).system_memory_mb(), c.want) << c.setting.value_or("(no setting)");
    }
}

TEST(Device, LanguageFromLocale) {
    struct Case {
        const char* locale;
        Language language;
    };
    // The part before the underscore picks the language, and codeset or modifier suffixes are
    // ignored. The region matters for zh, where CN and SG give simplified, TW and HK traditional,
    // and no region plain Chinese.
    const Case cases[] = {
        {"ru_RU.UTF-8", Language::russian},
        {"en_US.UTF-8", Language::english},
        {"en_GB", Language::english},
        {"de_DE@euro", Language::german},
        {"fr_CA.utf8", Language::french},
        {"es_MX", Language::spanish},
        {"it_IT", Language::italian},
        {"pt_BR.UTF-8", Language::portuguese},
        {"ja_JP.eucJP", Language::japanese},
        {"ko_KR", Language::korean},
        {"zh_CN.UTF-8", Language::chinese_simplified},
        {"zh_SG", Language::chinese_simplified},
        {"zh_TW.Big5", Language::chinese_traditional},
        {"zh_HK", Language::chinese_traditional},
        {"zh", Language::chinese},
        {"sv_SE", Language::swedish},
        {"nb_NO", Language::norwegian},
        {"uk_UA", Language::ukrainian},
        {"RU", Language::russian},
        {"C", Language::english},
        {"C.UTF-8", Language::english},
        {"POSIX", Language::english},
        {"tlh_KX", Language::unknown},
        {"", Language::unknown},
    };
    for (const Case& c : cases) {
        // Comparing names rather than enum values makes a failure print readable words.
        EXPECT_EQ(language_name(language_from_locale(c.locale)), language_name(c.language)) << c.locale;
    }
}

TEST(Device, LanguageVariablesInPriorityOrder) {
    // LC_ALL beats LC_MESSAGES, which beats LANG; each step adds a stronger variable with a
    // different language.
    EXPECT_EQ(language_from_environment(probe_with({{"LANG", "de_DE.UTF-8"}}).getenv), Language::german);
    EXPECT_EQ(language_from_environment(probe_with({{"LANG", "de_DE"}, {"LC_MESSAGES", "ru_RU"}}).getenv),
              Language::russian);
    EXPECT_EQ(language_from_environment(
                  probe_with({{"LANG", "de_DE"}, {"LC_MESSAGES", "ru_RU"}, {"LC_ALL", "ja_JP"}}).getenv),
              Language::japanese);
    // An empty variable is skipped, not parsed: parsing "" would give unknown and hide LANG.
    EXPECT_EQ(language_from_environment(probe_with({{"LC_ALL", ""}, {"LANG", "ko_KR"}}).getenv),
              Language::korean);
    EXPECT_EQ(language_from_environment(probe_with({}).getenv), Language::unknown);
}

TEST(Device, DefaultsComeFromTheProbe) {
    // The spaces and newline around the product name are there to be trimmed.
    Device d(probe_with({{"LANG", "ru_RU.UTF-8"}}, "  ThinkPad X1 Carbon\n", "MemTotal: 8388608 kB\n"));
    EXPECT_EQ(d.model(), "ThinkPad X1 Carbon");
    EXPECT_EQ(d.system_memory_mb(), 8192);
    EXPECT_EQ(d.language(), Language::russian);
    EXPECT_EQ(d.platform(), Platform::linux_player);
    EXPECT_EQ(d.sleep_timeout(), SleepTimeout::system_setting);
    // No screen size has been given yet, so there is nothing to derive an orientation from.
    EXPECT_EQ(d.orientation(), ScreenOrientation::unknown);
    EXPECT_FALSE(d.quit_requested());

    // A product name that trims to nothing falls back to "Desktop", just like an absent one.
    Device bare(probe_with({}, "\n", std::nullopt));
    EXPECT_EQ(bare.model(), "Desktop");
    EXPECT_EQ(bare.system_memory_mb(), 0);
    EXPECT_EQ(bare.language(), Language::unknown);
    EXPECT_EQ(Device(probe_with({})).model(), "Desktop");
}

TEST(Device, ReachabilityFromInterfaces) {
    // The flags after the name are, in order: up, loopback, has an address.
    std::vector<NetworkInterface> lo{{"lo", true, true, true}};
    EXPECT_EQ(reachability_from_interfaces(lo), NetworkReachability::not_reachable);
    // Copies the loopback-only list on each call, so every case tests one extra interface on its
    // own.
    auto with = [&](NetworkInterface i) {
        auto list = lo;
        list.push_back(std::move(i));
        return reachability_from_interfaces(list);
    };
    EXPECT_EQ(with({"eth0", true, false, true}), NetworkReachability::reachable_via_local_area_network);
    EXPECT_EQ(with({"eth0", false, false, true}), NetworkReachability::not_reachable);   // down
    EXPECT_EQ(with({"wlan0", true, false, false}), NetworkReachability::not_reachable);  // no address
    EXPECT_EQ(reachability_from_interfaces({}), NetworkReachability::not_reachable);
    // every Linux network namespace has a loopback interface, so the live list sees at least that
    auto live = list_network_interfaces();
    auto loopback =
        std::find_if(live.begin(), live.end(), [](const NetworkInterface& i) { return i.name == "lo"; });
    // Must be an ASSERT, since the next check dereferences the iterator.
    ASSERT_NE(loopback, live.end());
    EXPECT_TRUE(loopback->loopback);
}

TEST(Device, EveryValueCanBeSet) {
    Device d(probe_with({}));
    d.set_model("iPad8,1");
    d.set_system_memory_mb(3000);
    d.set_language(Language::chinese_simplified);
    d.set_platform(Platform::android);
    d.set_reachability(NetworkReachability::reachable_via_carrier_data_network);
    d.set_sleep_timeout(SleepTimeout::never_sleep);
    EXPECT_EQ(d.model(), "iPad8,1");
    EXPECT_EQ(d.system_memory_mb(), 3000);
    EXPECT_EQ(language_name(d.language()), "ChineseSimplified");
    EXPECT_EQ(platform_name(d.platform()), "Android");
    EXPECT_EQ(reachability_name(d.reachability()), "ReachableViaCarrierDataNetwork");
    d.set_reachability(NetworkReachability::not_reachable);  // flight mode
    EXPECT_EQ(d.reachability(), NetworkReachability::not_reachable);
    EXPECT_EQ(d.sleep_timeout(), SleepTimeout::never_sleep);
}

TEST(Device, OrientationFollowsTheScreenUnlessSet) {
    Device d(probe_with({}));
    d.set_screen_size(1080, 1920);
    EXPECT_EQ(d.screen_width(), 1080);
    EXPECT_EQ(d.screen_height(), 1920);
    EXPECT_EQ(d.orientation(), ScreenOrientation::portrait);
    d.set_screen_size(1920, 1080);
    EXPECT_EQ(orientation_name(d.orientation()), "LandscapeLeft");
    // An explicit orientation outlasts a size change: 1080 × 1920 alone would give portrait.
    d.set_orientation(ScreenOrientation::landscape_right);
    d.set_screen_size(1080, 1920);
    EXPECT_EQ(d.orientation(), ScreenOrientation::landscape_right);
    // Clearing the override goes back to the latest size, which was recorded while the override
    // was in force.
    d.set_orientation(std::nullopt);
    EXPECT_EQ(d.orientation(), ScreenOrientation::portrait);
}

TEST(Device, VibrateLogsAndCounts) {
    Log::instance().set_echo_to_stderr(false);
    std::vector<std::string> lines;
    auto id = Log::instance().add_listener([&](const LogRecord& r) { lines.push_back(r.message); });
    Device d(probe_with({}));
    d.vibrate();
    d.vibrate();
    // The listener holds a reference to the local vector and the log outlives this test, so it has
    // to go before the vector does.
    Log::instance().remove_listener(id);
    EXPECT_EQ(d.vibration_count(), 2u);
    // Compares the whole list, so an extra message logged in between would fail too.
    EXPECT_EQ(lines, (std::vector<std::string>{"Vibrate", "Vibrate"}));
}

TEST(Device, QuitSetsAFlagForTheMainLoop) {
    Device d(probe_with({}));
    // Only raises a flag; the process runs on, and reset_quit can take the request back.
    d.quit();
    EXPECT_TRUE(d.quit_requested());
    d.reset_quit();
    EXPECT_FALSE(d.quit_requested());
}

TEST(Device, NamesRoundTrip) {
    // value() throws on an unknown name, which also fails the test.
    for (const char* name :
         {"English", "Russian", "German", "ChineseTraditional", "SerboCroatian", "Unknown"})
        EXPECT_EQ(language_name(language_from_name(name).value()), name);
    // Names must match in case, unlike locales, where "RU" is accepted.
    EXPECT_FALSE(language_from_name("russian"));
    EXPECT_EQ(platform_from_name("Android"), Platform::android);
    EXPECT_FALSE(platform_from_name("Amiga"));
}

// A person tries flight mode with MR_REACHABILITY=none (or --offline); a value set by code wins.
TEST(Device, TheReachabilitySettingPosesAsFlightModeOrANetwork) {
    Log::instance().set_echo_to_stderr(false);
    Device d(probe_with({}));
    // Set after the Device was built, so this also shows that the setting is read when
    // reachability is asked for.
    settings::set("reachability", "none");
    EXPECT_EQ(d.reachability(), NetworkReachability::not_reachable);
    // Surrounding spaces and letter case do not matter.
    settings::set("reachability", " Carrier ");
    EXPECT_EQ(d.reachability(), NetworkReachability::reachable_via_carrier_data_network);
    settings::set("reachability", "lan");
    EXPECT_EQ(d.reachability(), NetworkReachability::reachable_via_local_area_network);
    // The setting still says "lan" here, so a different answer proves that the value set by code
    // comes first.
    d.set_reachability(NetworkReachability::not_reachable);
    EXPECT_EQ(d.reachability(), NetworkReachability::not_reachable);
    d.set_reachability(std::nullopt);
    // a text that names nothing leaves the interfaces to decide, as without the setting
    settings::set("reachability", "airplane");
    EXPECT_EQ(d.reachability(), reachability_from_interfaces(list_network_interfaces()));
    // The setting would outlive this Device and reach later tests.
    settings::unset("reachability");
}

}  // namespace
}  // namespace platform
