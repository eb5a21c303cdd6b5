// The façade: which implementation it holds, and the list GetSocialNetworks makes of the native
// JSON text; and the lines of the bridges without a native service.
#include <functional>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "sdk/events/android_bridge.h"
#include "sdk/events/mock_bridge.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/other_bridges.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using VoxEvents::NativeBridge;

// The native_host setting and the bridge the façade holds are process-wide, so both are put back
// before and after each test. Otherwise a test could inherit the bridge chosen or installed by the
// one before it.
class BridgeFacadeTest : public ::testing::Test {
protected:
    BridgeFacadeTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::settings::unset("native_host");
        NativeBridge::ResetForTests();
        // Comes last, so that lines written during the reset are not taken for the test's own.
        platform::Log::instance().clear_history();
    }
    ~BridgeFacadeTest() override {
        platform::settings::unset("native_host");
        NativeBridge::ResetForTests();
    }
};

TEST_F(BridgeFacadeTest, TheMockByDefaultTheAndroidBridgeForTheJvmHost) {
    // A pointer dynamic_cast gives null for another type, so a non-null result names the
    // implementation. This first call is also what makes the choice.
    EXPECT_NE(dynamic_cast<VoxEvents::MockBridge*>(&NativeBridge::nativeBridge()), nullptr);
    // Chosen once: a later setting changes nothing until the next "process".
    platform::settings::set("native_host", "jvm");
    EXPECT_NE(dynamic_cast<VoxEvents::MockBridge*>(&NativeBridge::nativeBridge()), nullptr);
    // Drops the held bridge; the next call to nativeBridge() reads the setting again.
    NativeBridge::ResetForTests();
    EXPECT_NE(dynamic_cast<VoxEvents::AndroidBridge*>(&NativeBridge::nativeBridge()), nullptr);
    // A value other than "jvm" leads back to the mock, just as an unset one does.
    platform::settings::set("native_host", "desktop");
    NativeBridge::ResetForTests();
    EXPECT_NE(dynamic_cast<VoxEvents::MockBridge*>(&NativeBridge::nativeBridge()), nullptr);
}

TEST_F(BridgeFacadeTest, DebugModeIsTheImplementationsOwn) {
    // Use installs the bridge and returns a reference to it, so the test can look at the object
    // behind the façade. A wrong type would throw std::bad_cast here.
    auto& bridge =
        dynamic_cast<VoxEvents::UWPBridge&>(NativeBridge::Use(std::make_unique<VoxEvents::UWPBridge>()));
    EXPECT_FALSE(NativeBridge::GetDebugMode());
    NativeBridge::SetDebugMode(true);
    // The façade keeps no copy of the flag: setting it through the façade changes the bridge's own
    // field, and that in turn lets ShowInterstitial write its line.
    EXPECT_TRUE(bridge.DebugMode);
    NativeBridge::ShowInterstitial();
    EXPECT_EQ(platform::Log::instance().history().back().message, "VoxEvents: Call UWP. ShowInterstitial");
}

// Answers GetSocialNetworks with a given text, and nothing else.
class SocialNetworksBridge : public VoxEvents::LinesOnlyBridge {
public:
    explicit SocialNetworksBridge(std::string json)
        : LinesOnlyBridge("Call test. ", false), json_(std::move(json)) {}
    // Replaces the base's answer without calling it, so the façade's parsing is tested on exactly
    // the given text.
    std::string GetSocialNetworks() override { return json_; }

private:
    std::string json_;
};

// Order and duplicates are kept, and elements that are not strings become their JSON text: 7 gives
// "7" and true gives "true". Empty text, an object or text that is not JSON gives an empty list,
// not an error.
TEST_F(BridgeFacadeTest, SocialNetworksAreTheTextsOfTheArraysElementsInOrder) {
    struct Row {
        std::string native;
        std::vector<std::string> names;
    };
    const std::vector<Row> rows{
        {"", {}},
        {"[]", {}},
        {R"(["facebook","vk"])", {"facebook", "vk"}},
        {R"([ "vk" , "facebook", "vk" ])", {"vk", "facebook", "vk"}},
        {R"(["Одноклассники", 7, true])", {"Одноклассники", "7", "true"}},
        {R"({"a":"vk"})", {}},  // not an array
        {"not json", {}},
    };
    for (const Row& row : rows) {
        // Adds the row's native text to a failure message, since the rows share one expectation.
        SCOPED_TRACE(row.native);
        NativeBridge::Use(std::make_unique<SocialNetworksBridge>(row.native));
        EXPECT_EQ(NativeBridge::GetSocialNetworks(), row.names);
    }
}

