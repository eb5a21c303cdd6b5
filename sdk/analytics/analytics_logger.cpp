/*
 * Implements the two event sinks: one passes events on to the Statlane facade, the other turns
 * them into text for the engine's log.
 */
#include "sdk/analytics/analytics_logger.h"

#include "platform/base/log.h"
#include "sdk/analytics/event_manager.h"

void CustomCodeAnalytics::LogEvent(const std::string& eventName) {
    Statlane::EventManager::LogEvent(eventName);
}

void CustomCodeAnalytics::LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data) {
    Statlane::EventManager::LogEvent(eventName, data);
}

std::string DebugLogAnalytics::Format(const std::string& text) {
    std::string line = LOG_FORMAT;
    // Replaces the three characters of the placeholder. LOG_FORMAT must contain it, since replace
    // throws when find returns npos.
    line.replace(line.find("{0}"), 3, text);
    return line;
}

void DebugLogAnalytics::LogEvent(const std::string& eventName) {
    platform::Log::instance().info(Format(eventName));
}

void DebugLogAnalytics::LogEventWithData(const std::string& eventName, const Statlane::Dictionary& data) {
    std::string entries;
    // Entries a=1 and b=2 give "a - 1\nb - 2\n", so the closing semicolon lands on a line of its
    // own.
    for (const auto& [key, value] : data) entries += key + " - " + value + "\n";
    platform::Log::instance().info(Format("eventName : " + eventName + ";\ndata : " + entries + ";"));
}
