/*
 * Turns each analytics operation into one line of text instead of a native call. BridgeLines
 * builds the text, Line drops it unless DebugMode is on and puts the bridge's prefix in front, and
 * the virtual Write picks the log that receives it. A platform therefore differs only in its
 * prefix and, if it overrides Write, its log.
 */
#include "sdk/analytics/lines_bridges.h"

#include "platform/base/log.h"
#include "sdk/analytics/bridge_lines.h"
#include "sdk/analytics/statlane_logger.h"

namespace Statlane {

void LinesBridge::Write(const std::string& line) const { Logger().Log(line); }

void LinesBridge::StartScene(std::int32_t sceneID, const std::string& sceneName) {
    Line(BridgeLines::StartScene(sceneID, sceneName));
}
void LinesBridge::ButtonClick(const std::string& buttonName) { Line(BridgeLines::ButtonClick(buttonName)); }
void LinesBridge::GameOver(const std::string& mode) { Line(BridgeLines::GameOver(mode)); }
void LinesBridge::LootAppend(const std::string& name, std::int32_t volume) {
    Line(BridgeLines::LootAppend(name, volume));
}
// The target is left unnamed because the line carries only the name and the volume.
void LinesBridge::LootConsume(const std::string& name, std::int32_t volume, const std::string&) {
    Line(BridgeLines::LootConsume(name, volume));
}
void LinesBridge::StartLevel(const std::string& name, const std::string& mode) {
    Line(BridgeLines::StartLevel(name, mode));
}
void LinesBridge::LevelWin(const std::string& name, const std::string& mode) {
    Line(BridgeLines::LevelWin(name, mode));
}
void LinesBridge::LevelLose(const std::string& name, const std::string& mode) {
    Line(BridgeLines::LevelLose(name, mode));
}
void LinesBridge::LogEvent(const std::string& logEventName) { Line(BridgeLines::LogEvent(logEventName)); }
// Line tests DebugMode only after its argument has been built, so the overloads taking a
// Dictionary test it first and spare formatting the whole dictionary while the mode is off.
void LinesBridge::LogEvent(const std::string& logEventName, const Dictionary& data) {
    if (DebugMode) Line(BridgeLines::LogEvent(logEventName, data));
}
void LinesBridge::LogTimedEvent(const std::string& timedEventName) {
    Line(BridgeLines::LogTimedEvent(timedEventName));
}
void LinesBridge::LogTimedEvent(const std::string& timedEventName, const Dictionary& data) {
    if (DebugMode) Line(BridgeLines::LogTimedEvent(timedEventName, data));
}
void LinesBridge::EndTimedEvent(const std::string& timedEventName) {
    Line(BridgeLines::EndTimedEvent(timedEventName));
}
void LinesBridge::SetCustomData(const Dictionary& data) {
    if (DebugMode) Line(BridgeLines::SetCustomData(data));
}

void MacBridge::Write(const std::string& line) const { platform::Log::instance().info(line); }

}  // namespace Statlane
