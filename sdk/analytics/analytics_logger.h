#pragma once
// Where the analytics adapters send their events: the Statlane facade once the game's
// AnaliticsBridge exists, the engine's debug log before.
#include <string>

#include "sdk/analytics/dictionary.h"

class IAnalyticsLogger {
public:
    virtual ~IAnalyticsLogger() = default;
    virtual void LogEvent(const std::string& eventName) = 0;
    virtual void LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data) = 0;
};

// Forwards to Statlane::EventManager::LogEvent, with or without data.
class CustomCodeAnalytics : public IAnalyticsLogger {
public:
    void LogEvent(const std::string& eventName) override;
    void LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data) override;
};

// Writes each event to the engine's debug log.
class DebugLogAnalytics : public IAnalyticsLogger {
public:
    static constexpr const char* LOG_FORMAT = "[<color=green>Analytics</color>]:{0}";

    void LogEvent(const std::string& eventName) override;
    // "eventName : NAME;\ndata : KEY - VALUE\n...;" inside LOG_FORMAT.
    void LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data) override;
    // LOG_FORMAT filled with `text`.
    static std::string Format(const std::string& text);
};
