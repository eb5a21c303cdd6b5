// The Java service's answers: sent from its own thread (real time) or when the test moves its clock
// (manual time), they reach the named scene object on the main thread at the engine's next frame,
// in the order sent, with the message shapes the plug-in decodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/sdk/events/android_fixture.h"

namespace events_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using VoxEvents::NativeBridge;
namespace svc = event_service;

// The inbox's calls are compared as whole strings, so the key order and the absence of spaces in
// the JSON are part of what is checked.
constexpr const char* READY = R"(onAdEvent({"bannerType":"rewardedVideo","event":"ready"}))";

// Puts one inbox on an object named "VoxEvents", the object the service's messages go to when no
// listener is registered for their kind. Tests that need another receiver create it themselves;
// all inboxes append to the same static list, so one list shows the order across objects.
class AndroidMessagesTest : public AndroidTest {
protected:
    // The base constructor has already routed the Java messages to the engine and cleared the
    // inbox, so the object starts with an empty list.
    AndroidMessagesTest() { engine.create_object("VoxEvents").add_component<NativeInbox>(); }

    // Frames are stepped by the test itself, so the test's own thread counts as the main thread.
    // An empty list passes too, which is why callers check the list's contents or size first.
    void expect_all_on_main_thread() const {
        for (const auto& r : NativeInbox::received)
            EXPECT_EQ(r.thread, std::this_thread::get_id()) << r.method;
    }
};

// The script means available, 200 ms to load, 500 ms on screen, a reward of 5 and watched to the
// end. The counts returned by flush() and advance() are messages sent, which separates sending
// from delivery at engine.step().
TEST_F(AndroidMessagesTest, ARewardedVideoAnswersOnTheServicesClockAndArrivesAtTheNextFrame) {
    NativeBridge::AddAdListener("VoxEvents", "rewardedVideo");
    svc::script_rewarded_video(true, 200, 500, 5, true);
    EXPECT_EQ(svc::flush(), 0);  // still loading
    EXPECT_FALSE(NativeBridge::IsRewardedVideoReady());
    EXPECT_EQ(svc::advance(200), 1);
    // The ready state is asked of the service directly, so it changes as soon as the clock reaches
    // 200 ms, a frame before the scene hears of it.
    EXPECT_TRUE(NativeBridge::IsRewardedVideoReady());
    EXPECT_THAT(NativeInbox::calls(), IsEmpty());  // posted, not yet delivered
    engine.step();
    EXPECT_THAT(NativeInbox::calls(), ElementsAre(READY));

    NativeBridge::ShowRewardedVideo();
    EXPECT_FALSE(NativeBridge::IsRewardedVideoReady());
    // Sends the impression, which is due at once. The end of the video stays pending until the
    // full 500 ms have passed: 499 sends nothing, one more sends two messages.
    svc::flush();
    EXPECT_EQ(svc::advance(499), 0);
    EXPECT_EQ(svc::advance(1), 2);  // success and closed
    engine.step();
    EXPECT_THAT(
        NativeInbox::calls(),
        ElementsAre(READY, R"(onAdEvent({"bannerType":"rewardedVideo","event":"imp"}))",
                    R"(onAdEvent({"bannerType":"rewardedVideo","event":"success","data":{"reward":5}}))",
                    R"(onAdEvent({"bannerType":"rewardedVideo","event":"closed"}))"));
    expect_all_on_main_thread();
    // The next video loads after the close.
    svc::advance(200);
    EXPECT_TRUE(NativeBridge::IsRewardedVideoReady());
}

// The last script argument is false, so the reward of 5 is never announced. With a load time of 0
// the next video is due at the moment of the close, so a single advance(100) sends both "closed"
// and the second "ready".
TEST_F(AndroidMessagesTest, AVideoClosedBeforeItsEndGivesNoSuccess) {
    svc::script_rewarded_video(true, 0, 100, 5, false);
    svc::flush();
    NativeBridge::ShowRewardedVideo();
    svc::advance(100);
    engine.step();
    // No success between the impression and the close; the next video loads at once.
    EXPECT_THAT(NativeInbox::calls(),
                ElementsAre(READY, R"(onAdEvent({"bannerType":"rewardedVideo","event":"imp"}))",
                            R"(onAdEvent({"bannerType":"rewardedVideo","event":"closed"}))", READY));
}

