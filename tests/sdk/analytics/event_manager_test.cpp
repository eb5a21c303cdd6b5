// The facade on the desktop bridge (the mock, whose debug lines show what reached the bridge):
// each operation's bridge call, line and notification in that order; the events kept before the
// load and their replay; trimming; reserved keys; empty names and missing data; the start-up; the
// per-frame scene and time-scale watch; application pause; the test-event generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "analytics_fixture.h"
#include "platform/base/settings.h"
#include "sdk/foundation/vox_json.h"

namespace analytics_test {
namespace {

using Statlane::HandlerList;
using Statlane::NativeBridge;
using Statlane::ReservedKeyError;

// Pairs a notification list's name with a pointer to the member, so one table serves whichever
// facade object it is applied to.
struct NamedList {
    const char* name;
    HandlerList EventManager::*list;
};
// Takes the text and the pointer from the same token, so a marker's name cannot drift from the
// member it stands for.
#define LIST(n) \
    NamedList { #n, &EventManager::n }
// A list that is absent here gets no marker from `watch`, and a test that compares `log_lines()`
// would then not notice it being raised. Add new notification lists to this table.
const std::vector<NamedList> kLists{
    LIST(NewSceneEvent),           LIST(PauseEvent),           LIST(ResumeEvent),
    LIST(StartSceneEvent),         LIST(ButtonClickEvent),     LIST(GameOverEvent),
    LIST(StartLevelEvent),         LIST(LevelWinEvent),        LIST(LevelLoseEvent),
    LIST(LootAppendEvent),         LIST(LootConsumeEvent),     LIST(LogEventEvent),
    LIST(LogTimedEventEvent),      LIST(EndTimedEventEvent),   LIST(SetPropertyEvent),
    LIST(SetPropertyOnceEvent),    LIST(UnsetPropertyEvent),   LIST(AddValueEvent),
    LIST(AppendPropertyEvent),     LIST(PrependPropertyEvent), LIST(SetUserPropertiesEvent),
    LIST(ClearUserPropertiesEvent)};
#undef LIST

// The keys of a data detail's JSON object (the writer prints a hash-table copy, in its own order).
std::set<std::string> json_keys(const std::string& json) {
    std::set<std::string> keys;
    const auto value = VoxJSON::JsonDecode(json);
    // Text that does not decode to an object gives an empty set, which fails the comparison with
    // the expected entries. The values have to be JSON strings, as in a data dictionary.
    if (value && value->as_object())
        for (const auto& [key, v] : *value->as_object()) keys.insert(key + "=" + *v.as_string());
    return keys;
}
// The range is half open and matches what `numbered` builds: entries(2, 10) is the eight pairs
// "k2=v2" to "k9=v9", which is what remains of numbered(10) after trimming.
std::set<std::string> entries(int from, int to) {
    std::set<std::string> out;
    for (int i = from; i < to; ++i) out.insert("k" + std::to_string(i) + "=v" + std::to_string(i));
    return out;
}

class FacadeTest : public AnalyticsTest {
protected:
    // A host chosen earlier in the same process, such as "jvm", would send the calls to another
    // bridge, and the mock's lines would be missing.
    FacadeTest() { platform::settings::unset("native_host"); }

    // Every line at log level, in order: the facade's and the bridge's ("Statlane: ...") and the
    // notification markers ("raised X") of `watch`.
    static std::vector<std::string> log_lines() {
        // The messages keep their "Statlane: " prefix here, unlike those of `lines()`, because the
        // "raised" markers carry none and both kinds have to stand in one sequence. Warnings are
        // left out; `warnings()` returns those.
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == platform::LogLevel::log) out.push_back(r.message);
        return out;
    }
    // The first facade or bridge line starting with `start`, or "none".
    static std::string line_starting(const std::string& start) {
        // The text comes back without "Statlane: ", which `lines()` has already cut, so `start`
        // must not contain it.
        for (const auto& l : lines())
            if (l.rfind(start, 0) == 0) return l;
        return "none";
    }
    // The mock writes these lines only in debug mode, so an empty result proves that nothing was
    // sent only when that mode is on.
    static std::vector<std::string> bridge_lines() {
        std::vector<std::string> out;
        for (const auto& l : lines())
            if (l.rfind("Call Mock. ", 0) == 0) out.push_back(l);
        return out;
    }
    // Each notification of `facade` writes "raised <list name>".
    static void watch(EventManager& facade) {
        for (const auto& [name, list] : kLists) {
            // The marker goes into the same log as the facade's and the bridge's lines, which
            // makes the order between sending, writing and raising visible. The handler holds its
            // own copy of the text, since it outlives this loop.
            const std::string marker = std::string("raised ") + name;
            (facade.*list).Add([marker] { platform::Log::instance().info(marker); });
        }
    }
    // A loaded facade whose bridge writes its debug lines, with its notifications watched.
    EventManager& debug_facade() {
        auto& facade = add_facade();
        // Has to be set before the first frame, because the load is what hands the mode on to the
        // bridge.
        facade.DebugMode = true;
        engine.run_until([] { return static_cast<bool>(EventManager::Instance); }, 10);
        // Watching starts after the load and the log is cleared after that, so neither the
        // start-up's lines nor its notifications show up in a test's expected sequence.
        watch(facade);
        clear_log();
        return facade;
    }
};

// --- one operation: bridge, line, notification -----------------------------------------------------

struct Operation {
    std::string name;
    // Held as a function so that the call happens in the test body, after the facade has loaded,
    // and not while the table is being built.
    std::function<void()> call;
    std::string bridge;        // the mock's line
    std::string line;          // the facade's line
    const char* notification;  // the list raised
};
// GoogleTest finds this by name and prints the operation's name for a failing parameter in place
// of the object's raw bytes.
void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

class FacadeOperationTest : public FacadeTest, public ::testing::WithParamInterface<Operation> {};

TEST_P(FacadeOperationTest, CallsTheBridgeThenWritesItsLineThenRaisesItsNotification) {
    const auto& op = GetParam();
    debug_facade();
    op.call();
    // The whole sequence is compared, so an extra line, a second notification or a swapped order
    // fails as well as a missing one. For StartScene the three are the mock's line with ID 3, the
    // facade's line with sceneID=3, and "raised StartSceneEvent".
    EXPECT_EQ(log_lines(), (std::vector<std::string>{PREFIX + op.bridge, PREFIX + op.line,
                                                     std::string("raised ") + op.notification}));
}

// The mock's line may say less than the facade's: for LootConsume the target stands only in the
// facade's line, and the property calls give just their name to the mock's. The AddValue rows pin
// how a float is written: no trailing ".0", no exponent for 0.0001 or 1e20, and zeros after the
// leading digit, although the float nearest to 1e20 is really 100000002004087734272.
INSTANTIATE_TEST_SUITE_P(
    Table, FacadeOperationTest,
    ::testing::Values(
        Operation{"StartScene", [] { EventManager::StartScene(3, "Menu"); },
                  "Call Mock. StartScene with ID: 3 and name: Menu", "StartScene, sceneName=Menu, sceneID=3",
                  "StartSceneEvent"},
        Operation{"ButtonClick", [] { EventManager::ButtonClick("Play"); },
                  "Call Mock. ButtonClick with name: Play", "ButtonClick, nameButton=Play",
                  "ButtonClickEvent"},
        Operation{"GameOver", [] { EventManager::GameOver("arcade"); },
                  "Call Mock. GameOver with mode: arcade", "GameOver, mode=arcade", "GameOverEvent"},
        Operation{"StartLevel", [] { EventManager::StartLevel("spring", "normal"); },
                  "Call Mock. StartLevel. name: spring mode: normal",
                  "StartLevel, nameLevel=spring, mode=normal", "StartLevelEvent"},
        Operation{"LevelWin", [] { EventManager::LevelWin("spring", "normal"); },
                  "Call Mock. LevelWin. name: spring mode: normal", "LevelWin, nameLevel=spring, mode=normal",
                  "LevelWinEvent"},
        Operation{"LevelLose", [] { EventManager::LevelLose("japan", "hard"); },
                  "Call Mock. LevelLose. name: japan mode: hard", "LevelLose, nameLevel=japan, mode=hard",
                  "LevelLoseEvent"},
        Operation{"LootAppend", [] { EventManager::LootAppend("gold", 5); },
                  "Call Mock. LootAppend. name: gold volume: 5", "LootAppend, name=gold, volume=5",
                  "LootAppendEvent"},
        Operation{"LootConsume", [] { EventManager::LootConsume("gold", -3, "shop"); },
                  "Call Mock. LootConsume. name: gold volume: -3",
                  "LootConsume, name=gold, volume=-3, target=shop", "LootConsumeEvent"},
        Operation{"SetProperty", [] { EventManager::SetProperty("p", "v"); }, "Call Mock. SetProperty",
                  "SetProperty, property=p, value=v", "SetPropertyEvent"},
        Operation{"SetPropertyOnce", [] { EventManager::SetPropertyOnce("p", "v"); },
                  "Call Mock. SetPropertyOnce", "SetPropertyOnce, property=p, value=v",
                  "SetPropertyOnceEvent"},
        Operation{"UnsetProperty", [] { EventManager::UnsetProperty("p"); }, "Call Mock. UnsetProperty",
                  "UnsetProperty, property=p", "UnsetPropertyEvent"},
        Operation{"AddValue", [] { EventManager::AddValue(2.5f, "score"); }, "Call Mock. AddValue",
                  "AddValue, value=2.5, property=score", "AddValueEvent"},
        Operation{"AddValueWhole", [] { EventManager::AddValue(3.0f, "score"); }, "Call Mock. AddValue",
                  "AddValue, value=3, property=score", "AddValueEvent"},
        Operation{"AddValueLarge", [] { EventManager::AddValue(100000.0f, "score"); }, "Call Mock. AddValue",
                  "AddValue, value=100000, property=score", "AddValueEvent"},
        Operation{"AddValueSmall", [] { EventManager::AddValue(0.0001f, "score"); }, "Call Mock. AddValue",
                  "AddValue, value=0.0001, property=score", "AddValueEvent"},
        Operation{"AddValueHuge", [] { EventManager::AddValue(-1e20f, "score"); }, "Call Mock. AddValue",
                  "AddValue, value=-100000000000000000000, property=score", "AddValueEvent"},
        Operation{"AppendProperty", [] { EventManager::AppendProperty("p", "v"); },
                  "Call Mock. AppendProperty", "AppendProperty, property=p, value=v", "AppendPropertyEvent"},
        Operation{"PrependProperty", [] { EventManager::PrependProperty("p", "v"); },
                  "Call Mock. PrependProperty", "PrependProperty, property=p, value=v",
                  "PrependPropertyEvent"},
        Operation{"SetUserProperties", [] { EventManager::SetUserProperties("a=b"); },
                  "Call Mock. SetUserProperties", "SetUserProperties, properties=a=b",
                  "SetUserPropertiesEvent"},
        Operation{"ClearUserProperties", [] { EventManager::ClearUserProperties(); },
                  "Call Mock. ClearUserProperties", "ClearUserProperties", "ClearUserPropertiesEvent"},
        Operation{"LogEvent", [] { EventManager::LogEvent("LogOpenMenu"); },
                  "Call Mock. LogEvent. name: LogOpenMenu", "LogEvent, with name: LogOpenMenu",
                  "LogEventEvent"},
        Operation{"LogTimedEvent", [] { EventManager::LogTimedEvent("round"); },
                  "Call Mock. LogTimedEvent. name: round", "LogTimedEvent, with name: round",
                  "LogTimedEventEvent"},
        Operation{"EndTimedEvent", [] { EventManager::EndTimedEvent("round"); },
                  "Call Mock. EndTimedEvent. name: round", "EndTimedEvent: round", "EndTimedEventEvent"}),
    [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

TEST_F(FacadeTest, DataOperationsWriteTheDataAsJsonAndCustomDataRaisesNothing) {
    debug_facade();
    EventManager::LogEvent("init balancer", Dictionary{{"a", "1"}, {"b", "x y"}});
    EventManager::LogTimedEvent("round", Dictionary{{"a", "1"}});
    EventManager::SetCustomData(Dictionary{{"a", "1"}});

    const auto all = log_lines();
    // Eight is three lines for LogEvent, three for LogTimedEvent and two for SetCustomData, which
    // has no notification. The indexes below depend on this count, hence the assertion that stops
    // the test.
    ASSERT_EQ(all.size(), 8u) << ::testing::PrintToString(all);
    EXPECT_EQ(all[0].rfind("Statlane: Call Mock. LogEvent. name: init balancer data: ", 0), 0u);
    const std::string log_event = "Statlane: LogEvent, with name: init balancer, data: ";
    // Stops here on a mismatch, because the next line cuts off the prefix by its length. Two
    // entries can be printed in either order, so they are compared as a set; the single-entry
    // lines further down can be compared as text.
    ASSERT_EQ(all[1].rfind(log_event, 0), 0u) << all[1];
    EXPECT_EQ(json_keys(all[1].substr(log_event.size())), (std::set<std::string>{"a=1", "b=x y"}));
    EXPECT_EQ(all[2], "raised LogEventEvent");
    EXPECT_EQ(all[3].rfind("Statlane: Call Mock. LogTimedEvent. name: round data: ", 0), 0u);
    EXPECT_EQ(all[4], "Statlane: LogTimedEvent, with name: round, data: {\"a\":\"1\"}");
    EXPECT_EQ(all[5], "raised LogTimedEventEvent");
    EXPECT_EQ(all[6].rfind("Statlane: Call Mock. SetCustomData. data: ", 0), 0u);
    EXPECT_EQ(all[7], "Statlane: SetCustomData  : {\"a\":\"1\"}");
}

// --- before the load -------------------------------------------------------------------------------

TEST_F(FacadeTest, KeptEventsAreSentAfterTheLoadInTheirOrderAndOnlyTheLastCustomData) {
    EventManager::LogEvent("LogOpenMenu");
    EventManager::LogTimedEvent("round", Dictionary{{"level", "spring"}});
    EventManager::LogEvent("ShowReward", Dictionary{{"place", "end"}});
    EventManager::EndTimedEvent("round");
    EventManager::SetCustomData(Dictionary{{"first", "1"}});
    EventManager::LogTimedEvent("session");
    EventManager::SetCustomData(Dictionary{{"second", "2"}});
    // nothing written or sent before the load
    EXPECT_TRUE(lines().empty()) << ::testing::PrintToString(lines());
    ASSERT_TRUE(EventManager::cachedLogEvents);
    // Seven calls were made, but the two SetCustomData calls go to a slot of their own,
    // `custoData`, where the second replaces the first. That leaves five in the queue.
    EXPECT_EQ(EventManager::cachedLogEvents->size(), 5u);

    auto& facade = add_facade();
    // Set before the frame so that the mock already writes when the kept events are replayed
    // during the load.
    facade.DebugMode = true;
    engine.step();  // the facade's start reads the configuration, which loads it
    ASSERT_EQ(EventManager::Instance.get(), &facade);

    // The queue is replayed first and the custom data follows, although its first call was made
    // between two events. Its old value, "first", is never sent.
    const auto sent = bridge_lines();
    // (the bridge's debug mode goes on after its StartApp)
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "Call Mock. LogEvent. name: LogOpenMenu",
                        "Call Mock. LogTimedEvent. name: round data: {\"level\":\"spring\"}",
                        "Call Mock. LogEvent. name: ShowReward data: {\"place\":\"end\"}",
                        "Call Mock. EndTimedEvent. name: round",
                        "Call Mock. LogTimedEvent. name: session",
                        "Call Mock. SetCustomData. data: {\"second\":\"2\"}",
                        // then the first frame's scene report
                        "Call Mock. StartScene with ID: 0 and name: SceneCustomCode",
                    }));
    EXPECT_EQ(line_starting("SetCustomData"), "SetCustomData  : {\"second\":\"2\"}");
    // The replay releases both stores, so what they held cannot be sent a second time.
    EXPECT_FALSE(EventManager::cachedLogEvents);
    EXPECT_FALSE(EventManager::custoData);
}

TEST_F(FacadeTest, OtherOperationsBeforeTheLoadGoToTheBridgeAndRaiseNothing) {
    // The object exists but no frame has run, so nothing is loaded. Its notifications are watched
    // anyway, to show that none is raised.
    auto& facade = add_facade();
    watch(facade);
    EventManager::ButtonClick("Play");
    EventManager::ClearUserProperties();
    // The facade writes its own lines even now. No mock line appears because the bridge gets its
    // debug mode at the load, and the unset queue shows that these operations are not kept for a
    // replay as log events are.
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"Statlane: ButtonClick, nameButton=Play",
                                                     "Statlane: ClearUserProperties"}));
    EXPECT_FALSE(EventManager::cachedLogEvents);
}

