// The analytics bridges: the Android bridge against the host's Java service (its record read back),
// the selection of NativeBridge, and the lines of the bridges without a native service.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/java/java_bridge.h"
#include "sdk/analytics/android_bridge.h"
#include "sdk/analytics/lines_bridges.h"
#include "sdk/analytics/native_bridge.h"

namespace {

using platform::LogLevel;
using Statlane::AndroidBridge;
using Statlane::Dictionary;
using Statlane::INativeBridge;
using Statlane::NativeBridge;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Picks the messages of one level out of the log's history, oldest first. The history belongs to
// the whole process and grows until clear_history, so a caller sees everything logged since the
// last clear, including what earlier steps of the same test wrote.
std::vector<std::string> logged(LogLevel level) {
    std::vector<std::string> out;
    for (const auto& r : platform::Log::instance().history())
        if (r.level == level) out.push_back(r.message);
    return out;
}

// getline drops the newline it stops at, so a text that ends in a newline gives no empty last
// element, and an empty text gives an empty vector. "a\nb\n" becomes {"a", "b"}. That is why an
// empty record matches ElementsAre() with no arguments.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Builds the JSON line expected from the service for one call. The args go in as they are, so a
// caller has to write them as JSON, with strings quoted and escaped and a comma and a space
// between them: the args R"("coins", 25)" end up as "args": ["coins", 25]. The spacing matters,
// since the tests compare whole strings.
std::string record_line(const std::string& method, const std::string& args) {
    return R"({"class": "com.nimbo.analytics.EventGenerator", "method": ")" + method + R"(", "args": [)" +
           args + "]}";
}

// A fresh "process": no bridge selected, nothing bound, the service's record and failures cleared.
class BridgeTest : public ::testing::Test {
protected:
    // The settings are unset before service() is used, because binding a Java class fails while
    // "java_disable" is set. The history is cleared last, so that nothing logged during the set-up
    // counts as output of the test.
    BridgeTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::settings::unset("java_disable");
        platform::settings::unset("native_host");
        NativeBridge::ResetForTests();
        service().call_static_void("reset", "()V");
        platform::Log::instance().clear_history();
    }
    // Settings and the selected bridge are shared by the whole process. Undoing them here and not
    // at the end of each test also covers a test that an ASSERT leaves early, for example with
    // "java_disable" still set.
    ~BridgeTest() override {
        platform::settings::unset("java_disable");
        platform::settings::unset("native_host");
        NativeBridge::ResetForTests();
    }

    // Binds the service class afresh on each use, apart from AndroidBridge::eventGenerator, so a
    // test can read the record even while the bridge has nothing bound. It needs "java_disable"
    // unset, which is why the tests unset it before they call record().
    static platform::JavaClass service() {
        return platform::JavaClass::bind(AndroidBridge::EVENT_GENERATOR_CLASS);
    }
    // The service hands over its whole record as one string, with one line for each recorded call
    // in the order of the calls.
    static std::vector<std::string> record() {
        return split_lines(service().call_static_string("record", "()Ljava/lang/String;"));
    }
    // Empties the record in the middle of a test. The bridge keeps its binding, so later calls are
    // recorded without another StartApp.
    static void clear_record() { service().call_static_void("clearRecord", "()V"); }
    // The analytics logger's lines, without its prefix.
    static std::vector<std::string> lines() {
        // The prefix "Statlane: " is 10 characters long, so substr(10) leaves just the text after
        // it: "Statlane: Call Android. StartApp" becomes "Call Android. StartApp". Messages
        // without the prefix are left out, so a bridge that logs without it has to be checked
        // through logged() instead.
        std::vector<std::string> out;
        for (const auto& m : logged(LogLevel::log))
            if (m.rfind("Statlane: ", 0) == 0) out.push_back(m.substr(10));
        return out;
    }

    // Called directly, without the selection in NativeBridge. The class it calls is kept in the
    // static AndroidBridge::eventGenerator, not in this object, so a binding made by one test
    // would still be there in the next if it were not reset.
    AndroidBridge bridge;
};