// The commercial flag and the listener are set before the script, so the first load already makes
// three announcements: ready, commercialReady and the call to "Popup". The thread in each record
// is the sending one, which is "main" in manual time because the test's own calls move the clock.
TEST_F(AndroidMessagesTest, AnInterstitialAnnouncesItselfToTheListenersAndTheInterstitialListener) {
    engine.create_object("Popup").add_component<NativeInbox>();
    svc::set_commercial(true);
    EXPECT_TRUE(NativeBridge::SetInterstitialListener("Popup"));
    svc::script_interstitial(true, 0, 1000);
    svc::flush();
    NativeBridge::ShowInterstitial();
    NativeBridge::ShowInterstitial();  // already on screen: nothing
    svc::advance(1000);
    engine.step();
    // No listener of the kind: the ad events go to "VoxEvents".
    EXPECT_THAT(
        svc::sent(),
        ElementsAre(
            R"({"object": "VoxEvents", "method": "onAdEvent", "message": "{\"bannerType\":\"interstitial\",\"event\":\"ready\"}", "thread": "main"})",
            R"({"object": "VoxEvents", "method": "onAdEvent", "message": "{\"bannerType\":\"interstitial\",\"event\":\"commercialReady\"}", "thread": "main"})",
            R"({"object": "Popup", "method": "onInterstitialLoaded", "message": "", "thread": "main"})",
            R"({"object": "VoxEvents", "method": "onAdEvent", "message": "{\"bannerType\":\"interstitial\",\"event\":\"imp\"}", "thread": "main"})",
            R"({"object": "VoxEvents", "method": "onAdEvent", "message": "{\"bannerType\":\"interstitial\",\"event\":\"closed\"}", "thread": "main"})",
            R"({"object": "VoxEvents", "method": "onAdEvent", "message": "{\"bannerType\":\"interstitial\",\"event\":\"ready\"}", "thread": "main"})",
            R"({"object": "VoxEvents", "method": "onAdEvent", "message": "{\"bannerType\":\"interstitial\",\"event\":\"commercialReady\"}", "thread": "main"})",
            R"({"object": "Popup", "method": "onInterstitialLoaded", "message": "", "thread": "main"})"));
    // Three announcements, the impression, the close, then three announcements for the next load
    // make 8. A second impression from the repeated show would break both this count and the list
    // above.
    EXPECT_EQ(NativeInbox::received.size(), 8u);
    expect_all_on_main_thread();
    // The count starts at the close and follows the manual clock: 0 right after it, 3 once 3000 ms
    // have passed.
    EXPECT_EQ(NativeBridge::TimeAfterInterstitial(), 0);
    svc::advance(3000);
    EXPECT_EQ(NativeBridge::TimeAfterInterstitial(), 3);
}

// The listener is registered after the script but before the 50 ms are over, and still gets the
// failure. The exact list also shows that no ad event goes with it.
TEST_F(AndroidMessagesTest, AnUnavailableInterstitialFailsToTheInterstitialListener) {
    svc::script_interstitial(false, 50, 0);
    EXPECT_TRUE(NativeBridge::SetInterstitialListener("VoxEvents"));
    svc::advance(50);
    engine.step();
    EXPECT_THAT(NativeInbox::calls(), ElementsAre("onInterstitialFailed()"));
    // This switch decides the value SetInterstitialListener returns, whatever object is named.
    svc::set_interstitial_listener_ready(false);
    EXPECT_FALSE(NativeBridge::SetInterstitialListener("VoxEvents"));
}

