/*
 * Drives the interstitial scheduler through its static calls and checks the outcome by the name of
 * the window that is up. A test builds windows and records, hands the versions of the cycle and of
 * the start interstitial to `scheduler`, then asks, closes and waits in turn. The first request
 * goes to the start interstitial and later ones walk the cycle, so tests about the cycle alone
 * clear `firstShowInterstitial` first. Windows have to be closed between requests, since a request
 * made while one is up opens nothing. The marks and the place buttons are two further ways in: a
 * mark asks the scheduler through a key, and a button opens the window its place is configured
 * for.
 */
#include "sdk/adsched/interstitial_manager.h"

#include <gmock/gmock.h>

#include "adsched_fixture.h"
#include "sdk/adsched/cycle_ads_window.h"

namespace {

using adsched_testing::AdschedTest;
using platform::LogLevel;
using platform::testing::logged;

class SchedulerTest : public AdschedTest {
protected:
    // The frame after the request lets it take effect, so a check that follows sees the settled
    // state.
    void ask() {
        InterstitialEventManager::ShowInterstitial();
        engine.step();
    }
    // Converts seconds to whole frames at 60 a second, rounded to the nearest: 1.9 gives 114
    // frames and 0.2 gives 12.
    void wait_real(double seconds) { engine.run_frames(static_cast<long>(seconds * 60 + 0.5)); }
};

// The first request finds no start record and uses up the start step. The cycle then stays shut
// for 60 seconds: the request after 59 is refused, and the one after about 60.5 shows "w".
TEST_F(SchedulerTest, NoStartInterstitialShowsNothingAndBlocksForAMinute) {
    auto w = window("w");
    scheduler({{0, {record("w", w)}}}, {});
    ask();
    EXPECT_EQ(shown(), "");
    wait_real(59);
    ask();
    EXPECT_EQ(shown(), "");
    wait_real(1.5);
    ask();
    EXPECT_EQ(shown(), "w");
}

TEST_F(SchedulerTest, TheStartThenTheCycleInOrderAroundAndReset) {
    auto s = window("s"), a = window("a"), b = window("b"), c = window("c");
    auto& m =
        scheduler({{0, {record("a", a, 0), record("b", b, 0), record("c", c, 0)}}}, {{0, record("s", s, 0)}});
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        ask();
        seen.push_back(shown());
        // Without the close the next request would be ignored and `seen` would repeat the same
        // name.
        close(m.CurrentInterstitialData()->interstitialWindow);
    }
    EXPECT_THAT(seen, ::testing::ElementsAre("s", "a", "b", "c", "a"));
    // The fifth request showed "a", so the next in turn would be "b"; the reset brings "a" back.
    InterstitialEventManager::ResetCycle();
    ask();
    EXPECT_EQ(shown(), "a");
    // each window has one instance, made on its first show and reused
    EXPECT_EQ(controller->interstitialWindowInPool.size(), 4u);
}

TEST_F(SchedulerTest, ARequestWhileAWindowIsShownIsIgnoredButTheCycleMovesOn) {
    auto a = window("a"), b = window("b");
    auto& m = scheduler({{0, {record("a", a, 0), record("b", b, 0)}}}, {});
    m.firstShowInterstitial = false;
    ask();
    ask();
    EXPECT_EQ(shown(), "a");
    // Both requests advanced the position, from 0 to 2, though the second opened nothing. It
    // stands one past the last record until the next request wraps it.
    EXPECT_EQ(m.currentInterstitialDatas, 2);
    close(a);
    ask();
    EXPECT_EQ(shown(), "a");  // position 2 wrapped to 0
}

TEST_F(SchedulerTest, TheCoolDownOfAClosedWindowRunsOnRealTimeAlsoWithTheGameStopped) {
    auto a = window("a");
    auto& m = scheduler({{0, {record("a", a, 10)}}}, {});
    m.firstShowInterstitial = false;
    // With the time scale at 0, a cool-down counted in game time would not run out, so the show at
    // 10.5 seconds proves real time is used.
    engine.set_time_scale(0);
    ask();
    m.CurrentInterstitialData()->AddTime();  // as a window does when it closes
    close(a);
    wait_real(9.5);
    ask();
    EXPECT_EQ(shown(), "");
    wait_real(1);
    ask();
    EXPECT_EQ(shown(), "a");
}

TEST_F(SchedulerTest, MissingWindowsAreErrorsNotCrashes) {
    auto& m = scheduler({{0, {record("gone", nullptr)}}}, {{0, record("s", nullptr)}});
    ask();  // a start interstitial without a window: nothing
    ask();
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(logged(LogLevel::error, "Нет окна на элементе цикла"));
    // A missing window does not advance the position; an advance would have left 1 here.
    EXPECT_EQ(m.currentInterstitialDatas, 0);
    InterstitialEventManager::ActivateInterstitialWindow(nullptr, true);
    EXPECT_TRUE(logged(LogLevel::error, "Вызов пустого окна"));
}