// One call together with its two expected effects, the service's record and the debug line. The
// call takes the interface and not AndroidBridge, so the same table also drives the lines-only
// bridges, which use the line and ignore the record.
struct Operation {
    const char* name;
    std::function<void(INativeBridge&)> call;
    std::string record;  // the service's line, empty when the operation has no native call
    std::string line;    // after "Call Android. "
};

// The quote and the backslash check the escaping in both outputs. The keys are not in alphabetical
// order, which tells the two outputs apart: the debug line keeps the order given here, while the
// service's record is sorted.
const Dictionary data{{"level", "spring"}, {"attempt", "2"}, {"quote\"d", "a\\b"}};

// The table is built on the first call, which happens inside a running test, and is then shared.
// It has 23 rows, 16 of them with a native call. StartApp is not among them, because it binds the
// service and so would change what the rows after it do; the tests call it themselves. A row added
// with a record also changes the count of 16 expected further down.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> table = {
        {"StartScene", [](INativeBridge& b) { b.StartScene(3, "Menu"); },
         record_line("generateStartSceneEvent", R"(3, "Menu")"), "StartScene with ID: 3 and name: Menu"},
        {"ButtonClick", [](INativeBridge& b) { b.ButtonClick("play"); },
         record_line("generateButtonClickEvent", R"("play")"), "ButtonClick with name: play"},
        {"GameOver", [](INativeBridge& b) { b.GameOver("classic"); },
         record_line("generateGameOverEvent", R"("classic")"), "GameOver with mode: classic"},
        {"LootAppend", [](INativeBridge& b) { b.LootAppend("coins", 25); },
         record_line("generateLootAppendEvent", R"("coins", 25)"), "LootAppend. name: coins volume: 25"},
        // the Java order is name, target, volume
        {"LootConsume", [](INativeBridge& b) { b.LootConsume("coins", -5, "shop"); },
         record_line("generateLootConsumeEvent", R"("coins", "shop", -5)"),
         "LootConsume. name: coins volume: -5"},
        {"StartLevel", [](INativeBridge& b) { b.StartLevel("spring", "normal"); },
         record_line("generateStartLevelEvent", R"("spring", "normal")"),
         "StartLevel. name: spring mode: normal"},
        {"LevelWin", [](INativeBridge& b) { b.LevelWin("spring", "normal"); },
         record_line("generateWinLevelEvent", R"("spring", "normal")"),
         "LevelWin. name: spring mode: normal"},
        {"LevelLose", [](INativeBridge& b) { b.LevelLose("japan", "hard"); },
         record_line("generateLevelLoseEvent", R"("japan", "hard")"), "LevelLose. name: japan mode: hard"},
        {"LogEvent", [](INativeBridge& b) { b.LogEvent("opened"); },
         record_line("generateLogEvent", R"("opened")"), "LogEvent. name: opened"},
        // a HashMap has no order: the service writes its entries sorted by key
        {"LogEvent with data", [](INativeBridge& b) { b.LogEvent("opened", data); },
         record_line("generateLogEvent",
                     R"("opened", {"attempt": "2", "level": "spring", "quote\"d": "a\\b"})"),
         R"(LogEvent. name: opened data: {"level":"spring","attempt":"2","quote\"d":"a\\b"})"},
        {"LogTimedEvent", [](INativeBridge& b) { b.LogTimedEvent("run"); },
         record_line("generateLogTimedEvent", R"("run")"), "LogTimedEvent. name: run"},
        {"LogTimedEvent with data",
         [](INativeBridge& b) {
             b.LogTimedEvent("run", Dictionary{{"Ключ", "да"}});
         },
         record_line("generateLogTimedEvent", R"("run", {"Ключ": "да"})"),
         R"(LogTimedEvent. name: run data: {"Ключ":"да"})"},
        {"EndTimedEvent", [](INativeBridge& b) { b.EndTimedEvent("run"); },
         record_line("generateEndTimedEvent", R"("run")"), "EndTimedEvent. name: run"},
        {"SetCustomData",
         [](INativeBridge& b) {
             // The map is the only argument here, so the args hold just the object.
             // SetUserProperties below takes its JSON as a plain string instead, and so its quotes
             // come back escaped in the record.
             b.SetCustomData(Dictionary{{"player", "x"}});
         },
         record_line("generateSetCustomData", R"({"player": "x"})"),
         R"(SetCustomData. data: {"player":"x"})"},
        {"SetProperty", [](INativeBridge& b) { b.SetProperty("tier", "gold"); },
         record_line("generateSetProperty", R"("tier", "gold")"), "SetProperty"},
        {"SetUserProperties", [](INativeBridge& b) { b.SetUserProperties(R"({"a":1})"); },
         record_line("generateSetUserProperties", R"("{\"a\":1}")"), "SetUserProperties"},
        {"SetPropertyOnce", [](INativeBridge& b) { b.SetPropertyOnce("tier", "gold"); }, "",
         "SetPropertyOnce"},
        {"UnsetProperty", [](INativeBridge& b) { b.UnsetProperty("tier"); }, "", "UnsetProperty"},
        {"AddValue", [](INativeBridge& b) { b.AddValue(1.5f, "score"); }, "", "AddValue"},
        {"AppendProperty", [](INativeBridge& b) { b.AppendProperty("tags", "new"); }, "", "AppendProperty"},
        {"PrependProperty", [](INativeBridge& b) { b.PrependProperty("tags", "old"); }, "",
         "PrependProperty"},
        {"ClearUserProperties", [](INativeBridge& b) { b.ClearUserProperties(); }, "", "ClearUserProperties"},
        {"PauseApp", [](INativeBridge& b) { b.PauseApp(); }, "", "PauseApp"},
    };
    return table;
}

