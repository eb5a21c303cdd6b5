// The plug-in's start: once per process after the configuration, first one wins, registration with
// the native service, the bootstrap's overrides and the auto-interstitial switch.
#include <gtest/gtest.h>

#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::AutoInterstitialScene;
using VoxEvents::VoxEvents;

// Checks what the plug-in does while starting and in the frames after, mostly through the calls a
// recording bridge collects. A test installs the bridge, adds the component and then calls
// start_plugin(); settings and static overrides must be in place before that last step to count at
// the start. Later tests step single frames to see overrides copied again and native functions
// subscribed or removed. The names below stand in the order the registrations must arrive, since
// the call list is compared as a whole.
const std::vector<std::string> kListeners{
    "AddAdListener(VoxEvents,banner)",  "AddAdListener(VoxEvents,interstitial)",
    "AddAdListener(VoxEvents,video)",   "AddAdListener(VoxEvents,rewardedVideo)",
    "AddAdListener(VoxEvents,sharing)", "AddAdListener(VoxEvents,internet)",
    "AddAdListener(VoxEvents,policy)"};

TEST_F(EventsTest, StartsAfterTheConfigurationAndRegistersTheListenerObject) {
    auto& b = use_recording_bridge();
    int early = 0, late = 0;
    // Registered before any component exists: the callback is kept and runs once when the plug-in
    // starts.
    VoxEvents::isInitPlugin([&] { ++early; });
    auto& events = add_events();
    EXPECT_FALSE(VoxEvents::isInit);  // waits for the configuration reader
    EXPECT_NE(engine().find(VoxParseJsonConfig::OBJECT_NAME), nullptr);
    // Adding the component alone must not touch the bridge; its calls begin only once the
    // configuration has been read.
    EXPECT_TRUE(b.calls.empty());
    start_plugin();

    EXPECT_EQ(VoxEvents::Instance.get(), &events);
    EXPECT_EQ(events.game_object().name(), "VoxEvents");
    EXPECT_EQ(VoxEvents::currentObjectName, "VoxEvents");
    // The debug mode has to reach the bridge ahead of the listener registrations.
    std::vector<std::string> expected{"SetDebugMode(False)"};
    expected.insert(expected.end(), kListeners.begin(), kListeners.end());
    // the first frame then finds the screen's orientation differing from the undefined one
    expected.push_back("OrientationChangeEvent");
    EXPECT_EQ(b.calls, expected);
    EXPECT_EQ(early, 1);
    VoxEvents::isInitPlugin([&] { ++late; });
    EXPECT_EQ(late, 1);  // at once, once started

    // kept across scene changes, and still the one that native messages reach
    go("menu");
    EXPECT_EQ(VoxEvents::Instance.get(), &events);
    EXPECT_EQ(engine().find("VoxEvents"), &events.game_object());
}

TEST_F(EventsTest, ALaterComponentRemovesItselfAndRegistersNothing) {
    auto& b = use_recording_bridge();
    auto& first = add_events();
    start_plugin();
    const auto registered = b.calls;
    // A different object name lets the test look this holder up and see that it has gone, while
    // the first one stays.
    add_events({}, "SecondHolder");
    engine().run_frames(3);
    EXPECT_EQ(VoxEvents::Instance.get(), &first);
    EXPECT_EQ(engine().find("SecondHolder"), nullptr);
    EXPECT_EQ(b.calls, registered);
    // A count of 1 shows that the second component did not add its own subscription before it was
    // removed.
    EXPECT_EQ(VoxEvents::NewSceneEvent.Count(), 1u);
}

TEST_F(EventsTest, DebugModeSettingReachesTheBridgeAtStart) {
    auto& b = use_recording_bridge();
    add_events([](VoxEvents& e) { e.DebugMode = true; });
    start_plugin();
    EXPECT_EQ(b.calls.front(), "SetDebugMode(True)");
}

TEST_F(EventsTest, AutoInterstitialSubscribesTheFiveNativeFunctionsAndBuildsTheSceneListFromConfig) {
    auto& b = use_recording_bridge();
    auto& events = add_events();
    start_plugin();
    ASSERT_TRUE(events.autoInterstitialScenes.has_value());
    // The configuration supplies only the name "menu"; the false beside it is the flag given to
    // each entry when the list is built.
    EXPECT_EQ(*events.autoInterstitialScenes, (std::vector<AutoInterstitialScene>{{"menu", false}}));

    // Drops the calls made by the start, so the list below holds just the five raised here.
    b.calls.clear();
    VoxEvents::NewSceneEvent.Invoke();
    VoxEvents::PauseEvent.Invoke();
    VoxEvents::ResumeEvent.Invoke();
    // Goes through the handler instead of raising the event directly, so this also checks that the
    // handler raises ApplicationInactiveEvent.
    VoxEvents::OnApplicationInactive();
    VoxEvents::OrientationChangeEvent.Invoke();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"NewSceneEvent", "PauseSceneEvent", "ResumeSceneEvent",
                                                 "ApplicationInactiveEvent", "OrientationChangeEvent"}));
}

