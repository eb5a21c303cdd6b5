#pragma once
// The debug lines of the analytics bridges: every bridge writes the same text after its own
// "Call <platform>. " prefix. Numbers are decimal; a data dictionary shows as a JSON object in its
// enumeration order.
#include <cstdint>
#include <string>

#include "sdk/analytics/dictionary.h"

namespace Statlane::BridgeLines {

std::string DataText(const Dictionary& data);  // {"key":"value",...}

std::string StartScene(std::int32_t sceneID, const std::string& sceneName);
std::string ButtonClick(const std::string& buttonName);
std::string GameOver(const std::string& mode);
std::string LootAppend(const std::string& name, std::int32_t volume);
std::string LootConsume(const std::string& name, std::int32_t volume);  // the target is not shown
std::string StartLevel(const std::string& name, const std::string& mode);
std::string LevelWin(const std::string& name, const std::string& mode);
std::string LevelLose(const std::string& name, const std::string& mode);
std::string LogEvent(const std::string& name);
std::string LogEvent(const std::string& name, const Dictionary& data);
std::string LogTimedEvent(const std::string& name);
std::string LogTimedEvent(const std::string& name, const Dictionary& data);
std::string EndTimedEvent(const std::string& name);
std::string SetCustomData(const Dictionary& data);
// The other operations' lines are their names alone ("StartApp", "SetProperty", ...).

}  // namespace Statlane::BridgeLines
