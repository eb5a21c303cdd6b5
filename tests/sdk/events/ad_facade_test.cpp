// The ads facade: queries and commands reaching the native service, the cross promotion and its
// lock, switching ads off (which holds back the new-scene event) and on, and the automatic pause
// around an interstitial.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/audio/audio_system.h"
#include "sdk/events/mock_bridge.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::Ad;
using VoxEvents::VoxEvents;

class AdTest : public EventsTest {
protected:
    // Brings the plug-in up with a recording bridge, unless the test has already installed one.
    // The bridge has to be there before the start so that the start-up calls reach the recorder,
    // and setup gets the component before the start so that flags such as AutoPause are in place.
    void start(const std::function<void(VoxEvents&)>& setup = {}) {
        if (!bridge) use_recording_bridge();
        add_events(setup);
        start_plugin();
        engine().run_frames(2);
        // Drops the calls made during the start, so tests can compare the whole list with just
        // what they caused.
        bridge->calls.clear();
    }
};

// A size of 0 is taken as not known yet and asked for a second time, but not more often than that.
// A size other than 0 is returned after one call. The total is therefore 2 + 2 for the zeros and 1
// + 1 for 320 and 50, which makes 6.
TEST_F(AdTest, BannerSizeOfZeroAsksTheServiceOnceMore) {
    auto& b = use_recording_bridge();
    EXPECT_EQ(Ad::Banner::GetBannerWidth(), 0);
    EXPECT_EQ(b.count("GetBannerWidth"), 2u);
    EXPECT_EQ(Ad::Banner::GetBannerHeight(), 0);
    EXPECT_EQ(b.count("GetBannerHeight"), 2u);
    b.bannerWidth = 320;
    b.bannerHeight = 50;
    EXPECT_EQ(Ad::Banner::GetBannerWidth(), 320);
    EXPECT_EQ(Ad::Banner::GetBannerHeight(), 50);
    EXPECT_EQ(b.count("GetBannerWidth") + b.count("GetBannerHeight"), 6u);
}

// The flags are set on the bridge and read through the facade, and the list at the end shows one
// native call for each request, in order, with none added or left out.
TEST_F(AdTest, QueriesAndCommandsGoStraightToTheService) {
    start();
    auto& b = *bridge;
    b.interstitialReady = true;
    b.rewardedReady = true;
    b.adDisabled = true;
    EXPECT_TRUE(Ad::Interstitial::IsReady());
    EXPECT_FALSE(Ad::Interstitial::IsCommercialReady());
    Ad::Interstitial::Show();
    EXPECT_TRUE(Ad::Interstitial::setInterstitialDelay(90));
    // 45 and not the 90 just set: the facade returns the service's answer and keeps no value of
    // its own.
    EXPECT_EQ(Ad::Interstitial::getCurrentInterstitialDelay(), 45);
    EXPECT_EQ(Ad::Interstitial::TimeAfterInterstitial(), 12);
    EXPECT_TRUE(Ad::RewardedVideo::IsReady());
    Ad::RewardedVideo::Show();
    EXPECT_TRUE(Ad::Banner::IsAdDisabled());
    Ad::Banner::SetBannerVisible(true);
    Ad::Banner::EnableAd();
    EXPECT_EQ(b.calls,
              (std::vector<std::string>{"IsInterstitialReady", "IsCommercialReady", "ShowInterstitial",
                                        "setInterstitialDelay(90)", "getCurrentInterstitialDelay",
                                        "TimeAfterInterstitial", "IsRewardedVideoReady", "ShowRewardedVideo",
                                        "IsAdDisabled", "SetBannerVisible(True)", "EnableAd(VoxEvents)"}));
}

// A request made before the component exists can't be sent, so it is kept in the static
// enableCrossRequired and sent once during the start.
TEST_F(AdTest, CrossPromotionAskedBeforeTheStartWaitsForIt) {
    auto& b = use_recording_bridge();
    Ad::EnableCross(false);
    EXPECT_TRUE(b.calls.empty());
    EXPECT_TRUE(Ad::enableCrossRequired);
    add_events();
    start_plugin();
    EXPECT_EQ(b.count("EnableCross(VoxEvents)"), 1u);
    EXPECT_EQ(b.calls[1], "EnableCross(VoxEvents)");  // after the debug mode, before the listeners
    EXPECT_EQ(b.calls[2], "AddAdListener(VoxEvents,banner)");

    Ad::EnableCross(false);  // once started: at once
    EXPECT_EQ(b.count("EnableCross(VoxEvents)"), 2u);
}