// Covers registering twice, which must give one message and not two, and removal. The missing
// error text leaves "errorText" out of the JSON altogether.
TEST_F(AndroidMessagesTest, MessagesOfAKindGoToTheObjectsRegisteredForIt) {
    engine.create_object("ShareView").add_component<NativeInbox>();
    NativeBridge::AddAdListener("ShareView", "sharing");
    NativeBridge::AddAdListener("ShareView", "sharing");  // once per object
    svc::set_share_result("error", std::nullopt);
    NativeBridge::NewSceneEvent();  // binds the class, so Share reaches Java
    NativeBridge::Share("vk", {{"text", "hi"}});
    // The first answer goes out while "ShareView" is still registered; the removal below must only
    // affect the second share.
    svc::flush();
    NativeBridge::RemoveAdListener("ShareView", "sharing");
    // Without this the "fb" answer would fall back to "VoxEvents" once its listener is gone. With
    // it the answer is dropped, so the lists hold the "vk" message alone.
    svc::require_listeners(true);
    NativeBridge::Share("fb", {});
    svc::flush();
    engine.step();
    EXPECT_THAT(svc::sent(),
                ElementsAre(R"({"object": "ShareView", "method": "onShareHandler", "message": )"
                            R"("{\"network\":\"vk\",\"result\":\"error\"}", "thread": "main"})"));
    EXPECT_THAT(NativeInbox::calls(), ElementsAre(R"(onShareHandler({"network":"vk","result":"error"}))"));
}

// The list of messages sent keeps the latest ones only, so hours of play keep no growing list.
TEST_F(AndroidMessagesTest, TheListOfMessagesSentKeepsTheLatest) {
    engine.create_object("ShareView").add_component<NativeInbox>();
    NativeBridge::AddAdListener("ShareView", "sharing");
    svc::set_share_result("error", std::nullopt);
    NativeBridge::NewSceneEvent();  // binds the class, so Share reaches Java
    // Lowers the limit to 2 so that three shares are enough to push the oldest, "vk", out of the
    // list.
    svc::java().call_static_void("setSentKept", "(I)V", {2});
    for (const char* network : {"vk", "fb", "tw"}) {
        NativeBridge::Share(network, {});
        svc::flush();
    }
    engine.step();
    // Builds the record with the message's quotes escaped, since there the JSON is a string inside
    // another JSON object. The inbox receives the same text unescaped.
    const auto line = [](const std::string& network) {
        return R"({"object": "ShareView", "method": "onShareHandler", "message": "{\"network\":\")" + network +
               R"(\",\"result\":\"error\"}", "thread": "main"})";
    };
    EXPECT_THAT(svc::sent(), ElementsAre(line("fb"), line("tw")));
    EXPECT_EQ(NativeInbox::calls().size(), 3u) << "every message still went out";
}

// Requests of different kinds are queued and flushed together, so the expected list checks their
// order across kinds as well as each message's shape.
TEST_F(AndroidMessagesTest, AnswersOfTheServicesOtherRequests) {
    svc::set_share_result("canceled", "user left");
    svc::set_disable_ad_answer("SUCCESS");
    svc::set_enable_ad_answer("failed");
    svc::set_policy_answer("revoked", 300);
    NativeBridge::NewSceneEvent();
    NativeBridge::Share("ok", {});
    NativeBridge::DisableAd("VoxEvents");
    NativeBridge::EnableAd("VoxEvents");
    // A click without a cross promotion must also send nothing: the list below has a single
    // onCrossClicked, from the second click.
    EXPECT_FALSE(svc::cross_click());  // no cross promotion yet
    NativeBridge::EnableCross("VoxEvents");
    EXPECT_TRUE(svc::cross_click());
    // Leads to two messages: "shown" at once and the scripted "revoked" 300 ms later. The two
    // messages queued next with a delay of 0 therefore arrive between them.
    NativeBridge::ShowRegisterPolicyContent();
    svc::policy_event("error", "base", 0);
    // The text reaches the object unchanged, so malformed JSON is left for the receiver to handle.
    svc::send_later("VoxEvents", "onAdEvent", "not json", 0);
    svc::flush();
    EXPECT_TRUE(NativeBridge::IsAdDisabled());  // the failed enable left it disabled
    svc::advance(300);
    engine.step();
    EXPECT_THAT(NativeInbox::calls(),
                ElementsAre(R"(onShareHandler({"network":"ok","result":"canceled","errorText":"user left"}))",
                            "AdDisabledMessageHandler(SUCCESS)", "AdEnabledMessageHandler(failed)",
                            "onCrossClicked()", R"(onPolicyHandler({"event":"shown","type":"register"}))",
                            R"(onPolicyHandler({"event":"error","type":"base"}))", "onAdEvent(not json)",
                            R"(onPolicyHandler({"event":"revoked","type":"register"}))"));
}

