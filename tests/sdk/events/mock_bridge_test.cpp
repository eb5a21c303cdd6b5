// The desktop simulation of the native service: its answers and lines, and switching ads off and
// on answered through the plug-in's handlers.
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/events/ad.h"
#include "sdk/events/mock_bridge.h"
#include "sdk/events/native_bridge.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using VoxEvents::MockBridge;

// Walks the shared log history once and copies out the messages of one level, oldest first, so a
// test can compare the whole sequence with ElementsAre. Entries of other levels are dropped, so an
// empty result doesn't mean that nothing was logged.
std::vector<std::string> logged(platform::LogLevel level) {
    std::vector<std::string> out;
    // The history belongs to the process-wide log and keeps growing until clear_history, so a
    // caller that expects exact lines has to clear it first.
    for (const auto& r : platform::Log::instance().history())
        if (r.level == level) out.push_back(r.message);
    return out;
}

// Spells a flag with a capital, as the bridge's own lines do ("IsAdDisabled: False"). The overload
// is chosen by the answer's type, so a query that began to return a number would give "0" here and
// fail its row instead of passing as "False".
std::string text(bool value) { return value ? "True" : "False"; }
std::string text(std::int32_t value) { return std::to_string(value); }

// One row of the table: an operation, its answer turned into text, and the line it should write.
// With the answers as text, operations returning nothing, a flag, a number or a string all fit in
// one loop.
struct MockCase {
    const char* operation;
    // An operation without an answer is written with the comma operator: the call runs first, then
    // "" is returned and becomes an empty std::string. The bridge is passed in, so the same rows
    // can run on any fixture's bridge.
    std::function<std::string(MockBridge&)> call;
    std::string result;
    std::string line;  // without "VoxEvents: "; empty: none
};

