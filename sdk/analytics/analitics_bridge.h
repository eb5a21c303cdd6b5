#pragma once
// The game's analytics adapter object. Until the first AnaliticsBridge object exists, the adapters'
// events reach only the debug log; when one is created (and its isInited is not yet set) it keeps
// itself across scene changes, sends every later event to the Statlane facade and logs
// "InitBalance" and then "StartSession". When the application quits it logs "EndSession".
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "sdk/analytics/analytics_logger.h"

class AnaliticsBridge : public platform::ComponentOf<AnaliticsBridge> {
public:
    bool isInited = false;  // this object has taken over the logger; false

    // The adapters' logger: a DebugLogAnalytics until the first AnaliticsBridge object.
    static std::unique_ptr<IAnalyticsLogger> analyticsLogger;

    static void LogEvent(const std::string& eventName);
    static void LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data);

    void awake() override;
    void on_application_quit() override;

    // For tests: the debug-log logger again, as at the start of a process.
    static void ResetForTests();
};