// Runs the table row by row with the record and the log cleared before each, so a mismatch is
// reported under the name of the row that caused it and can't spill over into the next.
TEST_F(BridgeTest, EveryOperationReachesTheServiceWithItsArgumentsInOrderAndWritesItsLine) {
    bridge.DebugMode = true;
    bridge.StartApp();
    // Stops the test here if the bind failed, since every record compared below would be missing
    // for that one reason.
    ASSERT_TRUE(AndroidBridge::eventGenerator.has_value());
    EXPECT_THAT(lines(), ElementsAre("Call Android. StartApp"));
    for (const auto& op : operations()) {
        clear_record();
        platform::Log::instance().clear_history();
        op.call(bridge);
        // A row without a record still calls the bridge: the service must then have recorded
        // nothing, while the debug line below is expected all the same.
        if (op.record.empty())
            EXPECT_THAT(record(), ElementsAre()) << op.name;
        else
            EXPECT_THAT(record(), ElementsAre(op.record)) << op.name;
        EXPECT_THAT(lines(), ElementsAre("Call Android. " + op.line)) << op.name;
        EXPECT_THAT(logged(LogLevel::exception), ElementsAre()) << op.name;
    }
}

// DebugMode keeps its default, which is off. The flag governs only the lines and not the native
// calls.
TEST_F(BridgeTest, WithoutDebugModeTheCallsStillReachTheServiceButNoLineIsWritten) {
    bridge.StartApp();
    for (const auto& op : operations()) op.call(bridge);
    // 16 of the table's 23 rows name a record. The other seven, from SetPropertyOnce to PauseApp,
    // add nothing.
    EXPECT_EQ(record().size(), 16u);  // the operations with a native call
    EXPECT_THAT(lines(), ElementsAre());
}

