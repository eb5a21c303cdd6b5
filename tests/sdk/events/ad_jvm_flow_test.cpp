// Whole flows through the host's Java service com.nimbo.events.Event: the game's calls go through
// the Android bridge into the JVM, the service's answers come back as messages to the "VoxEvents"
// object, and callers see them on the facades' callback lists. The service runs on manual time, so
// each answer arrives at a known frame; its record (also written to the "native_log" file) shows
// what reached it.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/java/java_bridge.h"
#include "platform/java/java_messages.h"
#include "support/log_and_files.h"
#include "tests/sdk/events/android_fixture.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using ::VoxEvents::Ad;
using ::VoxEvents::Policy;
using ::VoxEvents::Sharing;
namespace svc = event_service;

// Fixture for flows that cross the JVM. A test scripts the service through svc, calls a facade,
// then uses answers() to let service time pass and run the frame that delivers the messages. Two
// results can then be checked: `seen`, the callbacks in the order they fired, and the service's
// record, read through at() and count(). start() has to come first, because it adds the callbacks
// that fill `seen`.
class JvmFlowTest : public EventsTest {
protected:
    // These settings are in place before SetUp() asks for the JVM, since a "java_disable" left by
    // another test would get in the way and "native_log" is read only as the JVM starts.
    JvmFlowTest() {
        recordFile = dir / "native_log.jsonl";
        platform::settings::unset("java_disable");
        platform::settings::set("native_host", "jvm");
        platform::settings::set("native_log", recordFile.string());
    }
    // After a skipped SetUp() `jvm` is still false, and the service is then left alone.
    ~JvmFlowTest() override {
        if (!jvm) return;
        svc::reset();
        svc::set_record_file("");
        platform::settings::unset("native_host");
        platform::settings::unset("native_log");
    }
    void SetUp() override {
        std::string why;
        // GTEST_SKIP returns from SetUp() at once, so neither the flag nor the message route is
        // set and the test body does not run.
        if (!platform::jvm_available(&why)) GTEST_SKIP() << "no JVM: " << why;
        jvm = true;
        platform::route_java_messages(engine());
        svc::fresh();
        // the JVM reads "native_log" only when it starts, which an earlier test may have done
        svc::set_record_file(recordFile.string());
    }

    // Starts the plug-in on the Java service and sees every event callers can see in `seen`.
    void start(const std::function<void(::VoxEvents::VoxEvents&)>& setup = {}) {
        // The plug-in is started and given two frames before any callback is added, so events from
        // the start itself do not land in `seen`.
        add_events(setup);
        start_plugin();
        svc::flush();
        engine().run_frames(2);
        // The name is captured by value because the callbacks outlive this call.
        const auto note = [this](std::string name) { return [this, name] { seen.push_back(name); }; };
        Ad::RewardedVideo::Ready.Add(note("video ready"));
        Ad::RewardedVideo::Impression.Add(note("video impression"));
        Ad::RewardedVideo::Success.Add(
            [this](std::int32_t r) { seen.push_back("video success " + std::to_string(r)); });
        Ad::RewardedVideo::Closed.Add(note("video closed"));
        Ad::Interstitial::Ready.Add(note("interstitial ready"));
        Ad::Interstitial::Impression.Add(note("interstitial impression"));
        Ad::Interstitial::Closed.Add(note("interstitial closed"));
        Ad::CrossClicked.Add(note("cross clicked"));
        Ad::FinishDisableAd.Add(
            [this](bool ok) { seen.push_back(ok ? "ads disabled" : "ads not disabled"); });
        Policy::Shown.Add(note("policy shown"));
        Policy::Accepted.Add([this](const std::string& t) { seen.push_back("policy accepted " + t); });
        Policy::Revoked.Add([this](const std::string& t) { seen.push_back("policy revoked " + t); });
        Policy::Error.Add([this](const std::string& t) { seen.push_back("policy error " + t); });
        Sharing::Completed.Add(note("share completed"));
        Sharing::Canceled.Add(note("share canceled"));
        Sharing::Error.Add([this](const std::string& e) { seen.push_back("share error " + e); });
        // Dropping the calls made during the start is what lets a test expect its own first call
        // at position 0.
        svc::clear_record();
    }
    // The service's answers due after `ms` more of its time, delivered at the next frame.
    void answers(std::int32_t ms = 0) {
        // Even with no time to pass, one frame is run, because answers already due reach the
        // callbacks only there.
        if (ms > 0)
            svc::advance(ms);
        else
            svc::flush();
        engine().step();
    }
    // Position of a call in the service's record; -1 when it is not there.
    static long at(const std::string& line) {
        // Whole lines are compared, arguments included, and the first match counts: with
        // showInterstitial then pauseScene recorded, pauseScene is at 1.
        const auto r = svc::record();
        const auto it = std::find(r.begin(), r.end(), line);
        return it == r.end() ? -1 : static_cast<long>(it - r.begin());
    }
    static long count(const std::string& line) {
        const auto r = svc::record();
        return std::count(r.begin(), r.end(), line);
    }

    bool jvm = false;
    std::filesystem::path recordFile;
    std::vector<std::string> seen;
};

TEST_F(JvmFlowTest, ARewardedVideoIsReadyShownRewardedAndClosedInThisOrder) {
    start();
    // The video becomes ready after 300 ms, closes 2000 ms after it is shown and gives a reward of
    // 7.
    svc::script_rewarded_video(true, 300, 2000, 7, true);
    answers(300);
    ASSERT_TRUE(Ad::RewardedVideo::IsReady());
    Ad::RewardedVideo::Show();
    // No service time passes here, so the impression arrives while the 2000 ms on screen are still
    // to come.
    answers();
    EXPECT_FALSE(Ad::RewardedVideo::IsReady());  // on screen
    answers(2000);
    EXPECT_EQ(seen, (std::vector<std::string>{"video ready", "video impression", "video success 7",
                                              "video closed"}));
    EXPECT_GE(at(svc::record_line("showRewardedVideo")), 0);
    // the native log file holds the same record
    const std::string file = platform::testing::read_file(recordFile);
    EXPECT_NE(file.find(svc::record_line("showRewardedVideo")), std::string::npos);
}