// The rows run in order on one bridge and must not disturb each other. DisableAd and EnableAd are
// left out because they would change what the IsAdDisabled row expects; they have tests of their
// own. The delay rows show that the simulation keeps its fixed delay: setInterstitialDelay(30)
// answers False, and the row after it still expects 60.
std::vector<MockCase> mock_cases() {
    // The common start of the lines. The test puts "VoxEvents: " in front, so the first row stands
    // for "VoxEvents: Call Mock. NewSceneEvent".
    const std::string M = "Call Mock. ";
    return {
        {"NewSceneEvent", [](MockBridge& b) { return b.NewSceneEvent(), ""; }, "", M + "NewSceneEvent"},
        {"PauseSceneEvent", [](MockBridge& b) { return b.PauseSceneEvent(), ""; }, "", M + "PauseSceneEvent"},
        {"ResumeSceneEvent", [](MockBridge& b) { return b.ResumeSceneEvent(), ""; }, "",
         M + "ResumeSceneEvent"},
        {"ApplicationInactiveEvent", [](MockBridge& b) { return b.ApplicationInactiveEvent(), ""; }, "",
         M + "ApplicationInactiveEvent"},
        {"OrientationChangeEvent", [](MockBridge& b) { return b.OrientationChangeEvent(), ""; }, "",
         M + "OrientationChangeEvent. orientation: Portrait"},
        {"AddAdListener", [](MockBridge& b) { return b.AddAdListener("VoxEvents", "policy"), ""; }, "",
         M + "AddAdListener. gameObjectName: VoxEvents; bannerType: policy"},
        {"RemoveAdListener", [](MockBridge& b) { return b.RemoveAdListener("VoxEvents", "banner"), ""; }, "",
         M + "RemoveAdListener. gameObjectName: VoxEvents; bannerType: banner"},
        {"EnableCross", [](MockBridge& b) { return b.EnableCross("VoxEvents"), ""; }, "",
         M + "EnableCross. gameObjectName: VoxEvents"},
        {"IsAdDisabled", [](MockBridge& b) { return text(b.IsAdDisabled()); }, "False",
         M + "IsAdDisabled: False"},
        {"SetBannerVisible", [](MockBridge& b) { return b.SetBannerVisible(false), ""; }, "",
         M + "SetBannerVisible to False"},
        {"SetInterstitialListener", [](MockBridge& b) { return text(b.SetInterstitialListener("Popup")); },
         "False", M + "SetInterstitialListener. gameObjectName: Popup"},
        {"RemoveInterstitialListener", [](MockBridge& b) { return b.RemoveInterstitialListener(), ""; }, "",
         M + "RemoveInterstitialListener"},
        {"IsInterstitialReady", [](MockBridge& b) { return text(b.IsInterstitialReady()); }, "False",
         M + "IsInterstitialReady: False"},
        {"ShowInterstitial", [](MockBridge& b) { return b.ShowInterstitial(), ""; }, "",
         M + "ShowInterstitial"},
        {"setInterstitialDelay", [](MockBridge& b) { return text(b.setInterstitialDelay(30)); }, "False",
         M + "setInterstitialDelay: False"},
        {"getCurrentInterstitialDelay", [](MockBridge& b) { return text(b.getCurrentInterstitialDelay()); },
         "60", M + "getCurrentInterstitialDelay: 60"},
        {"TimeAfterInterstitial", [](MockBridge& b) { return text(b.TimeAfterInterstitial()); }, "0",
         M + "TimeAfterInterstitial: 0"},
        {"ShowRewardedVideo", [](MockBridge& b) { return b.ShowRewardedVideo(), ""; }, "",
         M + "ShowRewardedVideo"},
        {"IsRewardedVideoReady", [](MockBridge& b) { return text(b.IsRewardedVideoReady()); }, "False",
         M + "IsRewardedVideoReady: False"},
        {"IsCommercialReady", [](MockBridge& b) { return text(b.IsCommercialReady()); }, "False",
         M + "IsCommercialReady: False"},
        // 1000 / 2 and 1000 * 50 / 320 = 156.25, truncated.
        {"GetBannerWidth", [](MockBridge& b) { return text(b.GetBannerWidth()); }, "500",
         M + "GetBannerWidth"},
        {"GetBannerHeight", [](MockBridge& b) { return text(b.GetBannerHeight()); }, "156",
         M + "GetBannerHeight"},
        {"ShowPolicyContent", [](MockBridge& b) { return b.ShowPolicyContent(), ""; }, "",
         M + "ShowPolicyContent"},
        {"ShowRegisterPolicyContent", [](MockBridge& b) { return b.ShowRegisterPolicyContent(), ""; }, "",
         M + "ShowRegisterPolicyContent"},
        {"GetPrivacyUrl", [](MockBridge& b) { return b.GetPrivacyUrl(); }, "", M + "GetPrivacyUrl"},
        {"GetEulaUrl", [](MockBridge& b) { return b.GetEulaUrl(); }, "", M + "GetEulaUrl"},
        {"GetTosUrl", [](MockBridge& b) { return b.GetTosUrl(); }, "", M + "GetTosUrl"},
        {"GetRegisterText", [](MockBridge& b) { return b.GetRegisterText(); }, "", M + "GetRegisterText"},
        {"IsPolicyReady", [](MockBridge& b) { return text(b.IsPolicyReady()); }, "False",
         M + "IsPolicyReady: False"},
        {"StartGDPR", [](MockBridge& b) { return b.StartGDPR(), ""; }, "", M + "StartGDPR"},
        {"IsPolicyShown", [](MockBridge& b) { return text(b.IsPolicyShown()); }, "False",
         M + "IsPolicyShown"},
        {"IsBasePolicyRequired", [](MockBridge& b) { return text(b.IsBasePolicyRequired()); }, "False",
         M + "IsBasePolicyRequired"},
        {"IsRegisterPolicyRequired", [](MockBridge& b) { return text(b.IsRegisterPolicyRequired()); },
         "False", M + "IsRegisterPolicyRequired"},
        {"IsBasePolicyAccepted", [](MockBridge& b) { return text(b.IsBasePolicyAccepted()); }, "False",
         M + "IsBasePolicyAccepted"},
        {"IsRegisterPolicyAccepted", [](MockBridge& b) { return text(b.IsRegisterPolicyAccepted()); },
         "False", M + "IsRegisterPolicyAccepted"},
        {"IsRegisterPolicyRevoked", [](MockBridge& b) { return text(b.IsRegisterPolicyRevoked()); }, "False",
         M + "IsRegisterPolicyRevoked"},
        {"GetPolicyError", [](MockBridge& b) { return b.GetPolicyError(); }, "", M + "GetPolicyError"},
        {"CheckInternetAccess", [](MockBridge& b) { return b.CheckInternetAccess("https://c.example/"), ""; },
         "", M + "CheckInternetAccess"},
        {"StartInternetChecking",
         [](MockBridge& b) { return b.StartInternetChecking("https://c.example/", 5), ""; }, "",
         M + "StartInternetChecking"},
        {"StopInternetChecking", [](MockBridge& b) { return b.StopInternetChecking(), ""; }, "",
         M + "StopInternetChecking"},
        {"GetSocialNetworks", [](MockBridge& b) { return b.GetSocialNetworks(); },
         R"(["facebook","vk","twitter"])", ""},
        {"Share",
         [](MockBridge& b) {
             // The inner braces build a parameter set with the one entry k = v. Neither the
             // network nor the parameters appear in the expected line, which is just the
             // operation's name.
             return b.Share("vk", {{"k", "v"}}), "";
         },
         "", M + "Share"},
    };
}