// With no class bound, the native half of each operation is skipped without an exception, but the
// debug line is still written. A line in the log is therefore no proof that the service got the
// call.
TEST_F(BridgeTest, CallsBeforeStartAppReachNothing) {
    bridge.DebugMode = true;
    for (const auto& op : operations()) op.call(bridge);
    EXPECT_THAT(record(), ElementsAre());
    EXPECT_EQ(lines().size(), operations().size());  // the lines are written all the same
    EXPECT_THAT(logged(LogLevel::exception), ElementsAre());
}

// Goes through three states: a failed bind with nothing bound, a good bind, and a failed bind on
// top of the good one. The last must not clear the binding that already works.
TEST_F(BridgeTest, AFailedBindIsLoggedAsAnExceptionAndKeepsTheEarlierBinding) {
    bridge.DebugMode = true;
    platform::settings::set("java_disable", "1");
    bridge.StartApp();
    EXPECT_FALSE(AndroidBridge::eventGenerator.has_value());
    const auto errors = logged(LogLevel::exception);
    // An ASSERT, because errors[0] is read next and would be out of range on an empty vector.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("cannot bind Java class com.nimbo.analytics.EventGenerator"));
    EXPECT_THAT(lines(), ElementsAre("Call Android. StartApp"));
    bridge.ButtonClick("play");  // the program goes on; nothing is bound
    // Has to come before record(), which binds the service class itself and would fail under the
    // setting.
    platform::settings::unset("java_disable");
    EXPECT_THAT(record(), ElementsAre());

    bridge.StartApp();
    ASSERT_TRUE(AndroidBridge::eventGenerator.has_value());
    platform::settings::set("java_disable", "1");
    bridge.StartApp();  // fails again, but the class bound before stays
    // The history is not cleared in this test, so the two failed binds add up; the good one
    // between them logs no exception.
    EXPECT_EQ(logged(LogLevel::exception).size(), 2u);
    // Still made under "java_disable": the setting stops a new bind but not a call through the
    // class that is already bound, so this call is recorded.
    bridge.ButtonClick("play");
    platform::settings::unset("java_disable");
    EXPECT_THAT(record(), ElementsAre(record_line("generateButtonClickEvent", R"("play")")));
}

// Makes the service throw in two ways and checks that the exception goes no further than the log:
// the caller carries on, the failed calls leave no line in the record, and a later call gets
// through.
TEST_F(BridgeTest, AJavaExceptionInACallIsLoggedAndDropped) {
    bridge.DebugMode = true;
    bridge.StartApp();
    // Removes the line written by StartApp, so that lines() at the end starts with ButtonClick.
    platform::Log::instance().clear_history();
    // Sent through service() and not through the bridge. failNextCall is given only the message
    // and hits whichever call comes next, while failMethod below is also given the name of the
    // method that is to fail.
    service().call_static_void("failNextCall", "(Ljava/lang/String;)V", {"service down"});
    bridge.ButtonClick("play");
    service().call_static_void("failMethod", "(Ljava/lang/String;Ljava/lang/String;)V",
                               {"generateLogTimedEvent", "no timers"});
    bridge.LogTimedEvent("run", data);
    bridge.LogEvent("after");  // the service works again
    EXPECT_THAT(record(), ElementsAre(record_line("generateLogEvent", R"("after")")));
    const auto errors = logged(LogLevel::exception);
    ASSERT_EQ(errors.size(), 2u);
    // The logged text is the class, the method with its JNI signature, and then the Java
    // exception. The signature tells overloads apart: the failed LogTimedEvent below shows the one
    // that takes a HashMap.
    EXPECT_EQ(errors[0],
              "com.nimbo.analytics.EventGenerator.generateButtonClickEvent(Ljava/lang/String;)V: "
              "java.lang.RuntimeException: service down");
    EXPECT_THAT(errors[1], HasSubstr("generateLogTimedEvent(Ljava/lang/String;Ljava/util/HashMap;)V: "
                                     "java.lang.RuntimeException: no timers"));
    // the debug lines follow the calls whether they failed or not
    EXPECT_THAT(
        lines(),
        ElementsAre(
            "Call Android. ButtonClick with name: play",
            R"(Call Android. LogTimedEvent. name: run data: {"level":"spring","attempt":"2","quote\"d":"a\\b"})",
            "Call Android. LogEvent. name: after"));
}