// Read from the packaged archive (a fetch, here of file:// addresses), the configuration arrives
// frames after the facade's first frame.
TEST_F(FacadeTest, FirstFrameReportsTheBootSceneBeforeTheLoadRaisingOnlyNewSceneEvent) {
    VoxParseJsonConfig::configFolder = "file://" + dir.string();
    auto& facade = add_facade();
    facade.DebugMode = true;
    watch(facade);
    engine.step();

    // Guards the scenario itself: had the configuration arrived within the first frame, the checks
    // below would be about a loaded facade.
    ASSERT_FALSE(EventManager::Instance);
    // StartSceneEvent is missing on purpose. A scene report made before the load writes its line
    // and raises NewSceneEvent, but not the operation's own notification.
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"Statlane: StartScene, sceneName=SceneCustomCode, sceneID=0",
                                        "raised NewSceneEvent"}));
    EXPECT_EQ(facade.currentLevel, "SceneCustomCode");

    // The fetch takes real time while the engine's clock is simulated, so the wait is bounded by
    // the steady clock. Each frame is followed by a millisecond's sleep, which gives the fetch
    // time to finish, and ten seconds end the loop if it does not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!EventManager::Instance && std::chrono::steady_clock::now() < deadline) {
        engine.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(EventManager::Instance.get(), &facade);
    // With debug mode on in the bridge, a repeated scene report would be visible, so the empty
    // list on the next line means something.
    EXPECT_TRUE(NativeBridge::GetDebugMode());
    EXPECT_TRUE(bridge_lines().empty()) << ::testing::PrintToString(bridge_lines());  // not sent again
}

