// The start-of-day interstitial: whether it is due (once a day, kept under "LastStartupDay"), and
// the timed sequence of status texts that runs while it loads.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::VoxEvents;

class StartPopupTest : public EventsTest {
protected:
    VoxEvents& start() {
        use_recording_bridge();
        auto& events = add_events();
        start_plugin();
        VoxEvents::ChangeStatus.Add([this](const std::string& text, float factor) {
            changes.push_back({text, factor, now()});
        });
        VoxEvents::EndShowStatus.Add([this] { ended.push_back(now()); });
        return events;
    }
    double now() { return engine().time().time; }
    bool run_until_ended(double seconds = 40) {
        return engine().run_until([this] { return !ended.empty(); }, static_cast<long>(seconds * 60));
    }
    std::int32_t stored_day() { return engine().prefs().get_int(VoxEvents::NAME_LAST_STARTUP_DAY, -1); }

    struct Change {
        std::string text;
        float factor;
        double at;  // game seconds
    };
    std::vector<Change> changes;
    std::vector<double> ended;
    static constexpr double kFrame = 1.0 / 60.0;
};

TEST_F(StartPopupTest, NeverBeforeThePluginHasStarted) {
    use_recording_bridge();
    EXPECT_FALSE(VoxEvents::isShowStartPopup());
    EXPECT_TRUE(bridge->calls.empty());
}

TEST_F(StartPopupTest, DueOncePerDayOverProcessesAndDays) {
    today = 100;
    auto& events = start();
    EXPECT_TRUE(VoxEvents::isShowStartPopup());  // no day stored yet
    EXPECT_EQ(bridge->count("SetInterstitialListener(VoxEvents)"), 1u);
    EXPECT_TRUE(VoxEvents::isShowExitPopup());

    // the popup runs its texts while the interstitial loads
    events.SetStatusInside({"Loading", "Almost", "Ready"}, false);
    engine().run_frames(60);
    post("onInterstitialLoaded");
    ASSERT_TRUE(run_until_ended());
    EXPECT_EQ(stored_day(), 100);
    EXPECT_TRUE(VoxEvents::shown);
    EXPECT_FALSE(VoxEvents::isShowStartPopup());  // the sequence ran: never again in this process

    // later the same day, in a new process
    new_process();
    start();
    EXPECT_FALSE(VoxEvents::isShowStartPopup());
    EXPECT_TRUE(VoxEvents::shown);
    EXPECT_FALSE(VoxEvents::isShowStartPopup());

    // the next day
    new_process();
    today = 101;
    start();
    EXPECT_TRUE(VoxEvents::isShowStartPopup());
}

TEST_F(StartPopupTest, NotWithoutAConnectionOrAReadyListener) {
    start();
    engine().device().set_reachability(platform::NetworkReachability::not_reachable);
    EXPECT_FALSE(VoxEvents::isShowStartPopup());
    engine().device().set_reachability(platform::NetworkReachability::reachable_via_carrier_data_network);
    bridge->interstitialListenerReady = false;
    EXPECT_FALSE(VoxEvents::isShowStartPopup());
    EXPECT_FALSE(VoxEvents::isShowExitPopup());
    bridge->interstitialListenerReady = true;
    EXPECT_TRUE(VoxEvents::isShowStartPopup());
}

TEST_F(StartPopupTest, AnErrorIsLoggedAndAnswersFalse) {
    start();
    VoxEvents::todayProvider = []() -> int { throw std::runtime_error("no calendar"); };
    EXPECT_FALSE(VoxEvents::isShowStartPopup());
    EXPECT_EQ(logs().back(), "isShowStartPopup Error. Message: no calendar");
}

TEST_F(StartPopupTest, FiveTextsWaitBetweenThreeAndSixSecondsEach) {
    auto& events = start();
    const double t0 = now();
    events.SetStatusInside({"s0", "s1", "s2", "s3", "s4"}, false);
    ASSERT_TRUE(run_until_ended());

    ASSERT_EQ(changes.size(), 4u);  // the first text is the caller's own, announced by nobody
    std::vector<double> marks{t0};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].text, "s" + std::to_string(i + 1));
        // (share - share / 4) / interval, with the interval in [share / 2, share]
        EXPECT_GE(changes[i].factor, 0.75f);
        EXPECT_LE(changes[i].factor, 1.5f);
        marks.push_back(changes[i].at);
    }
    marks.push_back(ended.front());
    for (std::size_t i = 1; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(marks[i] - marks[i - 1], 3.0 - 1e-6);
        EXPECT_LE(marks[i] - marks[i - 1], 6.0 + kFrame + 1e-6);
    }

    // no interstitial loaded: the day is not stored, but the popup is over for this process
    EXPECT_EQ(stored_day(), -1);
    EXPECT_FALSE(VoxEvents::shown);
    EXPECT_TRUE(VoxEvents::firstShow);
    EXPECT_EQ(bridge->count("RemoveInterstitialListener"), 1u);
    EXPECT_TRUE(VoxEvents::InterstitialLoadedEvent.IsEmpty());
    EXPECT_TRUE(VoxEvents::InterstitialFailedEvent.IsEmpty());
}

TEST_F(StartPopupTest, ALoadedInterstitialEndsTheSequenceAtTheNextHalfSecondTick) {
    auto& events = start();
    events.SetStatusInside({"s0", "s1", "s2", "s3", "s4"}, false);
    engine().run_frames(70);  // inside the first wait, off a tick
    const double loaded = now();
    post("onInterstitialLoaded");
    ASSERT_TRUE(run_until_ended(1));
    EXPECT_LE(ended.front() - loaded, 0.5 + kFrame + 1e-6);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(stored_day(), today);
    EXPECT_TRUE(VoxEvents::shown);
}

TEST_F(StartPopupTest, WithProcessTextsALoadedInterstitialMakesTheRestChangeEveryTwoOrThreeSeconds) {
    auto& events = start();
    events.SetStatusInside({"s0", "s1", "s2", "s3", "s4"}, true);
    engine().run_frames(70);
    const double loaded = now();
    post("onInterstitialLoaded");
    ASSERT_TRUE(run_until_ended(20));
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_LE(changes[0].at - loaded, 0.5 + kFrame + 1e-6);  // cut short at the next tick
    std::vector<double> marks;
    for (const auto& c : changes) marks.push_back(c.at);
    marks.push_back(ended.front());
    for (std::size_t i = 1; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        const double wait = marks[i] - marks[i - 1];
        EXPECT_TRUE(std::abs(wait - 2.0) < kFrame || std::abs(wait - 3.0) < kFrame) << wait;
        // the factor follows the short interval: 4.5 / 2 or 4.5 / 3
        const float f = changes[i - 1].factor;
        EXPECT_TRUE(std::abs(f - 2.25f) < 1e-4f || std::abs(f - 1.5f) < 1e-4f) << f;
    }
    EXPECT_EQ(stored_day(), today);
}

TEST_F(StartPopupTest, TheStatusTimerCountsGameTime) {
    auto& events = start();
    events.SetStatusInside({"s0", "s1"}, false);  // waits of 7.5 to 15 s
    engine().set_time_scale(0);
    engine().run_frames(60 * 20);
    EXPECT_TRUE(changes.empty());
    engine().set_time_scale(1);
    EXPECT_TRUE(run_until_ended(31));
    EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
}  // namespace events_test