TEST_F(BridgeTest, NativeBridgeSelectsTheMockByDefaultAndAndroidForTheJvmHost) {
    // dynamic_cast on a pointer gives null for any other type, so a non-null result names the
    // bridge that was selected. No "native_host" is set at this point.
    EXPECT_NE(dynamic_cast<Statlane::MockBridge*>(&NativeBridge::nativeBridge()), nullptr);

    // The bridge selected above stays in place until it is reset, so without this line the new
    // value of "native_host" would come too late to matter.
    NativeBridge::ResetForTests();
    platform::settings::set("native_host", "jvm");
    EXPECT_NE(dynamic_cast<AndroidBridge*>(&NativeBridge::nativeBridge()), nullptr);
    EXPECT_FALSE(NativeBridge::GetDebugMode());
    // Goes through the static front and is read back from the selected object in the next line,
    // which shows that NativeBridge passes the flag on to that bridge.
    NativeBridge::SetDebugMode(true);
    EXPECT_TRUE(NativeBridge::nativeBridge().GetDebugMode());

    NativeBridge::LootConsume("gems", 2, "skin");  // not started: reaches nothing
    NativeBridge::ResumeApp();                     // starts the bridge, which binds the service
    NativeBridge::LootConsume("gems", 2, "skin");
    // LootConsume was called twice but is recorded once, because the first call came before the
    // bind. The lines below show both calls, with StartApp from ResumeApp between them.
    EXPECT_THAT(record(), ElementsAre(record_line("generateLootConsumeEvent", R"("gems", "skin", 2)")));
    EXPECT_THAT(lines(),
                ElementsAre("Call Android. LootConsume. name: gems volume: 2", "Call Android. StartApp",
                            "Call Android. LootConsume. name: gems volume: 2"));

    // Use takes over the object and returns a reference to it. Comparing addresses shows that
    // nativeBridge() now gives this very object and not another bridge of the same type.
    auto& mac = NativeBridge::Use(std::make_unique<Statlane::MacBridge>());
    EXPECT_EQ(&NativeBridge::nativeBridge(), &mac);
}

// Writes to the file only between the two setRecordFile calls. StartApp falls inside that span but
// records nothing, so two lines are expected and not three.
TEST_F(BridgeTest, TheRecordAlsoGoesToTheRecordFile) {
    const auto file =
        std::filesystem::temp_directory_path() / ("statlane_record_" + std::to_string(::getpid()));
    // Process ids are reused, so a file left by an earlier run could have this name. Removing a
    // file that doesn't exist is no error.
    std::filesystem::remove(file);
    service().call_static_void("setRecordFile", "(Ljava/lang/String;)V", {file.string()});
    bridge.StartApp();
    bridge.StartScene(1, "menu");
    // Given as b, a and expected as a, b: the file gets the same lines, sorted by key, as the
    // record in memory.
    bridge.SetCustomData(Dictionary{{"b", "2"}, {"a", "1"}});
    service().call_static_void("setRecordFile", "(Ljava/lang/String;)V", {""});
    bridge.GameOver("after");  // no longer written to the file

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(split_lines(text.str()),
                ElementsAre(record_line("generateStartSceneEvent", R"(1, "menu")"),
                            record_line("generateSetCustomData", R"({"a": "1", "b": "2"})")));
    std::filesystem::remove(file);
}

// The lines-only bridges: each writes the Android line with its own prefix, in debug mode only.
struct LinesCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    // A factory and not a bridge, because test parameters must be copyable and a unique_ptr is
    // not. Each test also gets a new bridge this way, with debug mode off.
    std::function<std::unique_ptr<INativeBridge>()> make;
    std::string prefix;
    bool analytics_logger;  // else the engine log without the analytics prefix
};

