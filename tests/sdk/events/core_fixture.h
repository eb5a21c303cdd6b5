#pragma once
// A fresh "process" for the VoxEvents component and the ads facade: statics reset, an engine on the
// simulated clock with the game's scenes, the shipped configuration files read from a temporary
// copy, a temporary preference store, and a native service that records what reached it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "sdk/events/ad.h"
#include "sdk/events/internet.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/pause_controller.h"
#include "sdk/events/policy.h"
#include "sdk/events/sharing.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/vox_config.h"
#include "sdk/foundation/vox_network.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace events_test {

// A native service that records each call by name ("AddAdListener(VoxEvents,banner)") and answers
// with the values a test puts in its fields.
class RecordingBridge : public VoxEvents::INativeBridge {
public:
    std::vector<std::string> calls;
    bool debugMode = false;
    bool adDisabled = false;
    bool interstitialListenerReady = true;
    bool interstitialReady = false;
    bool commercialReady = false;
    bool rewardedReady = false;
    bool basePolicyAccepted = false;
    bool registerPolicyAccepted = false;
    bool registerPolicyRevoked = false;
    std::int32_t bannerWidth = 0;
    std::int32_t bannerHeight = 0;

    // The calls named `name` (with or without arguments).
    std::size_t count(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& c : calls)
            if (c == name || c.rfind(name + "(", 0) == 0) ++n;
        return n;
    }

    bool GetDebugMode() const override { return debugMode; }
    void SetDebugMode(bool value) override {
        debugMode = value;
        record(std::string("SetDebugMode(") + (value ? "True" : "False") + ")");
    }
    void NewSceneEvent() override { record("NewSceneEvent"); }
    void PauseSceneEvent() override { record("PauseSceneEvent"); }
    void ResumeSceneEvent() override { record("ResumeSceneEvent"); }
    void ApplicationInactiveEvent() override { record("ApplicationInactiveEvent"); }
    void OrientationChangeEvent() override { record("OrientationChangeEvent"); }
    void AddAdListener(const std::string& o, const std::string& k) override {
        record("AddAdListener(" + o + "," + k + ")");
    }
    void RemoveAdListener(const std::string& o, const std::string& k) override {
        record("RemoveAdListener(" + o + "," + k + ")");
    }
    void EnableCross(const std::string& o) override { record("EnableCross(" + o + ")"); }
    bool IsAdDisabled() override { return record("IsAdDisabled"), adDisabled; }
    void DisableAd(const std::string& o) override { record("DisableAd(" + o + ")"); }
    void EnableAd(const std::string& o) override { record("EnableAd(" + o + ")"); }
    void SetBannerVisible(bool v) override {
        record(std::string("SetBannerVisible(") + (v ? "True" : "False") + ")");
    }
    bool SetInterstitialListener(const std::string& o) override {
        return record("SetInterstitialListener(" + o + ")"), interstitialListenerReady;
    }
    void RemoveInterstitialListener() override { record("RemoveInterstitialListener"); }
    bool IsInterstitialReady() override { return record("IsInterstitialReady"), interstitialReady; }
    void ShowInterstitial() override { record("ShowInterstitial"); }
    bool setInterstitialDelay(std::int32_t d) override {
        return record("setInterstitialDelay(" + std::to_string(d) + ")"), true;
    }
    std::int32_t getCurrentInterstitialDelay() override { return record("getCurrentInterstitialDelay"), 45; }
    std::int32_t TimeAfterInterstitial() override { return record("TimeAfterInterstitial"), 12; }
    void ShowRewardedVideo() override { record("ShowRewardedVideo"); }
    bool IsRewardedVideoReady() override { return record("IsRewardedVideoReady"), rewardedReady; }
    bool IsCommercialReady() override { return record("IsCommercialReady"), commercialReady; }
    std::int32_t GetBannerWidth() override { return record("GetBannerWidth"), bannerWidth; }
    std::int32_t GetBannerHeight() override { return record("GetBannerHeight"), bannerHeight; }
    void ShowPolicyContent() override { record("ShowPolicyContent"); }
    void ShowRegisterPolicyContent() override { record("ShowRegisterPolicyContent"); }
    std::string GetPrivacyUrl() override { return record("GetPrivacyUrl"), ""; }
    std::string GetEulaUrl() override { return record("GetEulaUrl"), ""; }
    std::string GetTosUrl() override { return record("GetTosUrl"), ""; }
    std::string GetRegisterText() override { return record("GetRegisterText"), ""; }
    bool IsPolicyReady() override { return record("IsPolicyReady"), false; }
    void StartGDPR() override { record("StartGDPR"); }
    bool IsPolicyShown() override { return record("IsPolicyShown"), false; }
    bool IsBasePolicyRequired() override { return record("IsBasePolicyRequired"), false; }
    bool IsRegisterPolicyRequired() override { return record("IsRegisterPolicyRequired"), false; }
    bool IsBasePolicyAccepted() override { return record("IsBasePolicyAccepted"), basePolicyAccepted; }
    bool IsRegisterPolicyAccepted() override {
        return record("IsRegisterPolicyAccepted"), registerPolicyAccepted;
    }
    bool IsRegisterPolicyRevoked() override {
        return record("IsRegisterPolicyRevoked"), registerPolicyRevoked;
    }
    std::string GetPolicyError() override { return record("GetPolicyError"), ""; }
    void CheckInternetAccess(const std::string& url) override { record("CheckInternetAccess(" + url + ")"); }
    void StartInternetChecking(const std::string& url, std::int32_t i) override {
        record("StartInternetChecking(" + url + "," + std::to_string(i) + ")");
    }
    void StopInternetChecking() override { record("StopInternetChecking"); }
    std::string GetSocialNetworks() override { return record("GetSocialNetworks"), "[]"; }
    void Share(const std::string& n, const VoxEvents::ShareParameters&) override {
        record("Share(" + n + ")");
    }

