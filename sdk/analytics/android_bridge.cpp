/*
 * Passes analytics operations to static methods of a Java class and traces them in the debug log.
 * StartApp stores the class in process-wide state; until that succeeds, the native half of an
 * operation does nothing. An operation hands a lambda to native(), which checks the binding and
 * catches failures, and then calls Line() with text from BridgeLines. The two halves are
 * independent, so a debug line shows that the operation was requested, not that the Java call
 * succeeded.
 */
#include "sdk/analytics/android_bridge.h"

#include <exception>

#include "sdk/analytics/bridge_lines.h"
#include "sdk/analytics/statlane_logger.h"

namespace Statlane {
namespace {

// JNI signatures shared by several calls: the parameter types stand in the parentheses and V means
// a void return. A signature must agree with the Java method and with the order of the argument
// list passed beside it.
constexpr const char* TEXT = "(Ljava/lang/String;)V";
constexpr const char* TEXT_TEXT = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* TEXT_MAP = "(Ljava/lang/String;Ljava/util/HashMap;)V";

// Steps 1 and 2 of every native call: nothing while unbound; failures are logged and dropped.
template <class Call>
void native(Call&& call) {
    // Returning here also skips building the arguments, because the callers create their hash maps
    // inside the lambda.
    if (!AndroidBridge::eventGenerator) return;
    try {
        // The lambda runs inside the try, so an exception from ToHashMap is logged and dropped
        // just like one from the Java call itself.
        call(*AndroidBridge::eventGenerator);
    } catch (const std::exception& e) {
        Logger().LogException(e);
    }
}

}  // namespace

platform::JavaObject AndroidBridge::ToHashMap(const Dictionary& data) {
    platform::JavaObject map = platform::new_hash_map();
    // Each text becomes a new java.lang.String inside the put call (local references only, which
    // the bench shows ~1.5x cheaper than keeping each String as an object first).
    for (const auto& [key, value] : data) map.call_object("put", HASH_MAP_PUT_SIGNATURE, {key, value});
    return map;
}

void AndroidBridge::Line(const std::string& text) const {
    // The text is already built when this check runs, which is why the operations that carry a
    // dictionary test DebugMode themselves first.
    if (DebugMode) Logger().Log("Call Android. " + text);
}

void AndroidBridge::StartApp() {
    try {
        // The class is shared by all bridge objects, whereas DebugMode belongs to one object.
        eventGenerator = platform::JavaClass::bind(EVENT_GENERATOR_CLASS);
    } catch (const std::exception& e) {
        Logger().LogException(e);  // the earlier binding, if any, stays
    }
    // Written whether or not the bind succeeded.
    Line("StartApp");
}

// Makes no native call; it leaves the binding in place, so operations after a pause still reach
// Java.
void AndroidBridge::PauseApp() { Line("PauseApp"); }

void AndroidBridge::StartScene(std::int32_t sceneID, const std::string& sceneName) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateStartSceneEvent", "(ILjava/lang/String;)V", {sceneID, sceneName});
    });
    Line(BridgeLines::StartScene(sceneID, sceneName));
}

void AndroidBridge::ButtonClick(const std::string& buttonName) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateButtonClickEvent", TEXT, {buttonName});
    });
    Line(BridgeLines::ButtonClick(buttonName));
}

void AndroidBridge::GameOver(const std::string& mode) {
    native([&](const platform::JavaClass& c) { c.call_static_void("generateGameOverEvent", TEXT, {mode}); });
    Line(BridgeLines::GameOver(mode));
}

void AndroidBridge::LootAppend(const std::string& name, std::int32_t volume) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateLootAppendEvent", "(Ljava/lang/String;I)V", {name, volume});
    });
    Line(BridgeLines::LootAppend(name, volume));
}

void AndroidBridge::LootConsume(const std::string& name, std::int32_t volume, const std::string& target) {
    native([&](const platform::JavaClass& c) {
        // The order differs from this method's own parameters. Name and target are both Strings,
        // so swapping them would still fit the signature and go unnoticed.
        c.call_static_void("generateLootConsumeEvent", "(Ljava/lang/String;Ljava/lang/String;I)V",
                           {name, target, volume});
    });
    // The target goes to Java but is left out of the debug line.
    Line(BridgeLines::LootConsume(name, volume));
}