// The single check answers once. The repeated one answers at once and then every 2000 ms, so at
// 1999 ms there is still only its first answer.
TEST_F(AndroidMessagesTest, ReachabilityIsCheckedOnceOrEveryIntervalUntilStopped) {
    svc::set_reachable(false);
    NativeBridge::CheckInternetAccess("https://check.example/");
    svc::flush();
    svc::set_reachability_answer("true");
    NativeBridge::StartInternetChecking("https://check.example/", 2);  // seconds
    svc::flush();
    svc::advance(1999);
    engine.step();
    EXPECT_THAT(NativeInbox::calls(),
                ElementsAre("onInternetConnection(false)", "onInternetConnection(true)"));
    // Replaces the scripted "true" as well, so the answers at 2000 and 4000 ms are both "false".
    svc::set_reachable(false);
    svc::advance(1);
    svc::advance(2000);
    NativeBridge::StopInternetChecking();
    // Long enough for five more checks at 2000 ms each; the list must not grow.
    svc::advance(10000);
    engine.step();
    EXPECT_THAT(NativeInbox::calls(),
                ElementsAre("onInternetConnection(false)", "onInternetConnection(true)",
                            "onInternetConnection(false)", "onInternetConnection(false)"));
}

// Leaves manual time before the script is set, so loading and showing run on the service's own
// timing. The 10000 ms are only an upper limit for each wait.
TEST_F(AndroidMessagesTest, InRealTimeTheServiceAnswersFromItsOwnThread) {
    svc::set_manual_time(false);
    NativeBridge::AddAdListener("VoxEvents", "interstitial");
    svc::script_interstitial(true, 10, 20);
    // An assertion that ends the test, because showing makes sense only once the load has
    // finished.
    ASSERT_TRUE(svc::await_idle(10000));
    ASSERT_TRUE(NativeBridge::IsInterstitialReady());
    NativeBridge::ShowInterstitial();
    // Idle here means the impression, the close and the next load's "ready" have all gone out, so
    // one frame delivers all four messages.
    ASSERT_TRUE(svc::await_idle(10000));
    EXPECT_THAT(NativeInbox::calls(), IsEmpty());  // nothing arrives between frames
    engine.step();
    EXPECT_THAT(NativeInbox::calls(),
                ElementsAre(R"(onAdEvent({"bannerType":"interstitial","event":"ready"}))",
                            R"(onAdEvent({"bannerType":"interstitial","event":"imp"}))",
                            R"(onAdEvent({"bannerType":"interstitial","event":"closed"}))",
                            R"(onAdEvent({"bannerType":"interstitial","event":"ready"}))"));
    expect_all_on_main_thread();
    // Sent from the service's thread yet received on the main thread: the hand-over happens
    // between the two, at the frame.
    for (const auto& line : svc::sent())
        EXPECT_THAT(line, ::testing::HasSubstr(R"("thread": "nimbo-events-service")"));
}

TEST_F(AndroidMessagesTest, AResetDropsEveryPendingAnswer) {
    svc::script_rewarded_video(true, 0, 0, 1, true);
    svc::send_later("VoxEvents", "onCrossClicked", "", 100);
    // The video's load, due at once, and the message due in 100 ms. Neither has been flushed.
    EXPECT_EQ(svc::pending(), 2);
    svc::fresh();
    EXPECT_EQ(svc::pending(), 0);
    // Well past the 100 ms, so a message that survived the reset would be sent and counted here.
    EXPECT_EQ(svc::advance(1000), 0);
    engine.step();
    EXPECT_THAT(NativeInbox::calls(), IsEmpty());
    EXPECT_FALSE(NativeBridge::IsRewardedVideoReady());
}

}  // namespace
}  // namespace events_test