// --- trimming --------------------------------------------------------------------------------------

TEST_F(FacadeTest, CustomDataOfTenKeepsTheLastEightAndWarnsForTheFirstTwo) {
    debug_facade();
    Dictionary data = numbered(10);
    // Passed by address so that the effect on the caller's dictionary can be seen: the limit is
    // eight, and of ten entries the two at the front, k0 and k1, are dropped with a warning each.
    EventManager::SetCustomData(&data);

    EXPECT_EQ(warnings(), (std::vector<std::string>{"Был удален эвент: k0", "Был удален эвент: k1"}));
    EXPECT_EQ(data.size(), 8u);  // the caller's dictionary itself
    EXPECT_EQ(data.front().first, "k2");
    const std::string detail = "SetCustomData  : ";
    ASSERT_EQ(lines().back().rfind(detail, 0), 0u);
    EXPECT_EQ(json_keys(lines().back().substr(detail.size())), entries(2, 10));
}

// Custom data is trimmed when it is kept, not when it is sent: the two warnings are there before
// the load. The count is still two afterwards, as the eight entries left need no second trim.
TEST_F(FacadeTest, CustomDataOfTenBeforeTheLoadIsTrimmedAtOnceAndSentAsEight) {
    EventManager::SetCustomData(numbered(10));
    EXPECT_EQ(warnings().size(), 2u);
    ASSERT_TRUE(EventManager::custoData);
    EXPECT_EQ(EventManager::custoData->size(), 8u);
    loaded_facade();
    EXPECT_EQ(warnings().size(), 2u);
    const std::string detail = "SetCustomData  : ";
    EXPECT_EQ(json_keys(line_starting(detail).substr(detail.size())), entries(2, 10));
}