// Holds a factory and not a bridge, because each case is run by two tests and each needs a new
// bridge with DebugMode at its default.
struct LinesCase {
    const char* name;
    std::function<std::unique_ptr<VoxEvents::LinesOnlyBridge>()> make;
    std::vector<std::string> lines;  // of the operations run below, without "VoxEvents: "
};

// Calls the bridges directly and not through the façade, so only the log has to be reset between
// tests.
class OtherBridgesTest : public ::testing::TestWithParam<LinesCase> {
protected:
    OtherBridgesTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history()) {
            // rfind with position 0 matches only at the start, so this checks the prefix.
            // "VoxEvents: " is 11 characters long, the length cut off below.
            EXPECT_EQ(r.message.rfind("VoxEvents: ", 0), 0u) << r.message;
            out.push_back(r.message.substr(11));
        }
        return out;
    }
    // A few operations of each kind; every result is neutral.
    static void run(VoxEvents::INativeBridge& b) {
        // The expected lists follow the order of these calls, one line each. A call added here
        // needs a line in plain_lines and in the iOS case.
        b.NewSceneEvent();
        b.AddAdListener("VoxEvents", "banner");
        EXPECT_FALSE(b.IsAdDisabled());
        EXPECT_FALSE(b.IsInterstitialReady());
        EXPECT_EQ(b.getCurrentInterstitialDelay(), 0);
        EXPECT_EQ(b.GetBannerWidth(), 0);
        EXPECT_EQ(b.GetPrivacyUrl(), "");
        EXPECT_FALSE(b.IsPolicyShown());
        EXPECT_EQ(b.GetSocialNetworks(), "");
        b.SetBannerVisible(true);
        // The line shows the number of parameters, here 1, and not their names or values.
        b.Share("vk", {{"k", "v"}});
    }
};

TEST_P(OtherBridgesTest, EveryCallWritesOneLineWithItsPrefixAndAnswersNeutrally) {
    auto bridge = GetParam().make();
    // Must be set before the calls, as the lines are written while they run.
    bridge->DebugMode = true;
    run(*bridge);
    EXPECT_EQ(lines(), GetParam().lines);
}

// DebugMode is not touched, so this also checks that it starts switched off. The calls still have
// to give their neutral answers.
TEST_P(OtherBridgesTest, WithDebugModeOffNothingIsWritten) {
    auto bridge = GetParam().make();
    run(*bridge);
    EXPECT_THAT(platform::Log::instance().history(), IsEmpty());
}

// The form shared by tvOS, Mac and UWP, where a result follows a colon: "Call UWP. IsAdDisabled:
// False". The iOS lines read "IsAdDisabled. result: False" and are therefore written out in full
// below.
std::vector<std::string> plain_lines(const std::string& p) {
    return {p + "NewSceneEvent",
            p + "AddAdListener. gameObjectName: VoxEvents; bannerType: banner",
            p + "IsAdDisabled: False",
            p + "IsInterstitialReady: False",
            p + "getCurrentInterstitialDelay: 0",
            p + "GetBannerWidth: 0",
            p + "GetPrivacyUrl: ",
            p + "IsPolicyShown: False",
            p + "GetSocialNetworks: ",
            p + "SetBannerVisible to True",
            p + "Share. networkName: vk; parameters: 1"};
}

// The last argument names each case after its platform instead of a number. GoogleTest needs these
// names to be unique and without spaces or punctuation, so a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(
    Platforms, OtherBridgesTest,
    ::testing::Values(
        LinesCase{"iOS",
                  [] { return std::make_unique<VoxEvents::iOSBridge>(); },
                  {"Call iOS. NewSceneEvent",
                   "Call iOS. AddAdListener. gameObjectName: VoxEvents; bannerType: banner",
                   "Call iOS. IsAdDisabled. result: False", "Call iOS. IsInterstitialReady. result: False",
                   "Call iOS. getCurrentInterstitialDelay. result: 0", "Call iOS. GetBannerWidth. result: 0",
                   "Call iOS. GetPrivacyUrl. result: ", "Call iOS. IsPolicyShown. result: False",
                   "Call iOS. GetSocialNetworks. result: ", "Call iOS. SetBannerVisible to True",
                   "Call iOS. Share. networkName: vk; parameters: 1"}},
        LinesCase{"tvOS", [] { return std::make_unique<VoxEvents::tvOSBridge>(); },
                  plain_lines("Call tvOS. ")},
        LinesCase{"Mac", [] { return std::make_unique<VoxEvents::MacBridge>(); },
                  plain_lines("Call macOS. ")},
        LinesCase{"UWP", [] { return std::make_unique<VoxEvents::UWPBridge>(); }, plain_lines("Call UWP. ")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
