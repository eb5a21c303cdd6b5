#pragma once
// A fresh "process" for the configuration reader: reset statics, an engine on the simulated clock,
// and a temporary folder that the reader reads its two files from.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace config_test {

// Valid files with one key per line, so that a case can swap one line for another.
inline const std::string kProject = R"({
    "project_info": {
        "available_languages": ["EN", "RU"],
        "quality_settings": [{"ram": 2048, "quality_level": 1, "master_texture_limit": 1}],
        "banner_method": "none",
        "banner_position": {"x": "center", "y": "bottom"},
        "orientation": "p",
        "resolutions": ["1920x1080", "1280x720"]
    },
    "interstitial_delay": 30
})";

inline const std::string kBuilds = R"({
    "build_params": [{
        "bundle": "com.mosaicrealm.desktop",
        "innerID": "mr-1",
        "platform": "linux",
        "language": ["EN", "RU"],
        "payment": "free",
        "unlock": true,
        "has_banner": false,
        "build_type": "test"
    }]
})";

// `text` with its only occurrence of `from` replaced by `to` (a test error when `from` is absent).
inline std::string with(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture has no " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        VoxParseJsonConfig::ResetForTests();
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("vox_config_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        VoxParseJsonConfig::configFolder = dir.string();
    }
    ~ConfigTest() override {
        VoxParseJsonConfig::ResetForTests();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    void write_both(const std::string& project, const std::string& builds) const {
        write("vox_project.txt", project);
        write("vox_builds.txt", builds);
    }

    // A reader object as a component would create it; it starts in the next frame.
    VoxParseJsonConfig& add_reader() {
        return engine.create_object(VoxParseJsonConfig::OBJECT_NAME).add_component<VoxParseJsonConfig>();
    }
    // Frames until `done` or quit; fetches run on a worker thread, so frames wait for them in real time.
    bool step_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && !engine.quit_requested() && std::chrono::steady_clock::now() < deadline) {
            engine.step();
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // The reader's lines at `level`, without the prefix.
    static std::vector<std::string> lines(platform::LogLevel level) {
        const std::string prefix = "VoxConfigParser: ";
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == level && r.message.rfind(prefix, 0) == 0)
                out.push_back(r.message.substr(prefix.size()));
        return out;
    }
    static std::vector<std::string> errors() { return lines(platform::LogLevel::error); }
    static std::vector<std::string> traces() { return lines(platform::LogLevel::log); }

    std::filesystem::path dir;
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
};

}  // namespace config_test