// The limit of eight does not apply to plain events. All ten entries are written, the caller's
// dictionary keeps its size and there is no warning.
TEST_F(FacadeTest, PlainEventWithTenEntriesSendsAllTen) {
    debug_facade();
    Dictionary data = numbered(10);
    EventManager::LogEvent("big", &data);
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(data.size(), 10u);
    const std::string detail = "LogEvent, with name: big, data: ";
    ASSERT_EQ(lines().back().rfind(detail, 0), 0u);
    EXPECT_EQ(json_keys(lines().back().substr(detail.size())), entries(0, 10));
}

// A timed event is kept untouched with its ten entries, and the trim to k2 to k9 happens during
// the replay. This is the opposite of custom data, which is cut before it is stored.
TEST_F(FacadeTest, TimedEventIsTrimmedWhenSentNotWhenKept) {
    EventManager::LogTimedEvent("round", numbered(10));
    EXPECT_TRUE(warnings().empty());
    ASSERT_TRUE(EventManager::cachedLogEvents);
    EXPECT_EQ(EventManager::cachedLogEvents->front().data->size(), 10u);

    loaded_facade();
    // `loaded_facade` does not clear the log, so these are the warnings since the start of the
    // test. Having been none before the load, they come from the replay.
    EXPECT_EQ(warnings(), (std::vector<std::string>{"Был удален эвент: k0", "Был удален эвент: k1"}));
    const std::string detail = "LogTimedEvent, with name: round, data: ";
    EXPECT_EQ(json_keys(line_starting(detail).substr(detail.size())), entries(2, 10));
}