// Holds an engine and a bare bridge, with no plug-in started. Members are built in order of
// declaration and destroyed in reverse, so the engine exists before the bridge and outlives it.
class MockBridgeTest : public ::testing::Test {
protected:
    // The body runs after both members are built. Clearing the history comes last, so that nothing
    // written while they were being set up is left for a test that expects an empty log.
    MockBridgeTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        // The banner rows of the table depend on this width: another value would change their 500
        // and 156. The height plays no part in either number.
        engine.device().set_screen_size(1000, 1600);
        platform::Log::instance().clear_history();
    }
    platform::Engine engine;
    MockBridge bridge;
};

// Runs the table with logging switched on and checks both halves of each row: the answer, and that
// exactly one line was written, or none.
TEST_F(MockBridgeTest, EachOperationAnswersAndWritesItsLine) {
    bridge.DebugMode = true;
    for (const MockCase& c : mock_cases()) {
        SCOPED_TRACE(c.operation);
        // Needed before each call, because ElementsAre with a single line would fail on lines left
        // by the row before.
        platform::Log::instance().clear_history();
        // Must come before the log check, since this call is what writes the line.
        EXPECT_EQ(c.call(bridge), c.result);
        // The GetSocialNetworks row takes this branch: it answers its list without writing
        // anything at the log level.
        if (c.line.empty())
            EXPECT_THAT(logged(platform::LogLevel::log), IsEmpty());
        else
            EXPECT_THAT(logged(platform::LogLevel::log), ElementsAre("VoxEvents: " + c.line));
    }
}

// DebugMode is left at its default here. The answers must be the same as with logging on, so the
// flag may affect what is written but not what is returned.
TEST_F(MockBridgeTest, WithDebugModeOffNothingIsWritten) {
    for (const MockCase& c : mock_cases()) EXPECT_EQ(c.call(bridge), c.result) << c.operation;
    // Switching ads comes after the table, because the IsAdDisabled row expects False.
    bridge.DisableAd("VoxEvents");
    bridge.EnableAd("VoxEvents");
    // Looks at the whole history instead of one level, so a warning or an error would fail it too.
    // Nothing is cleared in between, so this single check covers the table and both switches.
    EXPECT_THAT(platform::Log::instance().history(), IsEmpty());
}

