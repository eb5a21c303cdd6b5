#pragma once
// An engine on the simulated clock with preferences and a content folder of the test's own, the
// scheduler's statics fresh, and helpers to make windows, records and a scheduler object.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "boot/custom_resources_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/adsched/acs_info_manager.h"
#include "sdk/adsched/adsched_statics.h"
#include "sdk/adsched/interstitial_buttons.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/adsched/interstitial_manager.h"
#include "sdk/adsched/interstitial_window_controller.h"
#include "sdk/adsched/marks.h"
#include "sdk/adsched/offer_analytics.h"
#include "support/log_and_files.h"

namespace adsched_testing {

inline void reset_scheduler_statics() {
    ResetAdschedStaticsForTests();
    CustomResourcesManager::ResetForTests();
}

class AdschedTest : public ::testing::Test {
protected:
    AdschedTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        reset_scheduler_statics();
        folder = std::filesystem::temp_directory_path() /
                 ("adsched_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine.prefs().open(folder / "prefs.sqlite3");
        engine.resources().add_folder(folder);
    }
    ~AdschedTest() override {
        reset_scheduler_statics();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    void write_marks(const std::string& json) {
        platform::testing::write_file(folder / "ScriptableObject/Mark/MarkData.txt", json);
    }
    // A window whose template is an inactive object named after it.
    std::shared_ptr<InterstitialWindow> window(const std::string& id) {
        auto w = std::make_shared<InterstitialWindow>();
        w->id = id;
        auto& t = engine.create_object(id + " template");
        t.set_active(false);
        w->window = &t;
        return w;
    }
    InterstitialDataPtr record(const std::string& id, std::shared_ptr<InterstitialWindow> w,
                               int interval = 60) {
        auto d = std::make_shared<InterstitialData>();
        d->id = id;
        d->interval = interval;
        d->interstitialWindow = std::move(w);
        return d;
    }
    // The scheduler object with a local cycle source and the window controller.
    InterstitialManager& scheduler(std::vector<InterstitialCyclesData> cycles,
                                   std::vector<StartInterstitialData> starts) {
        auto& o = engine.create_object("Scheduler");
        auto& source = o.add_component<LocalInterstitialCyclesManager>();
        source.interstitialCyclesData = std::move(cycles);
        source.startInterstitialData = std::move(starts);
        controller = &o.add_component<InterstitialWindowController>();
        auto& manager = o.add_component<InterstitialManager>();
        engine.step();
        return manager;
    }
    // The id of the window instance on screen; empty when none.
    std::string shown() const {
        if (!controller || !controller->currentInterstitialWindow) return "";
        const auto& w = controller->currentInterstitialWindow->window;
        return w && w->active_in_hierarchy() ? controller->currentInterstitialWindow->Id : "";
    }
    // The statics of a new process; the preferences stay.
    void reset_statics_keeping_prefs() { reset_scheduler_statics(); }
    void close(const std::shared_ptr<InterstitialWindow>& w) { w->ActivateInterstitialWindow(false); }

    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    std::filesystem::path folder;
    InterstitialWindowController* controller = nullptr;
};

}  // namespace adsched_testing
