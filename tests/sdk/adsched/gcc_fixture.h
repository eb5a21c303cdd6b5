#pragma once
// A fresh "process" for the remote configuration client: statics reset, an engine on the simulated
// clock whose preference store is a temporary file (kept across new_process(), as the device keeps
// it across runs), a content folder searched before the shipped one (its raw/app_config.json is
// the one the client reads), and the real development server serving a temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "sdk/adsched/gcc_configs_handler.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/foundation/vox_config.h"
#include "support/dev_server.h"
#include "support/log_and_files.h"

namespace gcc_test {

using Statlane::Dictionary;
using Statlane::EventManager;
namespace fs = std::filesystem;

// A configuration document as the server would send it, providers in the given order.
inline std::string document(const std::vector<std::pair<std::string, std::string>>& versions,
                            const std::string& config = "{}") {
    std::string out = "{";
    for (const auto& [provider, version] : versions)
        out += (out.size() > 1 ? "," : "") +
               ("\"" + provider + "\":{\"version\":\"" + version + "\",\"config\":" + config + "}");
    return out + "}";
}

inline const std::string kOptions = R"([{"provider":"offers"},{"provider":"balancer","note":"Мир 🎵"}])";
// A port on which nothing listens: connections are refused at once.
inline const std::string kNowhere = "http://127.0.0.1:1";

class GCCTest : public ::testing::Test {
protected:
    GCCTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        static std::atomic<int> counter{0};
        dir = fs::temp_directory_path() /
              ("gcc_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(dir / "site");
        fs::create_directories(dir / "content" / "raw");
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        platform::settings::set("app_version", "1.0");
        reset_statics();
        engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        engine->resources().add_folder(dir / "content");
        serve(document({{"offers", "2"}, {"balancer", "2"}}));
        server = std::make_unique<platform::testing::DevServerProcess>(
            std::vector<std::string>{"--folder", (dir / "site").string()});
        EXPECT_TRUE(server->running()) << server->error();
        app_config(server->url());
    }
    ~GCCTest() override {
        server.reset();
        engine.reset();
        reset_statics();
        platform::settings::unset("prefs_file");
        platform::settings::unset("app_version");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static void reset_statics() {
        GCCconfigsHandler::ResetForTests();
        EventManager::ResetForTests();
        VoxBuildParamsInside::Reset();
    }
    // The next run of the application: statics as in a new process, the same preference file.
    void new_process() {
        engine.reset();
        reset_statics();
        platform::Log::instance().clear_history();
        engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        engine->resources().add_folder(dir / "content");
    }

    void app_config(const std::string& domain, const std::string& options = kOptions) const {
        write_app_config(R"({"acs": {"options": )" + options + R"(, "main_acs_domain": ")" + domain +
                         R"(", "reserve_acs_domain": "http://127.0.0.1:2"}})");
    }
    void write_app_config(const std::string& text) const {
        platform::testing::write_file(dir / "content" / "raw" / "app_config.json", text);
    }
    void serve(const std::string& config) const {
        platform::testing::write_file(dir / "site" / "config.json", config);
    }

    std::string stored() const { return engine->prefs().get_string(GCCconfigsHandler::STORAGE_KEY); }
    static std::string packaged_default() {
        return platform::testing::read_file(fs::path(MR_CONTENT_DIR) / "raw" / "default_storage_config.json");
    }
    // The data of the "init balancer" event (waiting for the analytics facade to load).
    static std::optional<Dictionary> init_balancer() {
        if (!EventManager::cachedLogEvents) return std::nullopt;
        for (const auto& e : *EventManager::cachedLogEvents)
            if (e.name == GCCconfigsHandler::EVENT_NAME) return e.data;
        return std::nullopt;
    }
    static std::vector<std::pair<std::string, std::string>> entries(const std::optional<Dictionary>& d) {
        if (!d) return {};
        return {d->begin(), d->end()};
    }
    static bool logged(platform::LogLevel level, const std::string& line) {
        return platform::testing::logged(level, line);
    }

    fs::path dir;
    std::unique_ptr<platform::Engine> engine;
    std::unique_ptr<platform::testing::DevServerProcess> server;
};

}  // namespace gcc_test