// The lock lives in the facade and not in the service: the native call is the same with it or
// without it, and the service's second click is dropped on arrival.
TEST_F(AdTest, WithTheLockAClickIsDeliveredOnceUntilUnlocked) {
    start([](VoxEvents& e) { e.DebugMode = true; });
    int clicks = 0;
    Ad::CrossClicked.Add([&] { ++clicks; });
    Ad::EnableCross(true);
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"EnableCross(VoxEvents)"});
    post("onCrossClicked");
    post("onCrossClicked");
    EXPECT_EQ(clicks, 1);
    // DebugMode is on for the sake of this line. It appears once for two clicks, so a dropped
    // click isn't logged as handled either.
    EXPECT_EQ(logs(), std::vector<std::string>{"Cross clicked event handled"});
    Ad::UnlockCross();
    post("onCrossClicked");
    EXPECT_EQ(clicks, 2);
    // the end of a disable request also unlocks
    post("AdDisabledMessageHandler", "success");
    post("onCrossClicked");
    EXPECT_EQ(clicks, 3);

    // Turns the lock off, so both clicks that follow are delivered and the count goes from 3 to 5.
    Ad::EnableCross(false);
    post("onCrossClicked");
    post("onCrossClicked");
    EXPECT_EQ(clicks, 5);
}

// The flag disablingAdsIsInProgress is raised by DisableAd and lowered by the service's answer.
// While it is up, scene changes don't send NewSceneEvent.
TEST_F(AdTest, DisablingAdsHoldsBackTheNewSceneEventUntilTheAnswer) {
    start();
    go("loading");
    std::vector<bool> answers;
    bool inProgressDuringAnswer = false;
    Ad::FinishDisableAd.Add([&](bool ok) {
        answers.push_back(ok);
        // Copies the flag during the callback, because it has changed again by the time post()
        // returns.
        inProgressDuringAnswer = Ad::disablingAdsIsInProgress;
    });

    Ad::Banner::DisableAd();
    EXPECT_TRUE(Ad::disablingAdsIsInProgress);
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"DisableAd(VoxEvents)"});
    go("menu");
    go("level");
    go("menu");
    EXPECT_EQ(bridge->count("NewSceneEvent"), 0u);

    // An answer of "failed" ends the wait just as "success" does; only the value given to the
    // subscribers differs.
    post("AdDisabledMessageHandler", "failed");
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(inProgressDuringAnswer);  // cleared after the callers heard the answer
    EXPECT_FALSE(Ad::disablingAdsIsInProgress);
    go("level");
    go("menu");
    EXPECT_EQ(bridge->count("NewSceneEvent"), 1u);
}

// The flag is lowered after the subscribers have run, so an exception escaping from one of them
// would leave it up and hold back NewSceneEvent from then on. The exception is caught and logged
// for each subscriber, and the ones after it still run.
TEST_F(AdTest, ASubscriberThatThrowsHoldsBackNoLaterInterstitial) {
    start();
    go("loading");
    std::vector<std::string> heard;
    Ad::FinishDisableAd.Add([&](bool) { heard.push_back("first"); });
    Ad::FinishDisableAd.Add([](bool) { throw std::runtime_error("the shop's handler broke"); });
    Ad::FinishDisableAd.Add([&](bool) { heard.push_back("last"); });

    Ad::Banner::DisableAd();
    EXPECT_NO_THROW(post("AdDisabledMessageHandler", "success"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "last"}));
    EXPECT_FALSE(Ad::disablingAdsIsInProgress);
    bool logged = false;
    // Looks through the whole history for the message, as other records may stand before or after
    // it.
    for (const auto& r : platform::Log::instance().history())
        logged |= r.level == platform::LogLevel::exception &&
                  r.message.find("the shop's handler broke") != std::string::npos;
    EXPECT_TRUE(logged);
    go("level");
    go("menu");
    EXPECT_EQ(bridge->count("NewSceneEvent"), 1u);  // scene changes may show ads again
}