TEST_F(JvmFlowTest, AnInterstitialWithAutoPauseStandsTheGameStillAndTellsTheService) {
    // The setup is handed to add_events(), so AutoPause is on before the plug-in starts.
    start([](::VoxEvents::VoxEvents& e) { e.AutoPause = true; });
    svc::script_interstitial(true, 0, 1500);
    answers();
    ASSERT_TRUE(Ad::Interstitial::IsReady());
    Ad::Interstitial::Show();
    answers();
    EXPECT_EQ(engine().time().time_scale, 0.0f);
    // Frames do not move the service's manual time, so the ad stays open through all 30 and the
    // time scale has to stay at 0.
    engine().run_frames(30);
    EXPECT_EQ(engine().time().time_scale, 0.0f);
    answers(1500);
    engine().step();
    EXPECT_EQ(engine().time().time_scale, 1.0f);
    // the service loads the next one as soon as this one closes
    EXPECT_EQ(seen, (std::vector<std::string>{"interstitial ready", "interstitial impression",
                                              "interstitial closed", "interstitial ready"}));

    const long show = at(svc::record_line("showInterstitial"));
    const long pause = at(svc::record_line("pauseScene"));
    const long resume = at(svc::record_line("resumeScene"));
    // A missing call has position -1, so this check and the two below also prove that all three
    // calls were made.
    EXPECT_GE(show, 0);
    EXPECT_GT(pause, show);
    EXPECT_GT(resume, pause);
    EXPECT_EQ(count(svc::record_line("pauseScene")), 1);
    EXPECT_EQ(count(svc::record_line("resumeScene")), 1);
}

TEST_F(JvmFlowTest, DisablingAdsHoldsBackTheNewSceneEventUntilTheServiceAnswers) {
    start();
    go("loading");
    // The late answer leaves room for a scene change while the request is still open.
    svc::set_answer_delay(1000);
    Ad::Banner::DisableAd();
    // Position 0 also shows that the change to "loading" sent nothing to the service.
    EXPECT_EQ(at(svc::record_line("disableAd", R"("VoxEvents", "AdDisabledMessageHandler")")), 0);
    go("menu");
    EXPECT_EQ(count(svc::record_line("newScene")), 0);

    answers(1000);
    EXPECT_EQ(seen, std::vector<std::string>{"ads disabled"});
    EXPECT_FALSE(Ad::disablingAdsIsInProgress);
    EXPECT_TRUE(Ad::Banner::IsAdDisabled());
    go("level");
    go("menu");
    // The count runs from the start of the test: the change made during the wait added nothing,
    // and the two after the answer add one event together.
    EXPECT_EQ(count(svc::record_line("newScene")), 1);
}

TEST_F(JvmFlowTest, TheCrossLockLetsOneClickThroughUntilUnlocked) {
    start();
    Ad::EnableCross(true);
    EXPECT_EQ(at(svc::record_line("enableCross", R"("VoxEvents", "onCrossClicked")")), 0);
    // Both clicks come before the next frame, yet only one gets through to the callback.
    ASSERT_TRUE(svc::cross_click());
    ASSERT_TRUE(svc::cross_click());
    answers();
    EXPECT_EQ(seen, std::vector<std::string>{"cross clicked"});
    Ad::UnlockCross();
    svc::cross_click();
    answers();
    // `seen` is not cleared between the steps, so the second entry is the click made after
    // unlocking.
    EXPECT_EQ(seen, (std::vector<std::string>{"cross clicked", "cross clicked"}));
}

TEST_F(JvmFlowTest, ConsentEventsReachThePolicyFacade) {
    start();
    svc::set_policy_answer("accepted", 200);
    Policy::ShowPolicyContent();
    answers();
    EXPECT_EQ(seen, std::vector<std::string>{"policy shown"});
    answers(200);
    // The policy's kind, "register" or "base", comes through as the callback's text. Both events
    // are due at once and keep their order.
    svc::policy_event("revoked", "register", 0);
    svc::policy_event("error", "base", 0);
    answers();
    EXPECT_EQ(seen, (std::vector<std::string>{"policy shown", "policy accepted base",
                                              "policy revoked register", "policy error base"}));
    EXPECT_GE(at(svc::record_line("showPolicyContent")), 0);
}

TEST_F(JvmFlowTest, ASharePassesItsParametersAndEndsCompletedCanceledOrFailed) {
    start();
    Sharing::Share("vk", {{"text", "My best: 97%"}, {"link", "https://example.org"}});
    answers();
    // The record lists parameters sorted by key, so "link" stands before "text" although it was
    // passed second.
    EXPECT_GE(
        at(svc::record_line("share", R"("vk", {"link": "https://example.org", "text": "My best: 97%"})")), 0)
        << svc::record().front();
    // A result is scripted before the share it belongs to. The first share above ran without one
    // and ends as completed.
    svc::set_share_result("canceled", std::nullopt);
    Sharing::Share("facebook", {});
    answers();
    svc::set_share_result("error", std::string("no network"));
    Sharing::Share("twitter", {});
    answers();
    // The error text reaches the callback with its quotation marks still around it.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"share completed", "share canceled", "share error \"no network\""}));
}

}  // namespace
}  // namespace events_test
