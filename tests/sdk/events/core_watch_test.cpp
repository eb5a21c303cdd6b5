// What the component watches every frame: scene changes (with the rules for which may show an
// interstitial), the time scale and the screen orientation.
#include <gtest/gtest.h>

#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::AutoInterstitialScene;
using VoxEvents::VoxEvents;

class WatchTest : public EventsTest {
protected:
    // Starts the plug-in, then forgets what the start sent.
    void start(const std::function<void(VoxEvents&)>& setup = {}) {
        use_recording_bridge();
        add_events(setup);
        start_plugin();
        engine().run_frames(2);
        bridge->calls.clear();
    }
    std::size_t new_scenes() const { return bridge->count("NewSceneEvent"); }
};

TEST_F(WatchTest, TheFirstChangeAndAChangeFromTheBootSceneRaiseNothing) {
    start();
    go("menu");  // the first change seen: the previous name is empty
    EXPECT_EQ(new_scenes(), 0u);
    go("SceneCustomCode");
    go("menu");
    EXPECT_EQ(new_scenes(), 0u);
    go("level");  // not in the configured list ["menu"]
    EXPECT_EQ(new_scenes(), 0u);
    go("menu");
    EXPECT_EQ(new_scenes(), 1u);
    engine().run_frames(120);  // once per change, not per frame
    EXPECT_EQ(new_scenes(), 1u);
}

TEST_F(WatchTest, SkippedScenesAndScenesOutsideTheListRaiseNothing) {
    start([](VoxEvents& e) {
        e.autoInterstitialScenes = std::vector<AutoInterstitialScene>{{"A", false}, {"B", true}};
    });
    go("loading");
    go("B");
    EXPECT_EQ(new_scenes(), 0u);
    go("A");
    EXPECT_EQ(new_scenes(), 1u);
    go("level");
    go("menu");
    EXPECT_EQ(new_scenes(), 1u);
}

TEST_F(WatchTest, WithoutAnyListEveryChangeMayRaiseButAnOptedOutSceneNever) {
    VoxEvents::customCodeEnable = true;
    VoxEvents::ccAutoInterstitial = true;  // and no cc scene list: the component has none
    start();
    go("loading");
    go("level");
    go("A");
    EXPECT_EQ(new_scenes(), 2u);
    go("quiet");  // holds a root object "NoNewSceneInterstitial"
    EXPECT_EQ(new_scenes(), 2u);
    go("menu");
    EXPECT_EQ(new_scenes(), 3u);
}

TEST_F(WatchTest, AnEmptyListAllowsNoScene) {
    start([](VoxEvents& e) { e.autoInterstitialScenes = std::vector<AutoInterstitialScene>{}; });
    go("loading");
    go("menu");
    go("level");
    EXPECT_EQ(new_scenes(), 0u);
}

TEST_F(WatchTest, TimeScaleToZeroPausesAndBackResumesOnce) {
    start();
    engine().set_time_scale(0);
    engine().run_frames(5);
    engine().set_time_scale(0.5f);
    engine().run_frames(5);
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"PauseSceneEvent", "ResumeSceneEvent"}));
    EXPECT_FLOAT_EQ(VoxEvents::Instance->currentTimescale, 0.5f);

    bridge->calls.clear();
    engine().set_time_scale(1);  // 0.5 -> 1: neither
    engine().run_frames(3);
    EXPECT_TRUE(bridge->calls.empty());
}

TEST_F(WatchTest, AnOrientationChangeAndTheApplicationGoingInactiveReachTheService) {
    start();  // the start saw the 1280 x 720 screen turn from "unknown" to landscape
    EXPECT_EQ(VoxEvents::Instance->CurrentOrientation, platform::ScreenOrientation::landscape_left);
    engine().device().set_orientation(platform::ScreenOrientation::portrait);
    engine().run_frames(3);
    VoxEvents::OnApplicationInactive();
    EXPECT_EQ(bridge->calls,
              (std::vector<std::string>{"OrientationChangeEvent", "ApplicationInactiveEvent"}));
    EXPECT_EQ(VoxEvents::Instance->CurrentOrientation, platform::ScreenOrientation::portrait);
}

TEST_F(WatchTest, ListenersOfTheEventsSeeThemToo) {
    start([](VoxEvents& e) { e.AutoInterstitial = false; });
    std::vector<std::string> seen;
    VoxEvents::PauseEvent.Add([&] { seen.push_back("pause"); });
    VoxEvents::ResumeEvent.Add([&] { seen.push_back("resume"); });
    VoxEvents::NewSceneEvent.Add([&] { seen.push_back("scene"); });
    engine().set_time_scale(0);
    engine().step();
    engine().set_time_scale(1);
    engine().step();
    go("loading");
    go("menu");
    // without AutoInterstitial the scene change is not raised, and nothing reaches the service
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_TRUE(bridge->calls.empty());
}

}  // namespace
}  // namespace events_test