private:
    void record(std::string call) { calls.push_back(std::move(call)); }
};

// Every process-wide state of the plug-in and the pieces it uses, back to a fresh process.
inline void reset_process() {
    VoxEvents::VoxEvents::ResetForTests();
    VoxEvents::Ad::ResetForTests();
    VoxEvents::Policy::ResetForTests();
    VoxEvents::Sharing::ResetForTests();
    VoxEvents::Internet::ResetForTests();
    VoxEvents::PauseController::ResetForTests();
    VoxEvents::NativeBridge::ResetForTests();
    VoxParseJsonConfig::ResetForTests();
}

class EventsTest : public ::testing::Test {
protected:
    EventsTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        reset_process();
        static std::atomic<int> counter{0};
        dir = std::filesystem::temp_directory_path() /
              ("vox_events_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        for (const char* name : {"vox_project.txt", "vox_builds.txt"})
            std::filesystem::copy_file(std::filesystem::path(MR_CONTENT_DIR) / "raw" / name, dir / name);
        VoxParseJsonConfig::configFolder = dir.string();
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        make_engine();
    }
    ~EventsTest() override {
        engine_.reset();
        reset_process();
        platform::settings::unset("prefs_file");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    platform::Engine& engine() { return *engine_; }

    // The end of this process and the start of the next, on the same files and preference store.
    void new_process() {
        engine_.reset();
        reset_process();
        bridge = nullptr;
        make_engine();
    }

    // Installs the recording native service in place of the platform's.
    RecordingBridge& use_recording_bridge() {
        auto owned = std::make_unique<RecordingBridge>();
        RecordingBridge& ref = *owned;
        VoxEvents::NativeBridge::Use(std::move(owned));
        bridge = &ref;
        return ref;
    }

    // A VoxEvents component on a new object of the active scene, with its settings set by `setup`
    // before it wakes.
    VoxEvents::VoxEvents& add_events(const std::function<void(VoxEvents::VoxEvents&)>& setup = {},
                                     const std::string& objectName = "EventsHolder") {
        platform::Engine::AwakeBatch batch(engine());
        auto& c = engine().create_object(objectName).add_component<VoxEvents::VoxEvents>();
        if (setup) setup(c);
        return c;
    }

    // Frames until the plug-in has started.
    void start_plugin() {
        ASSERT_TRUE(engine().run_until([] { return VoxEvents::VoxEvents::isInit; }, 600))
            << "plug-in never started";
    }

    // Opens a scene and runs two frames, enough for the component to see the change.
    void go(const std::string& scene) {
        ASSERT_TRUE(engine().load_scene(scene));
        engine().run_frames(2);
    }

    // Delivers a native message the way the host service does: posted, then a frame.
    void post(const std::string& method, const std::string& argument = {}) {
        engine().post_message("VoxEvents", method, argument);
        engine().step();
    }

    // The plug-in's lines at `level`, without the prefix "VoxEvents: ".
    static std::vector<std::string> lines(platform::LogLevel level) {
        const std::string prefix = "VoxEvents: ";
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == level && r.message.rfind(prefix, 0) == 0)
                out.push_back(r.message.substr(prefix.size()));
        return out;
    }
    static std::vector<std::string> logs() { return lines(platform::LogLevel::log); }
    static std::vector<std::string> errors() { return lines(platform::LogLevel::error); }

    std::filesystem::path dir;
    int today = 100;  // the device's day of the year
    RecordingBridge* bridge = nullptr;

private:
    // An engine on the simulated clock (60 frames a second) in the boot scene, with the game's scenes
    // and a connected 1280 x 720 device.
    void make_engine() {
        VoxEvents::VoxEvents::todayProvider = [this] { return today; };
        VoxEvents::VoxEvents::SeedRandom(7);
        engine_ = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        for (const char* name : {"SceneCustomCode", "loading", "menu", "level", "A", "B"})
            engine_->register_scene(name, [](platform::Engine&) {});
        engine_->register_scene("quiet",
                                [](platform::Engine& e) { e.create_object("NoNewSceneInterstitial"); });
        engine_->device().set_screen_size(1280, 720);
        engine_->device().set_reachability(platform::NetworkReachability::reachable_via_local_area_network);
        engine_->load_scene("SceneCustomCode");
    }

    std::unique_ptr<platform::Engine> engine_;
};

}  // namespace events_test
