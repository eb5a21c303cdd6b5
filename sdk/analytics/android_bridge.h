#pragma once
// The Android bridge: the host application's analytics service, the Java class
// com.nimbo.analytics.EventGenerator, reached through the Java bridge (platform/java).
//
// StartApp binds the class each time (at the facade's load and at every resume); a failed bind is
// logged as an exception and keeps the earlier binding, or none. Each operation with a native call:
// skipped while nothing is bound; else the arguments are built (a data dictionary becomes a new
// java.util.HashMap with one "put" per entry, in the dictionary's order) and the static method is
// called; a failure is logged through the analytics logger's exception output and dropped. Then, in
// debug mode, the operation's line "Call Android. ..." goes to the analytics logger.
//
// Note the Java argument order of generateLootConsumeEvent: name, target, volume.
#include <optional>

#include "platform/java/java_bridge.h"
#include "sdk/analytics/native_bridge.h"

namespace Statlane {

class AndroidBridge : public INativeBridge {
public:
    static constexpr const char* EVENT_GENERATOR_CLASS = "com.nimbo.analytics.EventGenerator";
    static constexpr const char* HASH_MAP_PUT_SIGNATURE =
        "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";

    bool GetDebugMode() const override { return DebugMode; }
    void SetDebugMode(bool value) override { DebugMode = value; }

    void StartApp() override;
    void PauseApp() override;
    void StartScene(std::int32_t sceneID, const std::string& sceneName) override;
    void ButtonClick(const std::string& buttonName) override;
    void GameOver(const std::string& mode) override;
    void LootAppend(const std::string& name, std::int32_t volume) override;
    void LootConsume(const std::string& name, std::int32_t volume, const std::string& target) override;
    void StartLevel(const std::string& name, const std::string& mode) override;
    void LevelWin(const std::string& name, const std::string& mode) override;
    void LevelLose(const std::string& name, const std::string& mode) override;
    void LogEvent(const std::string& logEventName) override;
    void LogEvent(const std::string& logEventName, const Dictionary& data) override;
    void LogTimedEvent(const std::string& timedEventName) override;
    void LogTimedEvent(const std::string& timedEventName, const Dictionary& data) override;
    void EndTimedEvent(const std::string& timedEventName) override;
    void SetCustomData(const Dictionary& data) override;
    void SetProperty(const std::string& property, const std::string& value) override;
    void SetPropertyOnce(const std::string& property, const std::string& value) override;
    void UnsetProperty(const std::string& property) override;
    void AddValue(float value, const std::string& property) override;
    void AppendProperty(const std::string& property, const std::string& value) override;
    void PrependProperty(const std::string& property, const std::string& value) override;
    void SetUserProperties(const std::string& properties) override;
    void ClearUserProperties() override;

    bool DebugMode = false;

    // The bound Java class, process-wide; none until a StartApp bound it.
    static inline std::optional<platform::JavaClass> eventGenerator;

    // For tests: forgets the bound class, as a new process would.
    static void ResetForTests() { eventGenerator.reset(); }

    // A new java.util.HashMap holding the dictionary's entries, put in its order.
    static platform::JavaObject ToHashMap(const Dictionary& data);

private:
    void Line(const std::string& text) const;
};

}  // namespace Statlane
