#pragma once
// The analytics plug-in's way to the host platform. The facade (EventManager) calls only the static
// forwarders of NativeBridge, which hold one INativeBridge chosen when first used: AndroidBridge
// (the Java class com.nimbo.analytics.EventGenerator through the Java bridge) when the setting
// "native_host" is "jvm", else MockBridge, which only writes debug lines. UWPBridge, MacBridge,
// iOSBridge and tvOSBridge are the other platforms' bridges; on this desktop build they only write
// their debug lines too.
//
// No operation throws: native failures are logged and the operation ends. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/analytics/dictionary.h"

namespace Statlane {

class INativeBridge {
public:
    virtual ~INativeBridge() = default;

    // The DebugMode property: while on, every operation writes its debug line. Off at creation.
    virtual bool GetDebugMode() const = 0;
    virtual void SetDebugMode(bool value) = 0;

    virtual void StartApp() = 0;
    virtual void PauseApp() = 0;
    virtual void StartScene(std::int32_t sceneID, const std::string& sceneName) = 0;
    virtual void ButtonClick(const std::string& buttonName) = 0;
    virtual void GameOver(const std::string& mode) = 0;
    virtual void LootAppend(const std::string& name, std::int32_t volume) = 0;
    virtual void LootConsume(const std::string& name, std::int32_t volume, const std::string& target) = 0;
    virtual void StartLevel(const std::string& name, const std::string& mode) = 0;
    virtual void LevelWin(const std::string& name, const std::string& mode) = 0;
    virtual void LevelLose(const std::string& name, const std::string& mode) = 0;
    virtual void LogEvent(const std::string& logEventName) = 0;
    virtual void LogEvent(const std::string& logEventName, const Dictionary& data) = 0;
    virtual void LogTimedEvent(const std::string& timedEventName) = 0;
    virtual void LogTimedEvent(const std::string& timedEventName, const Dictionary& data) = 0;
    virtual void EndTimedEvent(const std::string& timedEventName) = 0;
    virtual void SetCustomData(const Dictionary& data) = 0;
    virtual void SetProperty(const std::string& property, const std::string& value) = 0;
    virtual void SetPropertyOnce(const std::string& property, const std::string& value) = 0;
    virtual void UnsetProperty(const std::string& property) = 0;
    virtual void AddValue(float value, const std::string& property) = 0;
    virtual void AppendProperty(const std::string& property, const std::string& value) = 0;
    virtual void PrependProperty(const std::string& property, const std::string& value) = 0;
    virtual void SetUserProperties(const std::string& properties) = 0;
    virtual void ClearUserProperties() = 0;
};

// The static facade over the selected bridge.
class NativeBridge {
public:
    static bool GetDebugMode();
    static void SetDebugMode(bool debugMode);
    // The application came back: the bridge starts again (binding its native service anew).
    static void ResumeApp();

    static void StartApp();
    static void PauseApp();
    static void StartScene(std::int32_t sceneID, const std::string& sceneName);
    static void ButtonClick(const std::string& buttonName);
    static void GameOver(const std::string& mode);
    static void LootAppend(const std::string& name, std::int32_t volume);
    static void LootConsume(const std::string& name, std::int32_t volume, const std::string& target);
    static void StartLevel(const std::string& name, const std::string& mode);
    static void LevelWin(const std::string& name, const std::string& mode);
    static void LevelLose(const std::string& name, const std::string& mode);
    static void LogEvent(const std::string& logEventName);
    static void LogEvent(const std::string& logEventName, const Dictionary& data);
    static void LogTimedEvent(const std::string& timedEventName);
    static void LogTimedEvent(const std::string& timedEventName, const Dictionary& data);
    static void EndTimedEvent(const std::string& timedEventName);
    static void SetCustomData(const Dictionary& data);
    static void SetProperty(const std::string& property, const std::string& value);
    static void SetPropertyOnce(const std::string& property, const std::string& value);
    static void UnsetProperty(const std::string& property);
    static void AddValue(float value, const std::string& property);
    static void AppendProperty(const std::string& property, const std::string& value);
    static void PrependProperty(const std::string& property, const std::string& value);
    static void SetUserProperties(const std::string& properties);
    static void ClearUserProperties();

    // --- the selected bridge

    // Made on first use by CreateForHost.
    static INativeBridge& nativeBridge();
    // AndroidBridge when the setting "native_host" is "jvm", else MockBridge.
    static std::unique_ptr<INativeBridge> CreateForHost();

    // --- for tests: every test is a fresh "process"

    // Puts this bridge in place (a test's own, or one it configured); returns it.
    static INativeBridge& Use(std::unique_ptr<INativeBridge> bridge);
    // Drops the selected bridge and AndroidBridge's bound class; the next use selects anew from the
    // settings of that moment.
    static void ResetForTests();

private:
    static inline std::unique_ptr<INativeBridge> implementation_;
};

}  // namespace Statlane