TEST_F(MockBridgeTest, TheBannerFollowsTheScreenWidthAndIsZeroWithoutAnEngine) {
    // The size is changed on a bridge that already exists, so the banner has to be worked out from
    // the current screen at the time of the call. A width of 320 gives 320 / 2 = 160 and 320 * 50
    // / 320 = 50.
    engine.device().set_screen_size(320, 480);
    EXPECT_EQ(bridge.GetBannerWidth(), 160);
    EXPECT_EQ(bridge.GetBannerHeight(), 50);
    // A screen without width gives a banner of zero by the same sums, not an error or a fallback
    // size.
    engine.device().set_screen_size(0, 0);
    EXPECT_EQ(bridge.GetBannerWidth(), 0);
    EXPECT_EQ(bridge.GetBannerHeight(), 0);
}

TEST_F(MockBridgeTest, SwitchingAdsWithoutThePluginOnlyChangesTheFlag) {
    // The instance is static, so it isn't tied to this fixture. If one existed, the switches below
    // could also reach its handlers and the test would no longer show the flag on its own, so it
    // stops here.
    ASSERT_FALSE(VoxEvents::VoxEvents::Instance);
    bridge.DebugMode = true;
    bridge.DisableAd("VoxEvents");
    // The query writes a line as well, which is why two switches and two queries leave four lines
    // below, in the order of the calls.
    EXPECT_TRUE(bridge.IsAdDisabled());
    bridge.EnableAd("VoxEvents");
    EXPECT_FALSE(bridge.IsAdDisabled());
    EXPECT_THAT(logged(platform::LogLevel::log),
                ElementsAre("VoxEvents: Call Mock. DisableAd. gameObjectName: VoxEvents",
                            "VoxEvents: Call Mock. IsAdDisabled: True",
                            "VoxEvents: Call Mock. EnableAd. gameObjectName: VoxEvents",
                            "VoxEvents: Call Mock. IsAdDisabled: False"));
}

// With the plug-in started on the desktop bridge.
class MockWithPluginTest : public EventsTest {};

// Covers the whole round trip: the static facade calls the simulation, the simulation's answer
// goes through the plug-in, and the plug-in raises the finish lists.
TEST_F(MockWithPluginTest, DisableAdThenIsAdDisabledAnswersTrueAndTheCoreHearsSuccessOnce) {
    add_events();
    start_plugin();
    // Makes sure that the desktop simulation is the one in use, as a recording service would not
    // prove the round trip. The pointer form of the cast gives null on a mismatch instead of
    // throwing.
    ASSERT_NE(dynamic_cast<MockBridge*>(&VoxEvents::NativeBridge::nativeBridge()), nullptr);
    // Each call of a list adds its flag, so ElementsAre(true) checks the value and the count
    // together: a failure report or a second success would both break it.
    std::vector<bool> disabled, enabled;
    VoxEvents::Ad::FinishDisableAd.Add([&](bool ok) { disabled.push_back(ok); });
    VoxEvents::Ad::FinishEnableAd.Add([&](bool ok) { enabled.push_back(ok); });

    VoxEvents::NativeBridge::DisableAd("VoxEvents");
    EXPECT_TRUE(VoxEvents::NativeBridge::IsAdDisabled());
    // Checked before any frame has run, so the success must have arrived by the time DisableAd
    // returned.
    EXPECT_THAT(disabled, ElementsAre(true));
    engine().run_frames(3);  // nothing else arrives later
    EXPECT_THAT(disabled, ElementsAre(true));

    VoxEvents::NativeBridge::EnableAd("VoxEvents");
    EXPECT_FALSE(VoxEvents::NativeBridge::IsAdDisabled());
    EXPECT_THAT(enabled, ElementsAre(true));
    // Switching ads back on must raise its own list and leave this one at the single entry from
    // before.
    EXPECT_THAT(disabled, ElementsAre(true));
}

}  // namespace
}  // namespace events_test
