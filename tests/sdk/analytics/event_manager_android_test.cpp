// The facade on the Android bridge, through the JVM into the host's Java analytics service: what
// the service recorded (its record file, one JSON line per call it received) proves what reached it
// and in which order.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "analytics_fixture.h"
#include "platform/base/settings.h"
#include "platform/java/java_bridge.h"
#include "sdk/analytics/android_bridge.h"

namespace analytics_test {
namespace {

using Statlane::AndroidBridge;
using Statlane::NativeBridge;

// The service's line for one call; a map's entries stand sorted by key.
std::string call(const std::string& method, const std::string& args) {
    return R"({"class": "com.nimbo.analytics.EventGenerator", "method": ")" + method + R"(", "args": [)" +
           args + "]}";
}

// {"k<from>": "v<from>", ..., "k<to-1>": "v<to-1>"} as the service writes it (from and to below 10,
// so the order by key is the numeric one).
std::string numbered_map(int from, int to) {
    std::string out = "{";
    for (int i = from; i < to; ++i) {
        if (i > from) out += ", ";
        out += "\"k" + std::to_string(i) + "\": \"v" + std::to_string(i) + "\"";
    }
    return out + "}";
}

class AndroidFacadeTest : public AnalyticsTest {
protected:
    void SetUp() override {
        record_file = dir / "record.jsonl";
        // before the bridge is first used: the JVM (if this process has not started it yet) takes
        // the record file from "native_log" at its start
        platform::settings::set("native_host", "jvm");
        platform::settings::set("native_log", record_file.string());
        std::string why;
        ASSERT_TRUE(platform::jvm_available(&why)) << why;
        // a JVM started earlier in this process keeps its first file: point it at this test's one
        service().call_static_void("reset", "()V");
        service().call_static_void("setRecordFile", "(Ljava/lang/String;)V", {record_file.string()});
    }
    void TearDown() override {
        if (platform::jvm_available())
            service().call_static_void("setRecordFile", "(Ljava/lang/String;)V", {""});
        platform::settings::unset("native_host");
        platform::settings::unset("native_log");
    }

    static platform::JavaClass service() {
        return platform::JavaClass::bind(AndroidBridge::EVENT_GENERATOR_CLASS);
    }

    // The calls the service received, from its record file.
    std::vector<std::string> record() const {
        std::vector<std::string> out;
        std::ifstream in(record_file);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    std::filesystem::path record_file;
};

TEST_F(AndroidFacadeTest, EventsKeptBeforeTheLoadReachTheServiceAfterItInTheirOrder) {
    EventManager::LogEvent("LogOpenMenu");
    EventManager::LogTimedEvent("round");
    EventManager::LogEvent("ShowReward", Dictionary{{"place", "end"}});
    EventManager::SetCustomData(Dictionary{{"player_name", "first"}});
    EventManager::EndTimedEvent("round");
    EventManager::LogTimedEvent("level", Dictionary{{"name", "spring"}});
    EventManager::EndTimedEvent("level");
    EventManager::SetCustomData(Dictionary{{"player_name", "second"}, {"own_gold", "1000"}});
    EXPECT_TRUE(record().empty());

    auto& facade = add_facade();
    engine.step();  // start: the configuration is read and the facade loads; then its first frame
    ASSERT_EQ(EventManager::Instance.get(), &facade);
    ASSERT_TRUE(AndroidBridge::eventGenerator);

    EXPECT_EQ(record(), (std::vector<std::string>{
                            call("generateLogEvent", R"("LogOpenMenu")"),
                            call("generateLogTimedEvent", R"("round")"),
                            call("generateLogEvent", R"("ShowReward", {"place": "end"})"),
                            call("generateEndTimedEvent", R"("round")"),
                            call("generateLogTimedEvent", R"("level", {"name": "spring"})"),
                            call("generateEndTimedEvent", R"("level")"),
                            // custom data set twice: once, the second
                            call("generateSetCustomData", R"({"own_gold": "1000", "player_name": "second"})"),
                            call("generateStartSceneEvent", R"(0, "SceneCustomCode")"),
                        }));
}

TEST_F(AndroidFacadeTest, CustomDataOfTenReachesTheServiceAsTheLastEightAndAPlainEventAsAllTen) {
    loaded_facade();
    const auto before = record().size();
    EventManager::SetCustomData(numbered(10));
    EventManager::LogEvent("big", numbered(10));
    EventManager::LogTimedEvent("big", numbered(10));

    auto calls = record();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         call("generateSetCustomData", numbered_map(2, 10)),
                         call("generateLogEvent", "\"big\", " + numbered_map(0, 10)),
                         call("generateLogTimedEvent", "\"big\", " + numbered_map(2, 10)),
                     }));
    EXPECT_EQ(warnings().size(), 4u);  // k0 and k1, twice
}

// Read from the packaged archive (a fetch), the configuration arrives after the first frame: that
// frame's scene report goes to a bridge with no service bound; the next scene reaches the service.
TEST_F(AndroidFacadeTest, SceneReportBeforeTheLoadReachesNoServiceAndALaterSceneChangeDoes) {
    VoxParseJsonConfig::configFolder = "file://" + dir.string();
    auto& facade = add_facade();
    int starts = 0, scenes = 0;
    facade.StartSceneEvent.Add([&] { ++starts; });
    facade.NewSceneEvent.Add([&] { ++scenes; });
    engine.step();
    ASSERT_FALSE(EventManager::Instance);
    EXPECT_EQ(lines(), std::vector<std::string>{"StartScene, sceneName=SceneCustomCode, sceneID=0"});
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(scenes, 1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!EventManager::Instance && std::chrono::steady_clock::now() < deadline) {
        engine.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(EventManager::Instance.get(), &facade);
    EXPECT_TRUE(record().empty());

    engine.load_scene("menu");
    engine.step();
    EXPECT_EQ(record(), std::vector<std::string>{call("generateStartSceneEvent", R"(1, "menu")")});
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(scenes, 2);
}

TEST_F(AndroidFacadeTest, AfterAnApplicationPauseTheResumeBindsTheServiceAgain) {
    loaded_facade();
    AndroidBridge::eventGenerator.reset();  // as if the service had gone away while paused
    EventManager::ButtonClick("lost");
    engine.set_application_pause(true);
    engine.set_application_pause(false);
    EventManager::ButtonClick("Play");
    const auto calls = record();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), call("generateButtonClickEvent", R"("Play")"));
    for (const auto& c : calls) EXPECT_EQ(c.find("lost"), std::string::npos) << c;
}

}  // namespace
}  // namespace analytics_test
