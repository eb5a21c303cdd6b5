#pragma once
// A fresh "process" for the analytics facade: statics reset, an engine on the simulated clock with
// the boot scene and a later scene, and the configuration read from temporary copies of the shipped
// "vox_project.txt" and "vox_builds.txt".
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/gui/recording_gui.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/analytics/native_bridge.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace analytics_test {

using Statlane::Dictionary;
using Statlane::EventManager;

// Dictionary of `count` entries "k0" -> "v0", "k1" -> "v1", ...
inline Dictionary numbered(int count) {
    Dictionary d;
    for (int i = 0; i < count; ++i) d.set("k" + std::to_string(i), "v" + std::to_string(i));
    return d;
}

class AnalyticsTest : public ::testing::Test {
protected:
    static constexpr const char* PREFIX = "Statlane: ";

    AnalyticsTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        VoxParseJsonConfig::ResetForTests();
        EventManager::ResetForTests();
        Statlane::NativeBridge::ResetForTests();
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("statlane_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        const std::filesystem::path shipped = std::filesystem::path(MR_CONTENT_DIR) / "raw";
        for (const char* name : {VoxParseJsonConfig::PROJECT_FILE_NAME, VoxParseJsonConfig::BUILDS_FILE_NAME})
            std::filesystem::copy_file(shipped / name, dir / name);
        VoxParseJsonConfig::configFolder = dir.string();

        engine.device().set_screen_size(1080, 1920);
        engine.register_scene("SceneCustomCode", [](platform::Engine&) {});
        engine.register_scene("menu", [](platform::Engine&) {});
        engine.load_scene("SceneCustomCode");
    }
    ~AnalyticsTest() override {
        engine.set_gui(nullptr);
        EventManager::ResetForTests();
        Statlane::NativeBridge::ResetForTests();
        VoxParseJsonConfig::ResetForTests();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A facade object in the active scene, as a scene would hold it; it starts in the next frame.
    EventManager& add_facade(const std::string& name = "EventManager") {
        return engine.create_object(name).add_component<EventManager>();
    }
    // A facade that has loaded (its first frame reads the configuration, the second loads it).
    EventManager& loaded_facade() {
        auto& facade = add_facade();
        engine.run_until([] { return static_cast<bool>(EventManager::Instance); }, 10);
        EXPECT_EQ(EventManager::Instance.get(), &facade);
        return facade;
    }

    // The facade's lines ("Statlane: " lines at log level) since the last clear, without the prefix.
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == platform::LogLevel::log && r.message.rfind(PREFIX, 0) == 0)
                out.push_back(r.message.substr(std::char_traits<char>::length(PREFIX)));
        return out;
    }
    // The engine log's warnings, as written.
    static std::vector<std::string> warnings() {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == platform::LogLevel::warning) out.push_back(r.message);
        return out;
    }
    static void clear_log() { platform::Log::instance().clear_history(); }

    std::filesystem::path dir;
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
};

}  // namespace analytics_test