TEST_F(SchedulerTest, SessionsTakeTheirVersionsInTurn) {
    auto a = window("a"), b = window("b");
    const std::vector<InterstitialCyclesData> cycles{{0, {record("a", a)}}, {1, {record("b", b)}}};
    std::vector<std::string> versions;
    // The preferences outlive the reset of the statics, so the session number climbs 1, 2, 3. With
    // two versions, sessions 1 and 3 get "a" and session 2 gets "b".
    for (int session = 1; session <= 3; ++session) {
        reset_statics_keeping_prefs();
        auto& m = scheduler(cycles, {});
        EXPECT_EQ(InterstitialManager::Session(), session);
        versions.push_back(m.InterstitialCycle().at(0)->Id());
        engine.destroy_immediate(m.game_object());
    }
    EXPECT_THAT(versions, ::testing::ElementsAre("a", "b", "a"));
}

class MarkTest : public SchedulerTest {
protected:
    // A mark's index is a position in this list: 0 is switched on, 1 has no `isShowing` and counts
    // as off, and 5 lies past the end.
    MarkTest() { write_marks(R"({"InterstitialKeys": [{"key": "on", "isShowing": true}, {"key": "off"}]})"); }
    CustomMark& mark(int index, float delay = 0) {
        auto& m = engine.create_object("mark " + std::to_string(index)).add_component<CustomMark>();
        m.index = index;
        m.delay = delay;
        return m;
    }
};

TEST_F(MarkTest, BeforeTheSchedulerStartsOnlyTheLastMarkRunsOnce) {
    auto s = window("s");
    mark(1).SendCustomMark();  // key off: would show nothing
    mark(0).SendCustomMark();
    mark(5).SendCustomMark();  // no key at that position: nothing
    auto& on = mark(0);
    // Sent last, this is the request kept for the scheduler, which carries it out when it starts.
    on.SendCustomMark();
    scheduler({}, {{0, record("s", s)}});
    EXPECT_EQ(shown(), "s");
    close(s);
    engine.step();
    EXPECT_EQ(shown(), "");  // once
}

TEST_F(MarkTest, ADelayBlocksTheScreenAndAsksLaterOnlyIfTheKeyIsStillOn) {
    auto s = window("s");
    scheduler({}, {{0, record("s", s)}});
    auto& block = engine.create_object("block").add_component<BlockManager>();
    block.duration = 3;
    std::vector<bool> blocks;
    BlockManager::OnActivateBlock.Add([&](bool on) { blocks.push_back(on); });
    engine.set_time_scale(0);  // real time goes on
    mark(0, 2).SendCustomMark();
    EXPECT_EQ(blocks, std::vector<bool>{true});
    wait_real(1.9);
    EXPECT_EQ(shown(), "");
    wait_real(0.2);
    EXPECT_EQ(shown(), "s");
    // The total is now about 3.1 seconds. The block lasts its own 3 seconds, past the mark's delay
    // of 2, and only then reports false.
    wait_real(1);
    EXPECT_EQ(blocks, (std::vector<bool>{true, false}));

    // the key switched off during the wait: no request
    close(s);
    // Arms the start interstitial again, so that a request would show "s"; otherwise the empty
    // result below would prove nothing.
    InterstitialManager::Instance->firstShowInterstitial = true;
    mark(0, 2).SendCustomMark();
    MarkData::Load(engine.resources())->InterstitialKeys[0].isShowing = false;
    wait_real(2.5);
    EXPECT_EQ(shown(), "");
}

// A place button opens the window of the record that the configuration names for its place, and
// the one set in the scene when the configuration names none or a record nobody has.
TEST_F(SchedulerTest, ThePlaceButtonOpensTheWindowTheConfigurationNamesForItsPlace) {
    auto scene = window("scene"), named = window("named");
    scheduler({}, {});
    engine.create_object("container").add_component<InterstitialContainer>().interstitialDatas = {
        record("r_scene", scene), record("r_named", named)};
    engine.prefs().set_string("default_storage_configs",
                              R"({"offers": {"config": {"InterstitialPlaces": {"shop": "r_named", "gone": "nope"}}}})");
    struct Case {
        const char* place;
        const char* opens;
    };
    // "shop" names a record the container holds, "gone" names one it lacks, and "elsewhere" has no
    // entry, so the last two fall back to the scene's window.
    for (const Case& c : {Case{"shop", "named"}, Case{"gone", "scene"}, Case{"elsewhere", "scene"}}) {
        SCOPED_TRACE(c.place);
        platform::Button* button = nullptr;
        {
            platform::Engine::AwakeBatch batch(engine);
            auto& o = engine.create_object(std::string("button ") + c.place);
            button = &o.add_component<platform::Button>();
            auto& place = o.add_component<InterstitialPlaceButton>();
            place.interstitialPlaceId = c.place;
            place.interstitialWindow = scene;
        }
        button->click();
        EXPECT_EQ(shown(), c.opens);
        close(std::string(c.opens) == "named" ? named : scene);
        EXPECT_EQ(shown(), "");
    }
}

}  // namespace