void AndroidBridge::StartLevel(const std::string& name, const std::string& mode) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateStartLevelEvent", TEXT_TEXT, {name, mode});
    });
    Line(BridgeLines::StartLevel(name, mode));
}

void AndroidBridge::LevelWin(const std::string& name, const std::string& mode) {
    native([&](const platform::JavaClass& c) {
        // The Java name puts Win before Level, unlike generateLevelLoseEvent below. Methods are
        // looked up by these strings, so a rename for symmetry would compile and then fail at run
        // time.
        c.call_static_void("generateWinLevelEvent", TEXT_TEXT, {name, mode});
    });
    Line(BridgeLines::LevelWin(name, mode));
}

void AndroidBridge::LevelLose(const std::string& name, const std::string& mode) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateLevelLoseEvent", TEXT_TEXT, {name, mode});
    });
    Line(BridgeLines::LevelLose(name, mode));
}

void AndroidBridge::LogEvent(const std::string& logEventName) {
    native(
        [&](const platform::JavaClass& c) { c.call_static_void("generateLogEvent", TEXT, {logEventName}); });
    Line(BridgeLines::LogEvent(logEventName));
}

void AndroidBridge::LogEvent(const std::string& logEventName, const Dictionary& data) {
    native([&](const platform::JavaClass& c) {
        // Same Java method name as the plain event; the signature selects the overload that takes
        // a map.
        c.call_static_void("generateLogEvent", TEXT_MAP, {logEventName, ToHashMap(data)});
    });
    // The outer check saves formatting the whole dictionary as JSON when Line would drop it
    // anyway.
    if (DebugMode) Line(BridgeLines::LogEvent(logEventName, data));
}

void AndroidBridge::LogTimedEvent(const std::string& timedEventName) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateLogTimedEvent", TEXT, {timedEventName});
    });
    Line(BridgeLines::LogTimedEvent(timedEventName));
}

void AndroidBridge::LogTimedEvent(const std::string& timedEventName, const Dictionary& data) {
    native([&](const platform::JavaClass& c) {
        // A new map is built for this call; nothing is kept between events.
        c.call_static_void("generateLogTimedEvent", TEXT_MAP, {timedEventName, ToHashMap(data)});
    });
    if (DebugMode) Line(BridgeLines::LogTimedEvent(timedEventName, data));
}

void AndroidBridge::EndTimedEvent(const std::string& timedEventName) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateEndTimedEvent", TEXT, {timedEventName});
    });
    Line(BridgeLines::EndTimedEvent(timedEventName));
}

void AndroidBridge::SetCustomData(const Dictionary& data) {
    native([&](const platform::JavaClass& c) {
        // The map is the sole argument, so this signature has no leading String.
        c.call_static_void("generateSetCustomData", "(Ljava/util/HashMap;)V", {ToHashMap(data)});
    });
    if (DebugMode) Line(BridgeLines::SetCustomData(data));
}

void AndroidBridge::SetProperty(const std::string& property, const std::string& value) {
    native([&](const platform::JavaClass& c) {
        c.call_static_void("generateSetProperty", TEXT_TEXT, {property, value});
    });
    // The debug line gives the operation alone, without the property or its value.
    Line("SetProperty");
}

void AndroidBridge::SetUserProperties(const std::string& properties) {
    native([&](const platform::JavaClass& c) {
        // The properties travel as one ready-made text, passed on unchanged rather than as a map.
        c.call_static_void("generateSetUserProperties", TEXT, {properties});
    });
    Line("SetUserProperties");
}

// The native service has no call for these.
void AndroidBridge::SetPropertyOnce(const std::string&, const std::string&) { Line("SetPropertyOnce"); }
void AndroidBridge::UnsetProperty(const std::string&) { Line("UnsetProperty"); }
void AndroidBridge::AddValue(float, const std::string&) { Line("AddValue"); }
void AndroidBridge::AppendProperty(const std::string&, const std::string&) { Line("AppendProperty"); }
void AndroidBridge::PrependProperty(const std::string&, const std::string&) { Line("PrependProperty"); }
void AndroidBridge::ClearUserProperties() { Line("ClearUserProperties"); }

}  // namespace Statlane