// The mock answers inside the call itself, so the subscriptions have to be in place before
// DisableAd and no frame is needed to see the result.
TEST_F(AdTest, TheMockServiceAnswersDisableAndEnableAtOnce) {
    ::VoxEvents::NativeBridge::Use(std::make_unique<::VoxEvents::MockBridge>());
    add_events();
    start_plugin();
    std::vector<std::string> seen;
    Ad::FinishDisableAd.Add([&](bool ok) { seen.push_back(ok ? "disabled" : "disable failed"); });
    Ad::FinishEnableAd.Add([&](bool ok) { seen.push_back(ok ? "enabled" : "enable failed"); });
    EXPECT_FALSE(Ad::Banner::IsAdDisabled());
    Ad::Banner::DisableAd();
    EXPECT_EQ(seen, std::vector<std::string>{"disabled"});
    // Since the answer arrives before DisableAd returns, the flag must go up before the service is
    // called. Raised afterwards, it would never come down.
    EXPECT_FALSE(Ad::disablingAdsIsInProgress);
    EXPECT_TRUE(Ad::Banner::IsAdDisabled());
    Ad::Banner::EnableAd();
    EXPECT_EQ(seen, (std::vector<std::string>{"disabled", "enabled"}));
    EXPECT_FALSE(Ad::Banner::IsAdDisabled());
}

TEST_F(AdTest, AutoPauseStandsTheGameStillDuringAnInterstitial) {
    start([](VoxEvents& e) { e.AutoPause = true; });
    auto& audio = engine().system<platform::AudioSystem>();
    // A scale other than 1 shows that the end of the pause brings back the earlier value and
    // doesn't just set 1.
    engine().set_time_scale(0.5f);
    engine().step();
    std::vector<std::string> seen;
    Ad::Interstitial::Impression.Add([&] { seen.push_back("imp"); });
    Ad::Interstitial::Closed.Add([&] { seen.push_back("closed"); });

    post("onAdEvent", R"({"bannerType":"interstitial","event":"imp"})");
    EXPECT_EQ(engine().time().time_scale, 0.0f);
    EXPECT_TRUE(audio.listener_paused());
    engine().run_frames(30);
    // Taken well after the impression, so the next 30 frames compare a standstill with a
    // standstill.
    const double frozen = engine().time().time;
    engine().run_frames(30);
    EXPECT_EQ(engine().time().time, frozen);

    post("onAdEvent", R"({"bannerType":"interstitial","event":"closed"})");
    engine().run_frames(2);
    EXPECT_FLOAT_EQ(engine().time().time_scale, 0.5f);  // what it was before the impression
    EXPECT_FALSE(audio.listener_paused());
    EXPECT_EQ(seen, (std::vector<std::string>{"imp", "closed"}));
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"PauseSceneEvent", "ResumeSceneEvent"}));
}

TEST_F(AdTest, ASceneLoadedDuringTheInterstitialIsPausedAgain) {
    // Stands for a game scene that sets its own time scale when it loads, which would undo the
    // pause.
    engine().register_scene("fresh", [](platform::Engine& e) { e.set_time_scale(1); });
    start([](VoxEvents& e) { e.AutoPause = true; });
    post("onAdEvent", R"({"bannerType":"interstitial","event":"imp"})");
    engine().step();
    ASSERT_TRUE(engine().load_scene("fresh"));  // sets the time scale back to 1
    engine().run_frames(3);
    EXPECT_EQ(engine().time().time_scale, 0.0f);
    // The request to pause outlasts the scene change; it is still set because the interstitial has
    // not been closed.
    EXPECT_TRUE(::VoxEvents::PauseController::needToPause);

    post("onAdEvent", R"({"bannerType":"interstitial","event":"closed"})");
    engine().run_frames(2);
    // Back to 1, the scale in force before the impression.
    EXPECT_FLOAT_EQ(engine().time().time_scale, 1.0f);
    // the re-pause happened inside the load, before any frame could see the scale at 1
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"PauseSceneEvent", "ResumeSceneEvent"}));
}

// AutoPause is off here, so the impression neither changes the time scale nor tells the service
// that the scene has paused.
TEST_F(AdTest, WithoutAutoPauseAnInterstitialLeavesTheTimeScale) {
    start();
    post("onAdEvent", R"({"bannerType":"interstitial","event":"imp"})");
    engine().run_frames(2);
    EXPECT_EQ(engine().time().time_scale, 1.0f);
    EXPECT_EQ(bridge->count("PauseSceneEvent"), 0u);
}

}  // namespace
}  // namespace events_test
