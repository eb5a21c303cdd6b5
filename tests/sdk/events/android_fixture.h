#pragma once
// The host's Java service com.nimbo.events.Event for tests: its script and record through the Java
// bridge (event_service), and a fresh "process" with the Android bridge selected, the service reset
// to manual time and its messages routed to an engine on the simulated clock (AndroidTest).
//
// Scenario tests with their own fixture use event_service directly:
//   platform::settings::set("native_host", "jvm");   // NativeBridge picks the Android bridge
//   VoxEvents::NativeBridge::ResetForTests();
//   event_service::fresh();                           // reset + manual time
//   platform::route_java_messages(engine);            // outside a frame
//   event_service::script_rewarded_video(true, 0, 500, 5, true);
//   ... event_service::flush(); engine.step();        // the answers due now reach the scene
//   ... event_service::advance(500); engine.step();   // the ones 500 ms later
//   EXPECT_EQ(event_service::record()[0], event_service::record_line("addAdListener", R"("VoxEvents",
//   "banner")"));
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/java/java_bridge.h"
#include "platform/java/java_messages.h"
#include "sdk/events/native_bridge.h"

namespace events_test {

namespace event_service {

inline constexpr const char* CLASS_NAME = "com.nimbo.events.Event";

inline platform::JavaClass java() { return platform::JavaClass::bind(CLASS_NAME); }

inline std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A line of the record: `args` is the JSON inside the brackets (R"("VoxEvents", "banner")").
inline std::string record_line(const std::string& method, const std::string& args = {}) {
    return R"({"class": "com.nimbo.events.Event", "method": ")" + method + R"(", "args": [)" + args + "]}";
}

// --- time
inline void reset() { java().call_static_void("reset", "()V"); }
inline void set_manual_time(bool manual) { java().call_static_void("setManualTime", "(Z)V", {manual}); }
// reset() and manual time: nothing goes out until flush() or advance().
inline void fresh() {
    reset();
    set_manual_time(true);
}
// Answers due now are sent (they reach the scene at the engine's next frame); returns how many
// messages went out.
inline int flush() { return java().call_static_int("flush", "()I"); }
inline int advance(std::int32_t ms) { return java().call_static_int("advance", "(I)I", {ms}); }
// Real time: waits until nothing is pending.
inline bool await_idle(std::int32_t timeout_ms) {
    return java().call_static_bool("awaitIdle", "(I)Z", {timeout_ms});
}
inline int pending() { return java().call_static_int("pendingAnswers", "()I"); }

// --- reading
inline std::vector<std::string> record() {
    return split_lines(java().call_static_string("record", "()Ljava/lang/String;"));
}
inline void clear_record() { java().call_static_void("clearRecord", "()V"); }
inline void set_record_file(const std::string& path) {
    java().call_static_void("setRecordFile", "(Ljava/lang/String;)V", {path});
}
// What the service sent: {"object": ..., "method": ..., "message": ..., "thread": ...} per line.
inline std::vector<std::string> sent() {
    return split_lines(java().call_static_string("sentMessages", "()Ljava/lang/String;"));
}
inline std::string listeners(const std::string& kind) {
    return java().call_static_string("listeners", "(Ljava/lang/String;)Ljava/lang/String;", {kind});
}

// --- script (see the class comment of com.nimbo.events.Event)
inline void script_interstitial(bool available, std::int32_t load_ms, std::int32_t show_ms) {
    java().call_static_void("scriptInterstitial", "(ZII)V", {available, load_ms, show_ms});
}
inline void script_rewarded_video(bool available, std::int32_t load_ms, std::int32_t show_ms,
                                  std::int32_t reward, bool watched_to_end) {
    java().call_static_void("scriptRewardedVideo", "(ZIIIZ)V",
                            {available, load_ms, show_ms, reward, watched_to_end});
}
inline void set_commercial(bool commercial) {
    java().call_static_void("setCommercial", "(Z)V", {commercial});
}
inline void set_show_on_new_scene(bool show) { java().call_static_void("setShowOnNewScene", "(Z)V", {show}); }
inline void set_interstitial_listener_ready(bool ready) {
    java().call_static_void("setInterstitialListenerReady", "(Z)V", {ready});
}
inline void set_banner_size(std::int32_t width, std::int32_t height) {
    java().call_static_void("setBannerSize", "(II)V", {width, height});
}
inline void set_policy_ready(bool ready) { java().call_static_void("setPolicyReady", "(Z)V", {ready}); }
inline void set_policy_links(const std::string& privacy, const std::string& eula, const std::string& tos) {
    java().call_static_void("setPolicyLinks", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                            {privacy, eula, tos});
}
inline void set_register_text(const std::string& text) {
    java().call_static_void("setRegisterText", "(Ljava/lang/String;)V", {text});
}
inline void set_policy_answer(const std::string& event, std::int32_t delay_ms) {
    java().call_static_void("setPolicyAnswer", "(Ljava/lang/String;I)V", {event, delay_ms});
}
inline void policy_event(const std::string& event, const std::string& type, std::int32_t delay_ms) {
    java().call_static_void("policyEvent", "(Ljava/lang/String;Ljava/lang/String;I)V",
                            {event, type, delay_ms});
}
// An error text of std::nullopt leaves the key out of the message.
inline void set_share_result(const std::string& result, const std::optional<std::string>& error_text) {
    if (error_text)
        java().call_static_void("setShareResult", "(Ljava/lang/String;Ljava/lang/String;)V",
                                {result, *error_text});
    else
        java().call_static_void("setShareResult", "(Ljava/lang/String;Ljava/lang/String;)V",
                                {result, platform::JavaObject()});
}
inline void set_reachable(bool reachable) { java().call_static_void("setReachable", "(Z)V", {reachable}); }
inline void set_reachability_answer(const std::string& text) {
    java().call_static_void("setReachabilityAnswer", "(Ljava/lang/String;)V", {text});
}
inline void set_interval_unit_ms(std::int32_t ms) {
    java().call_static_void("setIntervalUnitMs", "(I)V", {ms});
}
inline void set_social_networks(const std::string& json) {
    java().call_static_void("setSocialNetworks", "(Ljava/lang/String;)V", {json});
}
inline void set_disable_ad_answer(const std::string& answer) {
    java().call_static_void("setDisableAdAnswer", "(Ljava/lang/String;)V", {answer});
}
inline void set_enable_ad_answer(const std::string& answer) {
    java().call_static_void("setEnableAdAnswer", "(Ljava/lang/String;)V", {answer});
}
inline void set_ad_disabled(bool disabled) { java().call_static_void("setAdDisabled", "(Z)V", {disabled}); }
inline void set_answer_delay(std::int32_t ms) { java().call_static_void("setAnswerDelay", "(I)V", {ms}); }
inline void require_listeners(bool required) {
    java().call_static_void("requireListeners", "(Z)V", {required});
}
// A click on the cross promotion enabled last; false when none was.
inline bool cross_click() { return java().call_static_bool("crossClick", "()Z"); }
inline void send_later(const std::string& object, const std::string& method, const std::string& message,
                       std::int32_t delay_ms) {
    java().call_static_void("sendLater", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
                            {object, method, message, delay_ms});
}
inline void fail_next_call(const std::string& message) {
    java().call_static_void("failNextCall", "(Ljava/lang/String;)V", {message});
}
inline void fail_method(const std::string& method, const std::string& message) {
    java().call_static_void("failMethod", "(Ljava/lang/String;Ljava/lang/String;)V", {method, message});
}

}  // namespace event_service

// A scene object's receiver of the service's messages: every message by name, with the thread it
// was delivered on.
class NativeInbox : public platform::ComponentOf<NativeInbox> {
public:
    struct Received {
        std::string method;
        std::string argument;
        std::thread::id thread;
        bool operator==(const Received&) const = default;
    };
    static inline std::vector<Received> received;  // cleared by AndroidTest