TEST_F(FacadeTest, EmptyOrMissingCustomDataDoesNothing) {
    debug_facade();
    EventManager::SetCustomData(Dictionary{});
    EventManager::SetCustomData(nullptr);
    EXPECT_TRUE(log_lines().empty()) << ::testing::PrintToString(log_lines());
    EXPECT_TRUE(warnings().empty());

    // Drops the loaded state, so the same empty dictionary now takes the path that would keep it.
    // The slot has to stay unset, or an empty set would be sent at the next load.
    EventManager::ResetForTests();  // back before the load
    EventManager::SetCustomData(Dictionary{});
    EXPECT_FALSE(EventManager::custoData);
}

// --- refused and malformed calls -------------------------------------------------------------------

struct Refused {
    std::string name;
    // Takes a pointer so that one signature fits the three operations that accept data.
    std::function<void(Dictionary*)> call;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

// The second part of the parameter tells whether a facade is loaded before the call. Three
// operations in two states make six cases, because the refusal has to hold both for sending and
// for keeping.
class FacadeReservedKeyTest : public FacadeTest,
                              public ::testing::WithParamInterface<std::tuple<Refused, bool>> {};

TEST_P(FacadeReservedKeyTest, RaisesTheRussianErrorAndNeitherSendsNorKeeps) {
    const auto& [op, loaded] = GetParam();
    if (loaded) debug_facade();
    const std::string custom = "Нельзя использовать custom_event_name в качестве ключа кастомного события!";
    const std::string end = "Нельзя использовать end_timed_event в качестве ключа кастомного события!";
    // Gives back the error's text, or "no error" when the call goes through, so a failed check
    // shows what happened. The dictionary comes by value, which gives each call its own. An
    // exception of another type is not caught and fails the test.
    const auto message_of = [&](Dictionary data) {
        try {
            op.call(&data);
        } catch (const ReservedKeyError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // The reserved key stands second here, behind an ordinary one, so a check of just the first
    // entry would miss it.
    EXPECT_EQ(message_of({{"a", "1"}, {"custom_event_name", "x"}}), custom);
    EXPECT_EQ(message_of({{"end_timed_event", "x"}}), end);
    // the first key is tested first, wherever it stands
    EXPECT_EQ(message_of({{"end_timed_event", "x"}, {"custom_event_name", "y"}}), custom);

    // The refusal leaves no trace in the log, in contrast to malformed calls, which write an error
    // line. Both stores stay unset too, so nothing from the refused calls can surface at a later
    // load.
    EXPECT_TRUE(log_lines().empty()) << ::testing::PrintToString(log_lines());
    EXPECT_FALSE(EventManager::cachedLogEvents);
    EXPECT_FALSE(EventManager::custoData);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FacadeReservedKeyTest,
    ::testing::Combine(
        ::testing::Values(Refused{"LogEvent", [](Dictionary* d) { EventManager::LogEvent("e", d); }},
                          Refused{"LogTimedEvent",
                                  [](Dictionary* d) { EventManager::LogTimedEvent("e", d); }},
                          Refused{"SetCustomData", [](Dictionary* d) { EventManager::SetCustomData(d); }}),
        ::testing::Bool()),
    [](const auto& info) {
        // Makes names such as "LogEventLoaded" and "LogEventBeforeLoad". GoogleTest requires them
        // to be unique and made of letters and digits, so the row names must not contain spaces.
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Loaded" : "BeforeLoad");
    });

struct Malformed {
    std::string name;
    std::function<void()> call;
    // The expected error text without the "Statlane: " prefix, which the test adds.
    std::string line;
};
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class FacadeMalformedTest : public FacadeTest,
                            public ::testing::WithParamInterface<std::tuple<Malformed, bool>> {};

// A malformed call does not throw: it writes one line at log level and stops. Comparing the full
// log shows that no bridge line and no notification follow, and the unset queue shows that nothing
// waits for the load.
TEST_P(FacadeMalformedTest, WritesItsErrorLineAndNeitherSendsNorKeeps) {
    const auto& [op, loaded] = GetParam();
    if (loaded) debug_facade();
    op.call();
    EXPECT_EQ(log_lines(), std::vector<std::string>{PREFIX + op.line});
    EXPECT_FALSE(EventManager::cachedLogEvents);
}

// Stands at namespace scope so that the captureless lambdas below can take its address. Its one
// key is not a reserved one, so an error in those rows can come only from the empty name.
Dictionary some_data{{"a", "1"}};
// The "NoData" rows pass a valid name, "e", so that the call gets past the name check and reaches
// the missing data. The texts are matched exactly, including the odd one out: LogEvent without
// data writes "; LogEvent" where the others write "at".
INSTANTIATE_TEST_SUITE_P(
    Table, FacadeMalformedTest,
    ::testing::Combine(
        ::testing::Values(Malformed{"LogEventEmpty", [] { EventManager::LogEvent(""); },
                                    "ERROR Empty logEventName; LogEvent"},
                          Malformed{"LogEventDataEmptyName", [] { EventManager::LogEvent("", &some_data); },
                                    "ERROR Empty logEventName at LogEvent"},
                          // the name is checked before the data's keys
                          Malformed{"LogEventReservedEmptyName",
                                    [] {
                                        EventManager::LogEvent("", Dictionary{{"custom_event_name", "x"}});
                                    },
                                    "ERROR Empty logEventName at LogEvent"},
                          Malformed{"LogEventNoData", [] { EventManager::LogEvent("e", nullptr); },
                                    "ERROR Data is null at LogEvent"},
                          Malformed{"LogTimedEventEmpty", [] { EventManager::LogTimedEvent(""); },
                                    "ERROR Empty timedEventName at LogTimedEvent"},
                          Malformed{"LogTimedEventDataEmptyName",
                                    [] { EventManager::LogTimedEvent("", &some_data); },
                                    "ERROR Empty timedEventName at LogTimedEvent"},
                          Malformed{"LogTimedEventNoData", [] { EventManager::LogTimedEvent("e", nullptr); },
                                    "ERROR Data is null at LogTimedEvent"},
                          Malformed{"EndTimedEventEmpty", [] { EventManager::EndTimedEvent(""); },
                                    "ERROR Empty timedEventName at EndTimedEvent"}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Loaded" : "BeforeLoad");
    });

// --- start-up and lifetime -------------------------------------------------------------------------

TEST_F(FacadeTest, LoadCreatesTheConfigurationReaderAndTheFacadeSurvivesSceneChanges) {
    auto& facade = add_facade();
    facade.DebugMode = true;
    engine.step();
    // The facade's start makes the reader object itself, so a scene needs no more than the facade.
    EXPECT_NE(engine.find(VoxParseJsonConfig::OBJECT_NAME), nullptr);
    EXPECT_EQ(EventManager::Instance.get(), &facade);
    // StartApp does not appear because the bridge's debug mode goes on after that call. A single
    // scene report shows that the load and the first frame do not both send one.
    EXPECT_EQ(bridge_lines(),
              std::vector<std::string>{"Call Mock. StartScene with ID: 0 and name: SceneCustomCode"});

    engine.load_scene("menu");  // the loaded facade survives the change
    engine.step();
    EXPECT_EQ(EventManager::Instance.get(), &facade);
    // The scene ID follows the order of registration in the fixture: "SceneCustomCode" is 0 and
    // "menu" is 1.
    EXPECT_EQ(lines().back(), "StartScene, sceneName=menu, sceneID=1");
}

// Debug mode governs the bridge's lines alone. The facade's own line is written either way, which
// also proves that the click was handled.
TEST_F(FacadeTest, WithoutDebugModeTheBridgeWritesNothing) {
    loaded_facade();
    EventManager::ButtonClick("Play");
    EXPECT_TRUE(bridge_lines().empty()) << ::testing::PrintToString(lines());
    EXPECT_EQ(lines().back(), "ButtonClick, nameButton=Play");
}

TEST_F(FacadeTest, ASecondFacadeInALaterSceneRemovesItselfAndTheFirstKeepsItsState) {
    auto& first = debug_facade();
    // Changed from its default so that a facade which took over or reset the first one's state
    // would be noticed.
    first.DebugMenu = true;
    int first_scenes = 0;
    first.NewSceneEvent.Add([&] { ++first_scenes; });
    engine.load_scene("menu");
    auto& second = add_facade();
    // The plain reference `second` dangles once the object is destroyed, while the Ref turns
    // false. After the frames below only the Ref may be used.
    platform::Ref<EventManager> second_ref(second);
    engine.run_frames(2);

    EXPECT_FALSE(second_ref);
    EXPECT_EQ(EventManager::Instance.get(), &first);
    EXPECT_TRUE(first.DebugMenu);
    EXPECT_EQ(first.currentLevel, "menu");
    // The handler sits on the first facade and counts one scene change, so the second object's
    // brief life adds no report there. The lines are counted next, to catch a report written by
    // the second one.
    EXPECT_EQ(first_scenes, 1);
    // the scene change is reported once, by the first facade, and the bridge is not started again
    int reports = 0;
    for (const auto& l : lines()) reports += l == "StartScene, sceneName=menu, sceneID=1";
    EXPECT_EQ(reports, 1);
    const auto sent = bridge_lines();
    // The bridge's debug mode has been on since the first load, so another StartApp would have
    // written a line here.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Call Mock. StartApp"), 0);
}

TEST_F(FacadeTest, ABuildWhoseChannelIsNotAllowedRemovesTheFacadeAndKeepsTheCache) {
    EventManager::PERMISSION_PAYMENT = {"google"};  // the shipped build pays through "free"
    EventManager::LogEvent("LogOpenMenu");
    auto& facade = add_facade();
    platform::Ref<EventManager> ref(facade);
    // With the channel refused, the facade destroys its object instead of loading. The event stays
    // in the static queue, which does not depend on any facade object.
    engine.run_frames(3);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(EventManager::Instance);
    EXPECT_TRUE(EventManager::cachedLogEvents);

    EventManager::PERMISSION_PAYMENT = {"free"};
    // A new facade under an allowed channel loads and takes over what the refused one left, which
    // empties the queue.
    loaded_facade();
    EXPECT_FALSE(EventManager::cachedLogEvents);
}

TEST_F(FacadeTest, PluginSwitchesOverrideTheObjectsOwnAtLoadAndEveryFrame) {
    // With this switch on, the static `cc` values replace the object's own fields. Both directions
    // are covered: DebugMode is off on the object and becomes true, DebugMenu is on and becomes
    // false.
    EventManager::customCodeEnable = true;
    EventManager::ccDebugMode = true;
    auto& facade = add_facade();
    facade.DebugMenu = true;  // overridden by ccDebugMenu (off)
    engine.run_until([] { return static_cast<bool>(EventManager::Instance); }, 10);
    EXPECT_TRUE(facade.DebugMode);
    EXPECT_FALSE(facade.DebugMenu);
    EXPECT_TRUE(NativeBridge::GetDebugMode());  // switched on at load

    EventManager::ccDebugMenu = true;
    EventManager::ccDebugMode = false;
    // One frame is enough for both changes to reach the object, since the switches are copied each
    // frame and not just at the load.
    engine.step();
    EXPECT_TRUE(facade.DebugMenu);
    EXPECT_FALSE(facade.DebugMode);
    clear_log();
    // The object's DebugMode is false by now, yet the mock still writes its line.
    EventManager::ButtonClick("Play");  // debug mode is never switched off once on
    EXPECT_EQ(bridge_lines(), std::vector<std::string>{"Call Mock. ButtonClick with name: Play"});
}

// --- every frame -----------------------------------------------------------------------------------

TEST_F(FacadeTest, TimeScaleZeroRaisesPauseEveryFrameAndTheFirstNonZeroFrameResumeOnce) {
    auto& facade = loaded_facade();
    int pauses = 0, resumes = 0;
    facade.PauseEvent.Add([&] { ++pauses; });
    facade.ResumeEvent.Add([&] { ++resumes; });
    engine.run_frames(2);
    EXPECT_EQ(pauses + resumes, 0);

    engine.set_time_scale(0);
    // Pause is raised for as long as the scale is zero, so three frames give three notifications.
    // A subscriber has to cope with repeats.
    engine.run_frames(3);
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(resumes, 0);
    EXPECT_EQ(facade.currentTimescale, 0.0f);

    // Resume depends on the change from zero to non-zero, not on reaching full speed: a scale of
    // 0.5 raises it in the first frame, and the two frames after that add nothing.
    engine.set_time_scale(0.5f);
    engine.step();
    EXPECT_EQ(resumes, 1);
    engine.run_frames(2);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(facade.currentTimescale, 0.5f);
}

TEST_F(FacadeTest, ApplicationPauseAndResumeReachTheBridge) {
    debug_facade();
    engine.set_application_pause(true);
    engine.set_application_pause(false);
    // The facade writes its line before calling the bridge here, the reverse of the order in the
    // operations table. Resuming calls StartApp again; the bridge has no separate resume call in
    // this sequence.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Pause", "Call Mock. PauseApp", "Resume", "Call Mock. StartApp"}));
}

// --- test-event generator --------------------------------------------------------------------------

struct Generated {
    std::string name;
    std::string line;                 // empty: sends nothing
    std::set<std::string> data = {};  // the line's JSON data after `line`; empty: none
};
void PrintTo(const Generated& g, std::ostream* os) { *os << g.name; }

class FacadeGenerateEventTest : public FacadeTest, public ::testing::WithParamInterface<Generated> {};

TEST_P(FacadeGenerateEventTest, SendsItsFixedTestCall) {
    loaded_facade();
    // Removes the lines of the load and of the first scene report, so that what is left comes from
    // the generated call.
    clear_log();
    EventManager::GenerateEvent(GetParam().name);
    const auto l = lines();
    // There are three kinds of row. An empty `line` demands silence, a line without data is
    // compared in full, and a line with data is matched as a prefix with its JSON compared as a
    // set, because the order of the keys is not fixed.
    if (GetParam().line.empty()) {
        EXPECT_TRUE(l.empty()) << ::testing::PrintToString(l);
    } else {
        ASSERT_EQ(l.size(), 1u) << ::testing::PrintToString(l);
        if (GetParam().data.empty()) {
            EXPECT_EQ(l[0], GetParam().line);
        } else {
            ASSERT_EQ(l[0].rfind(GetParam().line, 0), 0u) << l[0];
            EXPECT_EQ(json_keys(l[0].substr(GetParam().line.size())), GetParam().data);
        }
    }
}

// The rows with an empty line are names that have no test call of their own. They behave like
// "Unknown": nothing is sent and no error is written.
INSTANTIATE_TEST_SUITE_P(
    Table, FacadeGenerateEventTest,
    ::testing::Values(
        Generated{"StartScene", "StartScene, sceneName=TestScene, sceneID=404"},
        Generated{"ButtonClick", "ButtonClick, nameButton=TestClick"},
        Generated{"LootAppend", "LootAppend, name=TestLoot, volume=777"},
        Generated{"LootConsume", "LootConsume, name=TestLoot, volume=666, target=waste_of_money"},
        Generated{"StartLevel", "StartLevel, nameLevel=TestLevel, mode=TestMode"},
        Generated{"LevelWin", "LevelWin, nameLevel=TestLevel, mode=TestMode"},
        Generated{"LevelLose", "LevelLose, nameLevel=TestLevel, mode=TestMode"},
        Generated{"GameOver", "GameOver, mode=TestMode"},
        Generated{"LogEvent", "LogEvent, with name: LogEventName, data: ", {"key1=value1", "key2=value2"}},
        Generated{"SetProperty", "SetProperty, property=TestProperty, value=TestValue"},
        Generated{"SetPropertyOnce", ""}, Generated{"UnsetProperty", ""}, Generated{"AddValue", ""},
        Generated{"AppendProperty", ""}, Generated{"PrependProperty", ""}, Generated{"SetUserProperties", ""},
        Generated{"ClearUserProperties", ""}, Generated{"Unknown", ""}),
    [](const ::testing::TestParamInfo<Generated>& info) { return info.param.name; });

TEST_F(FacadeTest, GeneratorFiresAfterThreeTenthsThenEveryTenthUntilStopped) {
    auto& facade = loaded_facade();
    // With a single name to draw from, each firing raises ButtonClickEvent, so the recorded times
    // are the generator's own.
    facade.listGenerateEvents = {"ButtonClick"};
    std::vector<double> at;
    facade.ButtonClickEvent.Add([&] { at.push_back(engine.time().time); });
    const double start = engine.time().time;
    facade.GenerateEventsStart();
    EXPECT_TRUE(facade.isGenerateEvent);
    engine.run_seconds(1.0 - 1e-6);

    ASSERT_EQ(at.size(), 8u) << ::testing::PrintToString(at);  // 0.3, 0.4, ..., 1.0
    // Firings happen on frames, so each may be off by up to one frame of 1/60 second; the extra
    // 1e-9 absorbs rounding. For i = 2 the expected time is 0.3 + 0.2 = 0.5 seconds after the
    // start.
    for (std::size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR(at[i] - start, 0.3 + 0.1 * static_cast<double>(i), 1.0 / 60.0 + 1e-9) << i;

    facade.GenerateEventsStop();
    EXPECT_FALSE(facade.isGenerateEvent);
    // A further second would have brought about ten more firings had the stop not taken hold.
    engine.run_seconds(1.0);
    EXPECT_EQ(at.size(), 8u);
}

TEST_F(FacadeTest, GeneratorDrawsEveryNameAndRepeatsForTheSameSeed) {
    auto& facade = loaded_facade();
    // Seeds again and clears the log on each use, so a result depends on the seed alone and holds
    // no lines from the draw before.
    const auto draw = [&](std::uint32_t seed) {
        facade.SeedRandom(seed);
        clear_log();
        for (int i = 0; i < 400; ++i) facade.RandomGenerate();
        return lines();
    };
    const auto first = draw(7);
    // Equal seeds must give the same sequence of lines, not merely the same set. The check with
    // seed 8 guards against a generator that ignores its seed.
    EXPECT_EQ(draw(7), first);
    EXPECT_NE(draw(8), first);
    // the ten names with a call each show up; the seven without send nothing
    std::set<std::string> operations;
    // The operation is the text up to the first comma: "LootAppend, name=TestLoot, volume=777"
    // gives "LootAppend".
    for (const auto& l : first) operations.insert(l.substr(0, l.find(',')));
    EXPECT_EQ(operations,
              (std::set<std::string>{"StartScene", "ButtonClick", "LootAppend", "LootConsume", "StartLevel",
                                     "LevelWin", "LevelLose", "GameOver", "LogEvent", "SetProperty"}));
    // 10 of 17 names send: about 235 of 400
    EXPECT_GT(first.size(), 180u);
    // The bounds lie 55 to either side of 235, more than five standard deviations of about 9.8 for
    // 400 even draws. With the seed fixed at 7 the outcome does not vary from run to run.
    EXPECT_LT(first.size(), 290u);
}

}  // namespace
}  // namespace analytics_test

namespace analytics_test {
namespace {

// Subscribers on other threads while the facade raises PauseEvent every frame on the main thread.
using ConcurrentFacade = FacadeTest;

TEST_F(ConcurrentFacade, SubscribersAddAndRemoveFromThreadsWhilePauseIsRaisedEveryFrame) {
    auto& facade = loaded_facade();
    // Plain integers are enough, as both are changed on the main thread only: one in the loop
    // below, the other in a handler that runs inside `engine.step()`.
    long frames_paused = 0, pauses = 0;
    facade.PauseEvent.Add([&] { ++pauses; });  // main thread only
    // A time scale of zero makes each frame raise PauseEvent, so the list is walked constantly
    // while the workers change it.
    engine.set_time_scale(0);

    constexpr int threads = 4;
    constexpr int rounds = 500;
    std::atomic<int> running{threads};
    // Captured by reference in handlers that the main thread calls while workers come and go, so
    // it is declared before the threads and outlives them. Its total is not checked, because how
    // often a short-lived handler is hit depends on timing.
    std::atomic<long> transient{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                // Each handle stays within its own round. The removals must return true, which
                // means no other thread's Add or Remove has disturbed the entry. Four threads with
                // 500 rounds make 2000 such pairs on each list.
                const auto h =
                    facade.PauseEvent.Add([&] { transient.fetch_add(1, std::memory_order_relaxed); });
                const auto r = facade.ResumeEvent.Add([] {});
                EXPECT_TRUE(facade.PauseEvent.Remove(h));
                EXPECT_TRUE(facade.ResumeEvent.Remove(r));
            }
            running.fetch_sub(1);
        });
    }
    // The main thread keeps raising until the last worker has counted itself out, which it does
    // after its final Remove. The joins below then end the threads before the locals they refer to
    // go out of scope.
    while (running.load() > 0) {
        engine.step();
        ++frames_paused;
    }
    for (auto& w : workers) w.join();

    // The lasting handler ran once per frame, neither skipped nor called twice while entries
    // around it were added and removed.
    EXPECT_EQ(pauses, frames_paused);
    // What is left is the lasting handler on PauseEvent and nothing on ResumeEvent, so no
    // temporary entry was leaked or removed in place of another.
    EXPECT_EQ(facade.PauseEvent.Count(), 1u);
    EXPECT_TRUE(facade.ResumeEvent.IsEmpty());
}

}  // namespace
}  // namespace analytics_test