TEST_F(EventsTest, APresetSceneListStaysAndNoAutoInterstitialSubscribesNothing) {
    use_recording_bridge();
    auto& events = add_events([](VoxEvents& e) {
        e.autoInterstitialScenes = std::vector<AutoInterstitialScene>{{"A", true}};
    });
    start_plugin();
    EXPECT_EQ(*events.autoInterstitialScenes, (std::vector<AutoInterstitialScene>{{"A", true}}));
    // Without a new process the first component would still be the instance, and the second would
    // remove itself instead of starting.
    new_process();

    auto& b2 = use_recording_bridge();
    auto& off = add_events([](VoxEvents& e) { e.AutoInterstitial = false; });
    start_plugin();
    // With the switch off the list is not built at all, which differs from an empty list.
    EXPECT_FALSE(off.autoInterstitialScenes.has_value());
    VoxEvents::PauseEvent.Invoke();
    VoxEvents::NewSceneEvent.Invoke();
    EXPECT_EQ(b2.count("PauseSceneEvent") + b2.count("NewSceneEvent"), 0u);
}

TEST_F(EventsTest, UpdateListWithoutAConfiguredListIsEmpty) {
    EXPECT_TRUE(AutoInterstitialScene::UpdateList(std::nullopt, false).empty());
    VoxProjectInfoInside::autoInterstitialScenes =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"menu", "level"});
    // The flag passed in is copied to each configured name, so true gives {"menu", true} and
    // {"level", true}.
    EXPECT_EQ(AutoInterstitialScene::UpdateList(std::nullopt, true),
              (std::vector<AutoInterstitialScene>{{"menu", true}, {"level", true}}));
    const std::vector<AutoInterstitialScene> own{{"A", false}};
    // A list of one's own wins over both the configuration and the flag: "A" stays false although
    // true is passed.
    EXPECT_EQ(AutoInterstitialScene::UpdateList(own, true), own);
}

TEST_F(EventsTest, OverridesAreCopiedAtStartAndEveryFrame) {
    auto& b = use_recording_bridge();
    VoxEvents::customCodeEnable = true;
    VoxEvents::ccAutoInterstitial = true;
    VoxEvents::ccAutoPause = true;
    VoxEvents::ccInterstitialDelay = 30;
    VoxEvents::ccStartScreenOpacity = 0.5f;
    VoxEvents::ccAutoInterstitialScenes = std::vector<AutoInterstitialScene>{{"level", false}};
    auto& events = add_events([](VoxEvents& e) { e.DebugMenu = true; });
    start_plugin();
    // No override for the menu is set in this test, yet the component's true becomes false: the
    // copy also takes overrides left at their defaults.
    EXPECT_FALSE(events.DebugMenu);
    EXPECT_TRUE(events.AutoPause);
    EXPECT_EQ(events.InterstitialDelay, 30);
    EXPECT_FLOAT_EQ(events.StartScreenOpacity, 0.5f);
    EXPECT_EQ(*events.autoInterstitialScenes, *VoxEvents::ccAutoInterstitialScenes);
    EXPECT_EQ(b.calls.front(), "SetDebugMode(False)");

    // a debug mode switched on later reaches the bridge; switching it off does not
    VoxEvents::ccDebugMode = true;
    engine().step();
    EXPECT_TRUE(events.DebugMode);
    EXPECT_TRUE(b.debugMode);
    // One call from the start and one from the switch to true. The next step repeats the copy with
    // the same value and must not add a third.
    EXPECT_EQ(b.count("SetDebugMode"), 2u);
    engine().step();
    EXPECT_EQ(b.count("SetDebugMode"), 2u);
    VoxEvents::ccDebugMode = false;
    engine().step();
    EXPECT_FALSE(events.DebugMode);
    EXPECT_TRUE(b.debugMode);
}

TEST_F(EventsTest, SwitchingAutoInterstitialOffAndOnLeavesEachNativeFunctionOnce) {
    auto& b = use_recording_bridge();
    VoxEvents::customCodeEnable = true;
    VoxEvents::ccAutoInterstitial = true;
    // the scene setting differs, so the start's override copy already switches them on
    add_events([](VoxEvents& e) { e.AutoInterstitial = false; });
    start_plugin();
    // Counts the subscribers of each event, so a function subscribed twice shows as 2 before it
    // could cause doubled calls.
    const auto counts = [] {
        return std::vector<std::size_t>{
            VoxEvents::NewSceneEvent.Count(), VoxEvents::PauseEvent.Count(), VoxEvents::ResumeEvent.Count(),
            VoxEvents::ApplicationInactiveEvent.Count(), VoxEvents::OrientationChangeEvent.Count()};
    };
    // The override copy and the start's own subscription could each add the functions; together
    // they must still leave one on each event.
    EXPECT_EQ(counts(), std::vector<std::size_t>(5, 1));

    VoxEvents::ccAutoInterstitial = false;
    engine().step();
    // Switching off must remove all five, or switching on again would leave 2 on the ones that
    // stayed.
    EXPECT_EQ(counts(), std::vector<std::size_t>(5, 0));
    VoxEvents::ccAutoInterstitial = true;
    engine().step();
    EXPECT_EQ(counts(), std::vector<std::size_t>(5, 1));

    b.calls.clear();
    VoxEvents::PauseEvent.Invoke();
    // One raise gives one bridge call, which confirms the counts from the native side.
    EXPECT_EQ(b.calls, std::vector<std::string>{"PauseSceneEvent"});
}

}  // namespace
}  // namespace events_test