    NativeInbox() {
        for (const char* method : {"onAdEvent", "onPolicyHandler", "onShareHandler", "onInternetConnection",
                                   "onInterstitialLoaded", "onInterstitialFailed", "onCrossClicked",
                                   "AdDisabledMessageHandler", "AdEnabledMessageHandler"}) {
            register_method(method,
                            [name = std::string(method)](platform::Component&, const std::string& argument) {
                                received.push_back({name, argument, std::this_thread::get_id()});
                            });
        }
    }
    NativeInbox(const NativeInbox&) = default;

    // "method(argument)" of each message received, in order.
    static std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& r : received) out.push_back(r.method + "(" + r.argument + ")");
        return out;
    }
};

// A fresh "process" with the Java service: the Android bridge selected, the service reset to manual
// time, its messages routed to this test's engine.
class AndroidTest : public ::testing::Test {
protected:
    AndroidTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::settings::unset("java_disable");
        platform::settings::set("native_host", "jvm");
        VoxEvents::NativeBridge::ResetForTests();
        NativeInbox::received.clear();
        engine.device().set_screen_size(1280, 720);
        platform::route_java_messages(engine);
        event_service::fresh();
        platform::Log::instance().clear_history();
    }
    ~AndroidTest() override {
        platform::settings::unset("java_disable");
        event_service::reset();
        platform::settings::unset("native_host");
        VoxEvents::NativeBridge::ResetForTests();
        NativeInbox::received.clear();
    }

    // The engine log's lines at `level`, as written.
    static std::vector<std::string> logged(platform::LogLevel level) {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == level) out.push_back(r.message);
        return out;
    }
    static std::vector<std::string> exceptions() { return logged(platform::LogLevel::exception); }

    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
};

}  // namespace events_test
