#pragma once
// The bridges that make no native calls in this build: each writes, in debug mode, the Android
// bridge's line with its own "Call <platform>. " in place of "Call Android. ".
//   MockBridge   "Call Mock. "   runs with no native service (the desktop default); analytics logger
//   UWPBridge    "Call UWP. "    Windows store; analytics logger
//   MacBridge    "Call macOS. "  macOS; the engine log at log level, without the "Statlane: " prefix
//   iOSBridge    "Call iOS. "    iOS; analytics logger (the native analytics functions exist only in
//   tvOSBridge   "Call tvOS. "   tvOS; analytics logger   the iOS and tvOS builds, not on desktop)
#include <string>

#include "sdk/analytics/native_bridge.h"

namespace Statlane {

class LinesBridge : public INativeBridge {
public:
    bool GetDebugMode() const override { return DebugMode; }
    void SetDebugMode(bool value) override { DebugMode = value; }

    void StartApp() override { Line("StartApp"); }
    void PauseApp() override { Line("PauseApp"); }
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
    void SetProperty(const std::string&, const std::string&) override { Line("SetProperty"); }
    void SetPropertyOnce(const std::string&, const std::string&) override { Line("SetPropertyOnce"); }
    void UnsetProperty(const std::string&) override { Line("UnsetProperty"); }
    void AddValue(float, const std::string&) override { Line("AddValue"); }
    void AppendProperty(const std::string&, const std::string&) override { Line("AppendProperty"); }
    void PrependProperty(const std::string&, const std::string&) override { Line("PrependProperty"); }
    void SetUserProperties(const std::string&) override { Line("SetUserProperties"); }
    void ClearUserProperties() override { Line("ClearUserProperties"); }

    bool DebugMode = false;

protected:
    explicit LinesBridge(std::string callPrefix) : callPrefix_(std::move(callPrefix)) {}
    // Where a line goes; the analytics logger unless a platform says otherwise.
    virtual void Write(const std::string& line) const;

private:
    void Line(const std::string& text) const {
        if (DebugMode) Write(callPrefix_ + text);
    }
    std::string callPrefix_;
};

class MockBridge : public LinesBridge {
public:
    MockBridge() : LinesBridge("Call Mock. ") {}
};

class UWPBridge : public LinesBridge {
public:
    UWPBridge() : LinesBridge("Call UWP. ") {}
};

class MacBridge : public LinesBridge {
public:
    MacBridge() : LinesBridge("Call macOS. ") {}

protected:
    void Write(const std::string& line) const override;  // the platform's debug log
};

class iOSBridge : public LinesBridge {
public:
    iOSBridge() : LinesBridge("Call iOS. ") {}
};

class tvOSBridge : public LinesBridge {
public:
    tvOSBridge() : LinesBridge("Call tvOS. ") {}
};

}  // namespace Statlane
