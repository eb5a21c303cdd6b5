/*
 * Builds the text of the bridges' debug lines. The functions keep no state and return a new
 * string, leaving the platform prefix and the debug check to the caller. Names and modes are
 * inserted as they are; only dictionary text goes through quoted(), which escapes it for JSON.
 */
#include "sdk/analytics/bridge_lines.h"

#include <cstdio>

namespace Statlane::BridgeLines {
namespace {

// Appends `text` to `out` as a JSON string with its surrounding quotes; empty text gives a pair of
// quotes.
void quoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below. The cast keeps them large, so UTF-8 text is copied byte for byte.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Shared layout of the three level lines: "LevelWin", "3" and "easy" give "LevelWin. name: 3 mode:
// easy".
std::string name_and_mode(const char* operation, const std::string& name, const std::string& mode) {
    return std::string(operation) + ". name: " + name + " mode: " + mode;
}

}  // namespace

std::string DataText(const Dictionary& data) {
    std::string out = "{";
    for (const auto& [key, value] : data) {
        // The size is 1 while only the opening brace is there, so the first entry gets no comma.
        // Any entry adds at least five characters, even with an empty key and value. Entries a=1
        // and b=2 give {"a":"1","b":"2"}, and no entries give {}.
        if (out.size() > 1) out += ',';
        quoted(out, key);
        out += ':';
        quoted(out, value);
    }
    return out + "}";
}

std::string StartScene(std::int32_t sceneID, const std::string& sceneName) {
    return "StartScene with ID: " + std::to_string(sceneID) + " and name: " + sceneName;
}
std::string ButtonClick(const std::string& buttonName) { return "ButtonClick with name: " + buttonName; }
std::string GameOver(const std::string& mode) { return "GameOver with mode: " + mode; }
std::string LootAppend(const std::string& name, std::int32_t volume) {
    return "LootAppend. name: " + name + " volume: " + std::to_string(volume);
}
std::string LootConsume(const std::string& name, std::int32_t volume) {
    return "LootConsume. name: " + name + " volume: " + std::to_string(volume);
}
std::string StartLevel(const std::string& name, const std::string& mode) {
    return name_and_mode("StartLevel", name, mode);
}
std::string LevelWin(const std::string& name, const std::string& mode) {
    return name_and_mode("LevelWin", name, mode);
}
std::string LevelLose(const std::string& name, const std::string& mode) {
    return name_and_mode("LevelLose", name, mode);
}
std::string LogEvent(const std::string& name) { return "LogEvent. name: " + name; }
std::string LogEvent(const std::string& name, const Dictionary& data) {
    // Extends the plain line, so a change to the one-argument overload shows here too.
    return LogEvent(name) + " data: " + DataText(data);
}
std::string LogTimedEvent(const std::string& name) { return "LogTimedEvent. name: " + name; }
std::string LogTimedEvent(const std::string& name, const Dictionary& data) {
    return LogTimedEvent(name) + " data: " + DataText(data);
}
std::string EndTimedEvent(const std::string& name) { return "EndTimedEvent. name: " + name; }
std::string SetCustomData(const Dictionary& data) { return "SetCustomData. data: " + DataText(data); }

}  // namespace Statlane::BridgeLines