// Makes its bridges itself, without NativeBridge or the Java service, so there is no setting or
// binding to reset, only the log.
class LinesBridgeTest : public ::testing::TestWithParam<LinesCase> {
protected:
    LinesBridgeTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
    }
};

TEST_P(LinesBridgeTest, WritesTheAndroidLinesWithItsPrefixInDebugModeOnly) {
    const auto& c = GetParam();
    auto bridge = c.make();
    // The whole table is run once with debug mode off, and nothing may be written. The second run
    // below then makes the same calls with it on.
    for (const auto& op : operations()) op.call(*bridge);
    EXPECT_THAT(logged(LogLevel::log), ElementsAre());

    bridge->SetDebugMode(true);
    EXPECT_TRUE(bridge->GetDebugMode());
    bridge->StartApp();
    // Built in step with the calls, so the comparison covers order and number as well as text:
    // StartApp and the 23 rows give 24 lines.
    std::vector<std::string> expected{c.prefix + "StartApp"};
    for (const auto& op : operations()) {
        op.call(*bridge);
        expected.push_back(c.prefix + op.line);
    }
    // The check below uses logged(), which keeps the logger's prefix, so the prefix is added to
    // the expected lines. lines() would not do here, as it would drop every line of the macOS
    // bridge.
    if (c.analytics_logger)
        for (auto& line : expected) line = "Statlane: " + line;
    EXPECT_EQ(logged(LogLevel::log), expected);
    EXPECT_THAT(logged(LogLevel::exception), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, LinesBridgeTest,
    ::testing::Values(
        LinesCase{"Mock", [] { return std::make_unique<Statlane::MockBridge>(); }, "Call Mock. ", true},
        LinesCase{"UWP", [] { return std::make_unique<Statlane::UWPBridge>(); }, "Call UWP. ", true},
        LinesCase{"Mac", [] { return std::make_unique<Statlane::MacBridge>(); }, "Call macOS. ", false},
        LinesCase{"iOS", [] { return std::make_unique<Statlane::iOSBridge>(); }, "Call iOS. ", true},
        LinesCase{"tvOS", [] { return std::make_unique<Statlane::tvOSBridge>(); }, "Call tvOS. ", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The record file named at the JVM's start by the setting "native_log": in a fresh process, as the
// JVM starts once per process.
TEST(RecordFileSetting, TheNativeLogSettingNamesTheRecordFileAtTheJvmsStart) {
    // In this style the child doesn't go on from a fork: it starts the test program again and runs
    // this test from its top up to the EXPECT_EXIT. That gives it a JVM not started yet, but it
    // also means that the lines before the EXPECT_EXIT run in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process inherits the setting through the environment (MR_NATIVE_LOG), so both
    // agree on the file.
    if (!std::getenv("MR_NATIVE_LOG")) {
        // Only the parent gets here. The child has a different process id and would choose another
        // file name, but it finds the variable already set.
        const auto name = "statlane_native_log_" + std::to_string(::getpid());
        ::setenv("MR_NATIVE_LOG", (std::filesystem::temp_directory_path() / name).c_str(), 1);
    }
    const std::filesystem::path file = std::getenv("MR_NATIVE_LOG");
    // The child runs this too, but before its JVM starts, so nothing it records is lost.
    std::filesystem::remove(file);
    // The statement has to end in an exit, since a death test fails when its statement simply
    // returns. Code 3 marks a failed bind, which would otherwise show up only as an empty file.
    EXPECT_EXIT(
        {
            platform::Log::instance().set_echo_to_stderr(false);
            AndroidBridge bridge;
            bridge.StartApp();
            bridge.GameOver("endless");
            std::exit(AndroidBridge::eventGenerator ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("MR_NATIVE_LOG");
    // EXPECT_EXIT waits for the child to end, so by now the child's record is complete and can be
    // read.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, record_line("generateGameOverEvent", R"("endless")"));
    std::filesystem::remove(file);
}

}  // namespace
