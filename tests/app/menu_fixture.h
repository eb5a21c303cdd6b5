#pragma once
// An engine as the program makes it (simulated clock, null audio, the plug-ins of the bootstrap, the
// analytics record), its preferences in a file of the test's own, and a content folder of the test's own in
// which levels can be written: note track, ground map and a generated song.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/ad_screen.h"
#include "app/analytics_record.h"
#include "app/level_runner.h"
#include "app/offers_content.h"
#include "boot/custom_resources_manager.h"
#include "frontend/carousel/re_center_cards.h"
#include "game/core_panel.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "program_statics.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/analytics/native_bridge.h"
#include "sdk/events/ad.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace app_testing {

// Writes a mono 16-bit WAV of a quiet tone, `seconds` long.
inline void write_wav(const std::filesystem::path& file, double seconds, int rate = 8000) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(2000 * std::sin(6.2831853 * 220.0 * i / rate))));
}

// A note track of `notes` sixteenth notes at `bpm` (96 ticks per quarter note).
inline std::string sixteenths(int notes, int bpm = 120) {
    std::string text = "96 0 " + std::to_string(bpm) + " 4\n";
    for (int i = 0; i < notes; ++i) {
        const int tick = i * 24;
        text += std::to_string(tick) + " On ch=1 n=60 v=90\n" + std::to_string(tick + 20) +
                " Off ch=1 n=60 v=0\n";
    }
    return text;
}

class MenuTest : public ::testing::Test {
public:
    // Switches of the boot scene's bootstrap for the next test (set before the test is made).
    static inline std::function<void(CustomResourcesManager&)> boot_switches;

protected:
    MenuTest() : MenuTest(true) {}
    // Without `plugins`, the test starts them itself (as the program does, through the boot scene).
    explicit MenuTest(bool plugins) {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        reset_statics();
        folder = std::filesystem::temp_directory_path() /
                 ("app_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        for (const char* sub : {"midi", "maps", "audio"}) std::filesystem::create_directories(folder / sub);
        engine.prefs().open(folder / "prefs.sqlite3");
        engine.system<platform::AudioSystem>();
        engine.resources().add_folder(folder);
        // no configuration server: the scheduler takes the shipped configuration, as on a first
        // run without a connection (a server someone runs on the shipped address changes nothing)
        std::filesystem::create_directories(folder / "raw");
        std::ofstream(folder / "raw/app_config.json")
            << R"({"acs": {"options": [{"provider": "offers"}, {"provider": "balancer"}],)"
            << R"( "main_acs_domain": "http://127.0.0.1:1"}})";
        record = &app::record_analytics();
        if (plugins) start_plugins();
    }

    // The plug-ins as the program has them: made by the bootstrap (here outside the boot scene, so
    // it opens no scene of its own), with the program's ad cover and interstitial scheduler.
    void start_plugins() {
        auto& boot = engine.create_object("CustomResourcesManager").add_component<CustomResourcesManager>();
        if (boot_switches) boot_switches(boot);
        auto& cover = engine.create_object("AdScreen");
        engine.dont_destroy_on_load(cover);
        cover.add_component<app::AdScreen>();
        app::make_offers(engine);
        // the configuration is read and the plug-ins are created over the first frames
        for (int i = 0; i < 60 && !CustomResourcesManager::isInit; ++i) engine.step();
    }
    ~MenuTest() override {
        reset_statics();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static void reset_statics() { reset_program_statics(); }

    // A level of this test's content folder: note track, ground map and a song of `seconds`.
    void write_level(const std::string& name, const std::string& map, int notes = 64, double seconds = 10) {
        std::ofstream(folder / "midi" / (name + ".txt"), std::ios::binary) << sixteenths(notes);
        std::ofstream(folder / "maps" / ("state_ground" + name + ".txt"), std::ios::binary) << map;
        write_wav(folder / "audio" / (name + ".wav"), seconds);
    }

    app::run_result run(const std::string& level, bool autoplay = true) {
        app::run_options options;
        options.level = level;
        options.autoplay = autoplay;
        options.progress_lines = false;
        std::ostringstream out;
        return app::run_level(engine, record, options, out);
    }

    // How many engine log lines hold `part`.
    static int log_lines_with(const std::string& part) {
        int n = 0;
        for (const auto& r : platform::Log::instance().history())
            if (r.message.find(part) != std::string::npos) ++n;
        return n;
    }

    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    std::filesystem::path folder;
    app::AnalyticsRecord* record = nullptr;
};

}  // namespace app_testing
