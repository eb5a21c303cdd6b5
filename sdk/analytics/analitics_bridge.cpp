/*
 * Routes the adapters' events through one shared logger, which awake swaps from the debug log to
 * the Statlane facade.
 */
#include "sdk/analytics/analitics_bridge.h"

#include "platform/core/engine.h"

std::unique_ptr<IAnalyticsLogger> AnaliticsBridge::analyticsLogger = std::make_unique<DebugLogAnalytics>();

// The logger is dereferenced unchecked, so analyticsLogger must not be set to null.
void AnaliticsBridge::LogEvent(const std::string& eventName) { analyticsLogger->LogEvent(eventName); }

void AnaliticsBridge::LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data) {
    analyticsLogger->LogEventWithData(eventName, data);
}

void AnaliticsBridge::awake() {
    if (isInited) return;
    isInited = true;
    engine().dont_destroy_on_load(game_object());
    // The swap must come before the two events below, or they would go to the previous logger.
    analyticsLogger = std::make_unique<CustomCodeAnalytics>();
    LogEvent("InitBalance");
    LogEvent("StartSession");
}

void AnaliticsBridge::on_application_quit() { LogEvent("EndSession"); }

void AnaliticsBridge::ResetForTests() { analyticsLogger = std::make_unique<DebugLogAnalytics>(); }
