// The Android bridge against the host's Java service: every operation through the façade reaches
// com.nimbo.events.Event with its arguments and brings its scripted result back, with its debug
// line; failures are logged, never thrown.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "sdk/events/android_bridge.h"
#include "tests/sdk/events/android_fixture.h"

namespace events_test {
namespace {

using platform::LogLevel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using VoxEvents::AndroidBridge;
using VoxEvents::NativeBridge;

// Booleans are written with a capital, as in the bridge's debug lines ("IsAdDisabled: True"). The
// service's record uses Java's lower case instead, as in setBannerVisible with true.
std::string text(bool value) { return value ? "True" : "False"; }
std::string text(std::int32_t value) { return std::to_string(value); }

// One row of the operation table. Two tests run the whole table, once with DebugMode on and once
// with it off, and compare each call's result and what the service recorded. The rows are not
// independent: some read state that an earlier row scripted, so they have to run from first to
// last on one service.
struct Case {
    const char* operation;
    // Any scripting the operation needs happens inside this function, just before the call, so
    // building the table does not touch the service.
    std::function<std::string()> call;  // runs the operation through the façade; its result as text
    std::string record;                 // the line the service records; empty: the call stays local
    std::string result;
    // The list is compared as a whole, so a missing, extra or reordered line fails the row.
    std::vector<std::string> lines;  // the log-level lines, as written, with DebugMode on
};

// Every operation in slot order, each after the script it needs; the results differ from the
// defaults wherever the service allows it.
std::vector<Case> every_operation() {
    namespace svc = event_service;
    // Most lines open with this prefix. The listener attempt and the consent queries are spelled
    // out in their rows because they differ.
    const std::string P = "VoxEvents: Call Android. ";
    // An operation without a result is written as `return call(), "";`: the comma operator runs
    // the call, drops its void result and yields the empty text that the row expects. When adding
    // or moving a row, keep the pairs in order: the delay is set before it is read, and the banner
    // size and policy links are scripted by the first row that reads them.
    return {
        {"NewSceneEvent",
         [] { return NativeBridge::NewSceneEvent(), ""; },
         svc::record_line("newScene"),
         "",
         {P + "NewScene. From: com.nimbo.events.Event.newScene"}},
        {"PauseSceneEvent",
         [] { return NativeBridge::PauseSceneEvent(), ""; },
         svc::record_line("pauseScene"),
         "",
         {P + "PauseSceneEvent"}},
        {"ResumeSceneEvent",
         [] { return NativeBridge::ResumeSceneEvent(), ""; },
         svc::record_line("resumeScene"),
         "",
         {P + "ResumeSceneEvent"}},
        {"ApplicationInactiveEvent",
         [] { return NativeBridge::ApplicationInactiveEvent(), ""; },
         svc::record_line("applicationInactive"),
         "",
         {P + "ApplicationInactiveEvent"}},
        {"OrientationChangeEvent",
         [] { return NativeBridge::OrientationChangeEvent(), ""; },
         "",
         "",
         {P + "OrientationChangeEvent. orientation: LandscapeLeft"}},
        {"AddAdListener",
         [] { return NativeBridge::AddAdListener("VoxEvents", "banner"), ""; },
         svc::record_line("addAdListener", R"("VoxEvents", "banner")"),
         "",
         {"VoxEvents: TRYING TO ADD LISTENER",
          P + "AddAdListener. gameObjectName: VoxEvents; bannerType: banner"}},
        {"RemoveAdListener",
         [] { return NativeBridge::RemoveAdListener("Holder", "video"), ""; },
         svc::record_line("removeAdListener", R"("Holder", "video")"),
         "",
         {P + "RemoveAdListener. gameObjectName: Holder; bannerType: video"}},
        {"EnableCross",
         [] { return NativeBridge::EnableCross("VoxEvents"), ""; },
         svc::record_line("enableCross", R"("VoxEvents", "onCrossClicked")"),
         "",
         {P + "EnableCross. gameObjectName: VoxEvents"}},
        {"IsAdDisabled",
         [] {
             // With the service set to true, a bridge that fell back to false would be noticed.
             svc::set_ad_disabled(true);
             return text(NativeBridge::IsAdDisabled());
         },
         svc::record_line("isAdDisabled"),
         "True",
         {P + "IsAdDisabled: True"}},
        {"DisableAd",
         [] { return NativeBridge::DisableAd("VoxEvents"), ""; },
         svc::record_line("disableAd", R"("VoxEvents", "AdDisabledMessageHandler")"),
         "",
         {P + "DisableAd. gameObjectName: VoxEvents"}},
        {"EnableAd",
         [] { return NativeBridge::EnableAd("VoxEvents"), ""; },
         svc::record_line("enableAd", R"("VoxEvents", "AdEnabledMessageHandler")"),
         "",
         {P + "EnableAd. gameObjectName: VoxEvents"}},
        {"SetBannerVisible",
         [] { return NativeBridge::SetBannerVisible(true), ""; },
         svc::record_line("setBannerVisible", "true"),
         "",
         {P + "SetBannerVisible to True"}},
        {"SetInterstitialListener",
         [] { return text(NativeBridge::SetInterstitialListener("Popup")); },
         svc::record_line("setInterstitialListener", R"("Popup")"),
         "True",
         {P + "SetInterstitialListener. gameObjectName: Popup"}},
        {"RemoveInterstitialListener",
         [] { return NativeBridge::RemoveInterstitialListener(), ""; },
         svc::record_line("removeInterstitialListener"),
         "",
         {P + "RemoveInterstitialListener"}},
        {"IsInterstitialReady",
         [] {
             // The interstitial is due after 0 ms, but flush() is still needed to let the service
             // act on that before it is asked. The next row shows this same ad.
             svc::script_interstitial(true, 0, 0);
             svc::flush();
             return text(NativeBridge::IsInterstitialReady());
         },
         svc::record_line("isInterstitialReady"),
         "True",
         {P + "IsInterstitialReady: True"}},
        {"ShowInterstitial",
         [] { return NativeBridge::ShowInterstitial(), ""; },
         svc::record_line("showInterstitial"),
         "",
         {P + "ShowInterstitial"}},
        {"setInterstitialDelay",
         [] { return text(NativeBridge::setInterstitialDelay(45)); },
         svc::record_line("setInterstitialDelay", "45"),
         "True",
         {P + "setInterstitialDelay: True"}},
        {"getCurrentInterstitialDelay",
         [] { return text(NativeBridge::getCurrentInterstitialDelay()); },
         svc::record_line("getCurrentInterstitialDelay"),
         "45",
         {P + "getCurrentInterstitialDelay: 45"}},
        {"TimeAfterInterstitial",
         [] {
             // The count runs from the ShowInterstitial row above. No row in between moves the
             // service's time, so 7000 ms come back as 7 whole seconds.
             svc::advance(7000);
             return text(NativeBridge::TimeAfterInterstitial());
         },
         svc::record_line("timeAfterInterstitial"),
         "7",
         {P + "TimeAfterInterstitial: 7"}},
        {"ShowRewardedVideo",
         [] { return NativeBridge::ShowRewardedVideo(), ""; },
         svc::record_line("showRewardedVideo"),
         "",
         {P + "ShowRewardedVideo"}},
        {"IsRewardedVideoReady",
         [] {
             // As with the interstitial, flush() makes the video ready before the query. The
             // ShowRewardedVideo row above ran with no video scripted; its call is recorded all
             // the same.
             svc::script_rewarded_video(true, 0, 0, 5, true);
             svc::flush();
             return text(NativeBridge::IsRewardedVideoReady());
         },
         svc::record_line("isRewardedVideoReady"),
         "True",
         {P + "IsRewardedVideoReady: True"}},
        {"IsCommercialReady",
         [] {
             // Facade, Java method and debug line each use another name here: IsCommercialReady,
             // isCommercialInterstitialReady and IS_COMMERCIAL_READY.
             svc::set_commercial(true);
             return text(NativeBridge::IsCommercialReady());
         },
         svc::record_line("isCommercialInterstitialReady"),
         "True",
         {P + "IS_COMMERCIAL_READY: True"}},
        {"GetBannerWidth",
         [] {
             // One call scripts both sizes, and the GetBannerHeight row below relies on the 90.
             // The debug lines of these two rows carry no value, unlike those of the delay rows.
             svc::set_banner_size(728, 90);
             return text(NativeBridge::GetBannerWidth());
         },
         svc::record_line("getBannerWidth"),
         "728",
         {P + "GetBannerWidth"}},
        {"GetBannerHeight",
         [] { return text(NativeBridge::GetBannerHeight()); },
         svc::record_line("getBannerHeight"),
         "90",
         {P + "GetBannerHeight"}},
        {"ShowPolicyContent",
         [] { return NativeBridge::ShowPolicyContent(), ""; },
         svc::record_line("showPolicyContent"),
         "",
         {P + "ShowPolicyContent"}},
        {"ShowRegisterPolicyContent",
         [] { return NativeBridge::ShowRegisterPolicyContent(), ""; },
         svc::record_line("showRegisterPolicyContent"),
         "",
         {P + "ShowRegisterPolicyContent"}},
        {"GetPrivacyUrl",
         [] {
             // All three links are scripted here, each different, so the two rows below would
             // notice a bridge that mixed up the getters.
             svc::set_policy_links("https://p.example/privacy", "https://p.example/eula",
                                   "https://p.example/tos");
             return NativeBridge::GetPrivacyUrl();
         },
         svc::record_line("getPrivacyUrl"),
         "https://p.example/privacy",
         {P + "GetPrivacyUrl"}},
        {"GetEulaUrl",
         [] { return NativeBridge::GetEulaUrl(); },
         svc::record_line("getEulaUrl"),
         "https://p.example/eula",
         {P + "GetEulaUrl"}},
        {"GetTosUrl",
         [] { return NativeBridge::GetTosUrl(); },
         svc::record_line("getTosUrl"),
         "https://p.example/tos",
         {P + "GetTosUrl"}},
        {"GetRegisterText",
         [] {
             // Cyrillic letters and angle quotes show that text outside ASCII comes back from Java
             // unchanged.
             svc::set_register_text("Регистрация «да»");
             return NativeBridge::GetRegisterText();
         },
         svc::record_line("getRegisterText"),
         "Регистрация «да»",
         {P + "GetRegisterText"}},
        {"IsPolicyReady",
         [] {
             svc::set_policy_ready(true);
             return text(NativeBridge::IsPolicyReady());
         },
         svc::record_line("isPolicyReady"),
         "True",
         {P + "IsPolicyReady: True"}},
        // The consent queries answer without Java, on the engine log without the plug-in's prefix.
        {"StartGDPR", [] { return NativeBridge::StartGDPR(), ""; }, "", "", {"Call Android. StartGDPR"}},
        {"IsPolicyShown",
         [] { return text(NativeBridge::IsPolicyShown()); },
         "",
         "False",
         {"Call Android. IsPolicyShown"}},
        {"IsBasePolicyRequired",
         [] { return text(NativeBridge::IsBasePolicyRequired()); },
         "",
         "False",
         {"Call Android. IsBasePolicyRequired"}},
        {"IsRegisterPolicyRequired",
         [] { return text(NativeBridge::IsRegisterPolicyRequired()); },
         "",
         "False",
         {"Call Android. IsRegisterPolicyRequired"}},
        {"IsBasePolicyAccepted",
         [] { return text(NativeBridge::IsBasePolicyAccepted()); },
         "",
         "False",
         {"Call Android. IsBasePolicyAccepted"}},
        {"IsRegisterPolicyAccepted",
         [] { return text(NativeBridge::IsRegisterPolicyAccepted()); },
         "",
         "False",
         {"Call Android. IsRegisterPolicyAccepted"}},
        {"IsRegisterPolicyRevoked",
         [] { return text(NativeBridge::IsRegisterPolicyRevoked()); },
         "",
         "False",
         {"Call Android. IsRegisterPolicyRevoked"}},
        {"GetPolicyError",
         [] { return NativeBridge::GetPolicyError(); },
         "",
         "",
         {"Call Android. GetPolicyError"}},
        {"CheckInternetAccess",
         [] { return NativeBridge::CheckInternetAccess("https://check.example/"), ""; },
         svc::record_line("checkInternetAccess", R"("https://check.example/")"),
         "",
         {P + "CheckInternetAccess"}},
        {"StartInternetChecking",
         [] { return NativeBridge::StartInternetChecking("https://check.example/", 30), ""; },
         svc::record_line("startInternetChecking", R"("https://check.example/", 30)"),
         "",
         {P + "StartInternetChecking"}},
        {"StopInternetChecking",
         [] { return NativeBridge::StopInternetChecking(), ""; },
         svc::record_line("stopInternetChecking"),
         "",
         {P + "StopInternetChecking"}},
        {"GetSocialNetworks",
         [] {
             // The service answers with a JSON array in one string and the bridge splits it into
             // names. Ending each name with a semicolon keeps number and order visible: two names
             // give "ok;vk;".
             svc::set_social_networks(R"(["ok","vk"])");
             std::string joined;
             for (const auto& name : NativeBridge::GetSocialNetworks()) joined += name + ";";
             return joined;
         },
         svc::record_line("getSocialNetworks"),
         "ok;vk;",
         {P + "GetSocialNetworks"}},
        {"Share",
         [] {
             // The parameters go in as url, text and are recorded sorted by key as text, url. The
             // percent sign and the Cyrillic text have to arrive as written.
             return NativeBridge::Share("vk", {{"url", "https://x.example/"}, {"text", "Мой счёт: 97%"}}), "";
         },
         svc::record_line("share", R"("vk", {"text": "Мой счёт: 97%", "url": "https://x.example/"})"),
         "",
         {P + "Share"}},
    };
}

// Adds access to the bridge object itself, for tests that look at whether the Java class is bound.
class AndroidBridgeTest : public AndroidTest {
protected:
    // A cast to a reference throws std::bad_cast if another kind of bridge is installed, so a
    // wrong set-up fails the test at once.
    static AndroidBridge& android() { return dynamic_cast<AndroidBridge&>(NativeBridge::nativeBridge()); }
};

TEST_F(AndroidBridgeTest, EveryOperationReachesTheServiceAndBringsItsResultBackWithItsDebugLine) {
    // Needed for the expected lines: with DebugMode off nearly all of them would be missing.
    NativeBridge::SetDebugMode(true);
    for (const Case& c : every_operation()) {
        SCOPED_TRACE(c.operation);
        // Record and log are emptied before each row, so the exact comparisons below see this
        // operation alone and not the rows before it.
        event_service::clear_record();
        platform::Log::instance().clear_history();
        // This comparison makes the call, so it has to come before the checks on the record and
        // the log.
        EXPECT_EQ(c.call(), c.result);
        // A row without a record line must leave the service untouched. For the others ElementsAre
        // allows exactly one recorded call, so an operation that reached Java twice would fail.
        if (c.record.empty())
            EXPECT_THAT(event_service::record(), IsEmpty());
        else
            EXPECT_THAT(event_service::record(), ElementsAre(c.record));
        EXPECT_EQ(logged(LogLevel::log), c.lines);
        EXPECT_THAT(exceptions(), IsEmpty());
    }
}

TEST_F(AndroidBridgeTest, WithDebugModeOffOnlyTheListenerAttemptIsWritten) {
    // The test relies on DebugMode being off from the start and does not switch it off itself.
    ASSERT_FALSE(NativeBridge::GetDebugMode());
    // Counts the rows that should reach Java. Nothing is cleared between rows here, so the checks
    // after the loop cover the whole run.
    std::size_t calls = 0;
    for (const Case& c : every_operation()) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.call(), c.result);
        if (!c.record.empty()) ++calls;
    }
    // The table holds one AddAdListener row, hence one line. It is written whatever DebugMode
    // says.
    EXPECT_THAT(logged(LogLevel::log), ElementsAre("VoxEvents: TRYING TO ADD LISTENER"));
    // One recorded line for each row counted shows that the debug setting does not change which
    // calls reach the service.
    EXPECT_EQ(event_service::record().size(), calls);
    EXPECT_THAT(exceptions(), IsEmpty());
}

TEST_F(AndroidBridgeTest, TheClassIsBoundByTheFirstOperationThatReachesJava) {
    // The bridge starts unbound; the context is filled only when an operation needs Java.
    EXPECT_FALSE(android().playerActivityContext);
    NativeBridge::IsPolicyShown();  // answered locally
    NativeBridge::OrientationChangeEvent();
    EXPECT_FALSE(android().playerActivityContext);
    // The first call here that goes to Java, and so the one that binds the class.
    NativeBridge::PauseSceneEvent();
    ASSERT_TRUE(android().playerActivityContext);
    EXPECT_EQ(android().playerActivityContext->name(), "com.nimbo.events.Event");
}

TEST_F(AndroidBridgeTest, ShareBeforeAnyBindDoesNothingButItsLine) {
    NativeBridge::SetDebugMode(true);
    // Share does not bind the class itself. With no earlier call to Java it writes its debug line
    // and stops there, with no record and no exception.
    NativeBridge::Share("vk", {{"text", "hi"}});
    EXPECT_FALSE(android().playerActivityContext);
    EXPECT_THAT(event_service::record(), IsEmpty());
    EXPECT_THAT(logged(LogLevel::log), ElementsAre("VoxEvents: Call Android. Share"));
    EXPECT_THAT(exceptions(), IsEmpty());

    // Any operation that binds would do. After it the same bridge sends a share through, and an
    // empty parameter list is recorded as {}.
    NativeBridge::NewSceneEvent();
    NativeBridge::Share("fb", {});
    EXPECT_THAT(event_service::record(), ElementsAre(event_service::record_line("newScene"),
                                                     event_service::record_line("share", R"("fb", {})")));
}

TEST_F(AndroidBridgeTest, AMissingJavaClassLogsOneExceptionPerCallAndAnswersFalse) {
    // Stands in for a missing class: each attempt to reach Java now fails.
    platform::settings::set("java_disable", "1");
    NativeBridge::SetDebugMode(true);
    EXPECT_FALSE(NativeBridge::IsInterstitialReady());
    // The second call shows that a failure is not remembered silently: it logs an exception of its
    // own and again answers false.
    EXPECT_FALSE(NativeBridge::IsInterstitialReady());
    EXPECT_EQ(exceptions().size(), 2u);
    EXPECT_THAT(exceptions()[0], HasSubstr("Java is disabled"));
    // The debug line is still written after a failure and reports the fallback value.
    EXPECT_THAT(logged(LogLevel::log), ElementsAre("VoxEvents: Call Android. IsInterstitialReady: False",
                                                   "VoxEvents: Call Android. IsInterstitialReady: False"));
    // A failed bind must not leave a half-made context behind, or later calls would take the class
    // for bound.
    EXPECT_FALSE(android().playerActivityContext);
    platform::settings::unset("java_disable");
    EXPECT_THAT(event_service::record(), IsEmpty());
}

TEST_F(AndroidBridgeTest, AFailedListenerCallIsAnnouncedBeforeItsException) {
    platform::settings::set("java_disable", "1");
    NativeBridge::AddAdListener("VoxEvents", "policy");
    // Entries of all levels are gathered into one list because the order between plain lines and
    // the exception is the point here; logged() looks at one level only.
    std::vector<std::pair<LogLevel, std::string>> seen;
    for (const auto& r : platform::Log::instance().history()) seen.emplace_back(r.level, r.message);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(LogLevel::log, std::string("VoxEvents: TRYING TO ADD LISTENER")));
    // DebugMode was not switched on, so the notice of the failure, like that of the attempt, does
    // not depend on it.
    EXPECT_EQ(seen[1], std::make_pair(LogLevel::log, std::string("VoxEvents: EXCEPTION AT ADD LISTENER")));
    // Only the level is compared, which leaves the wording of the exception open.
    EXPECT_EQ(seen[2].first, LogLevel::exception);
}

TEST_F(AndroidBridgeTest, AJavaExceptionGivesTheNeutralResultOfEachKind) {
    // One method is made to fail for each kind of result: a number, a text, a boolean and none.
    event_service::fail_method("getBannerWidth", "no banner today");
    event_service::fail_method("getTosUrl", "no terms");
    event_service::fail_method("isAdDisabled", "unknown");
    event_service::fail_method("showInterstitial", "busy");
    // The service would now say true, so the false expected below can come only from the failed
    // call.
    event_service::set_ad_disabled(true);
    EXPECT_EQ(NativeBridge::GetBannerWidth(), 0);
    EXPECT_EQ(NativeBridge::GetTosUrl(), "");
    EXPECT_FALSE(NativeBridge::IsAdDisabled());
    // There is no result to check here; the call only has to return without throwing.
    NativeBridge::ShowInterstitial();
    const auto logged_exceptions = exceptions();
    // One exception for each failed call, in call order: entry 0 belongs to getBannerWidth and
    // entry 3 to showInterstitial.
    ASSERT_EQ(logged_exceptions.size(), 4u);
    EXPECT_THAT(logged_exceptions[0], HasSubstr("no banner today"));
    // The logged text keeps the Java exception's class name as well as its message.
    EXPECT_THAT(logged_exceptions[3], HasSubstr("java.lang.RuntimeException: busy"));
    EXPECT_THAT(event_service::record(), IsEmpty());  // a refused call is not recorded
    // The bridge goes on: the next call of another kind works.
    EXPECT_EQ(NativeBridge::GetBannerHeight(), 50);
}

TEST_F(AndroidBridgeTest, SocialNetworksComeBackAsTheNamesOfTheNativeArray) {
    // Pairs the service's raw answer with the names the caller should get.
    struct Row {
        std::string native;
        std::vector<std::string> names;
    };
    // An answer without names gives an empty list, not an error.
    for (const Row& row : {Row{"", {}}, Row{"[]", {}}, Row{R"(["twitter","vk"])", {"twitter", "vk"}}}) {
        SCOPED_TRACE(row.native);
        event_service::set_social_networks(row.native);
        EXPECT_EQ(NativeBridge::GetSocialNetworks(), row.names);
    }
}

// The record file named at the JVM's start by the setting "native_log": in a fresh process, as the
// JVM starts once per process.
TEST(AndroidRecordFile, TheNativeLogSettingNamesTheServicesRecordFile) {
    // In this style the child process starts the test program afresh and runs this test from its
    // top, instead of forking the parent. It therefore has no JVM left over from earlier tests,
    // and "native_log" can still take effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this line too, but finds the variable inherited from the parent and keeps
    // that path. Were the name built again, its other process id would give another file: with ids
    // 100 and 101, the parent would look for a name ending in 100 while the child wrote to one
    // ending in 101.
    if (!std::getenv("MR_NATIVE_LOG")) {
        const auto name = "vox_events_native_log_" + std::to_string(::getpid());
        ::setenv("MR_NATIVE_LOG", (std::filesystem::temp_directory_path() / name).c_str(), 1);
    }
    const std::filesystem::path file = std::getenv("MR_NATIVE_LOG");
    // Clears a file left by an earlier run. The child also does this, but before its first call is
    // recorded, so nothing it writes is lost.
    std::filesystem::remove(file);
    // The child uses a bridge of its own, without the fixture. AddAdListener goes first because
    // Share alone would not bind the class. Exit code 3 means the class was never bound, which
    // tells that failure apart from a wrong record.
    EXPECT_EXIT(
        {
            platform::Log::instance().set_echo_to_stderr(false);
            AndroidBridge bridge;
            bridge.AddAdListener("VoxEvents", "sharing");
            bridge.Share("vk", {{"a", "1"}});
            // The record is written as each call arrives. Leave at once: the share's answer may be
            // going out on the service's thread while a normal exit destroys the engine log.
            std::_Exit(bridge.playerActivityContext ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("MR_NATIVE_LOG");
    // By now the child has exited, so the file is complete when the parent reads it.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The list is exact: the file holds the child's two calls in order, one per line, and nothing
    // else.
    EXPECT_THAT(lines, ElementsAre(event_service::record_line("addAdListener", R"("VoxEvents", "sharing")"),
                                   event_service::record_line("share", R"("vk", {"a": "1"})")));
    // The file lies in the shared temporary directory, so the test takes it away again.
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace events_test
